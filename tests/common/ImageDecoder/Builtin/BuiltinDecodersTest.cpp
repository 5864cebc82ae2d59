// The decoders compiled into the program, reached the way the application reaches them: through
// the plug-in manager's decoder registry and through the resource list's loader.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "common/ImageDecoder/HEICDecoder/HEICResource.h"
#include "common/ImageDecoder/OpenCVDecoder/OpenCVResource.h"
#include "common/ImageDecoder/RawImageDecoder/RawImageResource.h"
#include "Decoder/VideoStream.h"
#include "plugins/AppPluginManager.h"
#include "plugins/CNuvrelData.h"
#include "resources/LocalResourceManager.h"
#include "resources/PackResource.h"
#include "resources/ResourceShortcut.h"
#include "tests/resources/ResourceTestSupport.h"
#include "tests/utils/FileTestSupport.h"

namespace {

const std::string kFixtures = PM_STILL_FIXTURE_DIR;

struct Opened {
    std::string file;
    const char* decoder;  // the resource class expected
};

TEST(BuiltinDecoders, EachExtensionOpensWithItsDecoder) {
    auto manager = std::make_shared<AppPluginManager>();
    // The registry is filled here, before the lookups by extension below.
    manager->InitStaticPlugin();
    DecoderManager& decoders = manager->GetDecoderManager();

    const std::vector<Opened> cases = {
        {"rgba.png", "OpenCV"}, {"plain.jpg", "OpenCV"}, {"quads.tif", "OpenCV"}, {"quads.webp", "OpenCV"},
        {"bayer.dng", "RAW"},   {"photo_thumb.heic", "HEIC"},
    };
    for (const Opened& c : cases) {
        SCOPED_TRACE(c.file);
        // The extension keeps its dot, so "photo_thumb.heic" is looked up as ".heic".
        const std::string extension = c.file.substr(c.file.rfind('.'));
        IDecoderPlugin* decoder = decoders.GetDecoder(extension);
        ASSERT_NE(decoder, nullptr);
        std::shared_ptr<Resource> resource = decoder->OpenResource(kFixtures + "/" + c.file);
        ASSERT_NE(resource, nullptr);
        // The concrete class shows which decoder really opened the file. An unexpected class
        // becomes "other", so a failure prints a readable name instead of a bare false.
        const std::string kind = dynamic_cast<OpenCVResource*>(resource.get())     ? "OpenCV"
                                 : dynamic_cast<RawImageResource*>(resource.get()) ? "RAW"
                                 : dynamic_cast<HEICResource*>(resource.get())     ? "HEIC"
                                                                                   : "other";
        // The left side is a std::string, so this compares the text and not the pointers.
        EXPECT_EQ(kind, c.decoder);
        EXPECT_EQ(resource->GetType(), kResourceImage);
        ASSERT_NE(resource->GetVideoStream(), nullptr);
        EXPECT_GT(resource->GetVideoStream()->GetDisplaySize().x, 0.0);
    }
    // ".png" is listed by OpenCV first; the RAW list alone has ".nef".
    ASSERT_FALSE(decoders.GetDecoders(".nef").empty());
    // The single lookup must agree with the head of the full list; this ties the two ways of
    // asking to the same priority order.
    EXPECT_EQ(decoders.GetDecoders(".nef").front(), decoders.GetDecoder(".nef"));
}

TEST(BuiltinDecoders, TheResourceListImportsRealPictures) {
    auto data = std::make_shared<CNuvrelData>();
    data->initPluginEnvironment(nullptr, nullptr);
    // Loading is waited for before the instance is published below, so the import runs against
    // finished plug-in data.
    ASSERT_TRUE(data->WaitLoadingFinished(restest::kWait));
    CNuvrelData::SetInstance(data);

    // Declared before the manager and so destroyed after it: the picture files exist for as long
    // as the manager does.
    testsupport::TempFolder temp;
    const std::string png = temp / "wide.png";
    const std::string jpg = temp / "tall.jpg";
    // Mat takes rows before columns, so this picture is 200 wide and 60 high, and the other one 90
    // wide and 300 high. The display sizes checked at the end are written width first.
    ASSERT_TRUE(cv::imwrite(png, cv::Mat(60, 200, CV_8UC3, cv::Scalar(10, 120, 240))));
    ASSERT_TRUE(cv::imwrite(jpg, cv::Mat(300, 90, CV_8UC3, cv::Scalar(200, 30, 60))));
    // The name claims a picture but the content is text. The import has to finish normally and
    // leave the file out, which is why two titles are expected for three files.
    const std::string text = temp / "notes.png";
    restest::WriteFile(text, "not a picture");

    LocalResourceManager manager{nullptr, nullptr};
    // The recorder is built on the manager's event sender, so it comes after the manager and is
    // destroyed before it.
    restest::Recorder recorder{manager.GetEventSender()};
    manager.LoadFiles({png, jpg, text}, 8000, 8000, nullptr, false, recorder.Callback(), recorder.User());
    // Loading reports through the callback, so the tree is read after the end has been recorded
    // and the worker has gone idle. Reading it earlier could show a partly filled list.
    ASSERT_TRUE(recorder.WaitForEnd());
    ASSERT_TRUE(manager.WaitWorkerIdle(restest::kWait));

    const auto root = manager.GetRootFolder();
    // Natural order of the file names; a title is the name without its extension.
    ASSERT_EQ(restest::Titles(root), (std::vector<std::string>{"tall", "wide"}));
    std::vector<PairF> sizes;
    // A list cell leads to the picture in steps: shortcut, then pack, then resource. Each pointer
    // is asserted before the next step uses it.
    for (const auto& cell : root->GetCells()) {
        auto shortcut = std::dynamic_pointer_cast<ResourceShortcut>(cell);
        ASSERT_NE(shortcut, nullptr);
        auto pack = shortcut->GetPackResource();
        ASSERT_NE(pack, nullptr);
        ASSERT_NE(pack->GetResource(), nullptr);
        EXPECT_NE(dynamic_cast<OpenCVResource*>(pack->GetResource().get()), nullptr);
        sizes.push_back(pack->GetResource()->GetVideoStream()->GetDisplaySize());
    }
    ASSERT_EQ(sizes.size(), 2u);
    // Index 0 is the tall picture although it was passed second, because the sizes were gathered
    // in the sorted order of the titles.
    EXPECT_EQ(sizes[0], PairF(90, 300));
    EXPECT_EQ(sizes[1], PairF(200, 60));
}

}  // namespace
