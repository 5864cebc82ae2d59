// The decoders compiled into the program, reached the way the application reaches them: through
// the plug-in manager's decoder registry and through the resource list's loader.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <jpeglib.h>

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/decoders/heic/HEICResource.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/decoders/raw/RawImageResource.h"
#include "src/decoders/image/StillImageStream.h"
#include "src/host/plugins/AppPluginManager.h"
#include "src/host/plugins/CNuvrelData.h"
#include "src/host/resources/LoadingResourceProgress.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ResourceShortcut.h"
#include "tests/host/plugins/DataInstanceGuard.h"
#include "tests/host/resources/ResourceTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"

namespace {

const std::string kFixtures = PM_STILL_FIXTURE_DIR;

struct Opened {
    std::string file;
    const char* decoder;  // the resource class expected
};

TEST(BuiltinDecoders, EachExtensionOpensWithItsDecoder) {
    auto manager = std::make_shared<AppPluginManager>();
    manager->InitStaticPlugin();
    DecoderManager& decoders = manager->GetDecoderManager();

    const std::vector<Opened> cases = {
        {"rgba.png", "OpenCV"}, {"plain.jpg", "OpenCV"}, {"quads.tif", "OpenCV"}, {"quads.webp", "OpenCV"},
        {"bayer.dng", "RAW"},   {"photo_thumb.heic", "HEIC"},
    };
    for (const Opened& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string extension = c.file.substr(c.file.rfind('.'));
        IDecoderPlugin* decoder = decoders.GetDecoder(extension);
        ASSERT_NE(decoder, nullptr);
        std::shared_ptr<Resource> resource = decoder->OpenResource(kFixtures + "/" + c.file);
        ASSERT_NE(resource, nullptr);
        const std::string kind = dynamic_cast<OpenCVResource*>(resource.get())     ? "OpenCV"
                                 : dynamic_cast<RawImageResource*>(resource.get()) ? "RAW"
                                 : dynamic_cast<HEICResource*>(resource.get())     ? "HEIC"
                                                                                   : "other";
        EXPECT_EQ(kind, c.decoder);
        EXPECT_EQ(resource->GetType(), kResourceImage);
        ASSERT_NE(resource->GetVideoStream(), nullptr);
        EXPECT_GT(resource->GetVideoStream()->GetDisplaySize().x, 0.0);
    }
    // ".png" is listed by OpenCV first; the RAW list alone has ".nef".
    ASSERT_FALSE(decoders.GetDecoders(".nef").empty());
    EXPECT_EQ(decoders.GetDecoders(".nef").front(), decoders.GetDecoder(".nef"));
}

TEST(BuiltinDecoders, TheResourceListImportsRealPictures) {
    plugintest::DataInstanceGuard restore;
    auto data = std::make_shared<CNuvrelData>();
    data->initPluginEnvironment(nullptr, nullptr);
    ASSERT_TRUE(data->WaitLoadingFinished(restest::kWait));
    CNuvrelData::SetInstance(data);

    testsupport::TempFolder temp;
    const std::string png = temp / "wide.png";
    const std::string jpg = temp / "tall.jpg";
    ASSERT_TRUE(cv::imwrite(png, cv::Mat(60, 200, CV_8UC3, cv::Scalar(10, 120, 240))));
    ASSERT_TRUE(cv::imwrite(jpg, cv::Mat(300, 90, CV_8UC3, cv::Scalar(200, 30, 60))));
    const std::string text = temp / "notes.png";
    restest::WriteFile(text, "not a picture");

    LocalResourceManager manager{nullptr, nullptr, DataRootDecoderLookup()};
    restest::Recorder recorder{manager.GetEventSender()};
    manager.LoadFiles({png, jpg, text}, 8000, 8000, nullptr, false, recorder.Callback(), recorder.User());
    ASSERT_TRUE(recorder.WaitForEnd());
    ASSERT_TRUE(manager.WaitWorkerIdle(restest::kWait));

    const auto root = manager.GetRootFolder();
    // Natural order of the file names; a title is the name without its extension.
    ASSERT_EQ(restest::Titles(root), (std::vector<std::string>{"tall", "wide"}));
    std::vector<PairF> sizes;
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
    EXPECT_EQ(sizes[0], PairF(90, 300));
    EXPECT_EQ(sizes[1], PairF(200, 60));
}

// One import through the resource list with the data root's real decoders; the reports it gave.
struct Import {
    plugintest::DataInstanceGuard restore;  // first member: the data root is dropped after the rest
    std::shared_ptr<CNuvrelData> data = std::make_shared<CNuvrelData>();
    LocalResourceManager manager{nullptr, nullptr, DataRootDecoderLookup()};
    restest::Recorder recorder{manager.GetEventSender()};

    Import() {
        data->initPluginEnvironment(nullptr, nullptr);
        EXPECT_TRUE(data->WaitLoadingFinished(restest::kWait));
        CNuvrelData::SetInstance(data);
    }
    bool Load(const std::vector<std::string>& files) {
        manager.LoadFiles(files, 16384, 16384, nullptr, false, recorder.Callback(), recorder.User());
        return recorder.WaitForEnd(std::chrono::seconds(120)) && manager.WaitWorkerIdle(restest::kWait);
    }
    // The progress report about `path`.
    restest::Happening ReportOf(const std::string& path) {
        restest::Happening found;
        for (const restest::Happening& h : recorder.Reports()) {
            if (h.filePath == path && h.status == ProgressBase::PROGRESSING) found = h;
        }
        return found;
    }
    std::shared_ptr<Resource> ResourceTitled(const std::string& title) {
        for (const auto& cell : manager.GetRootFolder()->GetCells()) {
            auto shortcut = std::dynamic_pointer_cast<ResourceShortcut>(cell);
            if (shortcut && shortcut->GetPackResource() && cell->GetTitle() == title) {
                return shortcut->GetPackResource()->GetResource();
            }
        }
        return nullptr;
    }
};

// Debian's FFmpeg decodes an AVIF without its alpha item: the HEIC decoder (libheif) is asked
// first, FFmpeg stays the next choice.
TEST(BuiltinDecoders, AvifGoesToTheHeicDecoderFirst) {
    auto manager = std::make_shared<AppPluginManager>();
    manager->InitStaticPlugin();
    DecoderManager& decoders = manager->GetDecoderManager();
    const auto avif = decoders.GetDecoders(".avif");
    ASSERT_EQ(avif.size(), 2u);
    std::shared_ptr<Resource> resource = avif[0]->OpenResource(kFixtures + "/alpha.avif");
    ASSERT_NE(dynamic_cast<HEICResource*>(resource.get()), nullptr);
    EXPECT_TRUE(resource->GetVideoStream()->alpha);
    EXPECT_EQ(std::dynamic_pointer_cast<StillImageStream>(resource->GetVideoStream())->Channels(), 4);
    EXPECT_EQ(avif[1], decoders.GetDecoders(".mp4").front());
}

// A HEIC photo named ".jpg": the JPEG decoders refuse it, the decoder of its content opens it.
TEST(BuiltinDecoders, AFileIsOpenedByItsContentWhenItsExtensionsDecodersRefuseIt) {
    Import import;
    ASSERT_TRUE(import.Load({kFixtures + "/heic_named.jpg"}));
    std::shared_ptr<Resource> resource = import.ResourceTitled("heic_named");
    ASSERT_NE(resource, nullptr);
    EXPECT_NE(dynamic_cast<HEICResource*>(resource.get()), nullptr);
    EXPECT_EQ(resource->GetVideoStream()->GetDisplaySize(), PairF(100, 50));
}

// What the import report says of each refused picture, and that only the good one is added: a file
// cut short (no longer added as a partly grey picture, nor as a blank one by the FFmpeg decoder), a
// picture above the pixel budget (refused from its header), one wider than the texture side limit.
TEST(BuiltinDecoders, TheImportReportSaysWhyAPictureIsRefused) {
    Import import;
    const std::string damaged[] = {kFixtures + "/truncated.jpg", kFixtures + "/truncated_progressive.jpg",
                                   kFixtures + "/truncated.png"};
    const std::string bomb = kFixtures + "/bomb.jpg";
    const std::string panorama = kFixtures + "/panorama.png";
    ASSERT_TRUE(import.Load({damaged[0], damaged[1], damaged[2], bomb, panorama, kFixtures + "/plain.jpg"}));

    for (const std::string& path : damaged) {
        const restest::Happening report = import.ReportOf(path);
        EXPECT_EQ(report.step, LoadingResourceProgress::Damaged) << path;
        EXPECT_FALSE(report.message.empty()) << path;
    }
    EXPECT_EQ(import.ReportOf(damaged[0]).message, "Premature end of JPEG file");
    const restest::Happening tooLarge = import.ReportOf(bomb);
    EXPECT_EQ(tooLarge.step, LoadingResourceProgress::ResolutionExceeded);
    EXPECT_EQ(tooLarge.message, "30000 x 30000 (limit 200 megapixels)");
    const restest::Happening wide = import.ReportOf(panorama);
    EXPECT_EQ(wide.step, LoadingResourceProgress::ResolutionExceeded);
    EXPECT_EQ(wide.message, "17000 x 2400 (limit 16384 a side)");
    EXPECT_EQ(restest::Titles(import.manager.GetRootFolder()), std::vector<std::string>{"plain"});
}

// Files cut short before the part that says what the picture is, or in data their decoder cannot
// read past, were reported as of an unsupported type with no word of why, unlike a JPEG or PNG cut
// in its rows: each is named as damaged, with what the decoder found.
TEST(BuiltinDecoders, EveryDamagedFileIsReportedAsDamagedWithItsReason) {
    struct Case {
        const char* file;
        const char* reason;  // the report's message, or its start when it ends in "..."
    };
    const Case cases[] = {
        {"truncated_header.jpg", "Premature end of JPEG file"},
        {"truncated_directory.tif", "..."},
        {"truncated.bmp", "file ends before its pixel data (..."},
        {"truncated.jp2", "..."},
        {"truncated.heic", "..."},
        {"truncated.avif", "..."},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) paths.push_back(kFixtures + "/" + c.file);
    paths.push_back(kFixtures + "/plain.jpg");
    Import import;
    ASSERT_TRUE(import.Load(paths));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const restest::Happening report = import.ReportOf(kFixtures + "/" + c.file);
        EXPECT_EQ(report.step, LoadingResourceProgress::Damaged);
        EXPECT_FALSE(report.message.empty());
        EXPECT_EQ(report.message.find("unsupported"), std::string::npos) << report.message;
        const std::string reason = c.reason;
        if (reason.size() >= 3 && reason.compare(reason.size() - 3, 3, "...") == 0) {
            EXPECT_EQ(report.message.rfind(reason.substr(0, reason.size() - 3), 0), 0u) << report.message;
        } else {
            EXPECT_EQ(report.message, reason);
        }
    }
    EXPECT_EQ(restest::Titles(import.manager.GetRootFolder()), std::vector<std::string>{"plain"});
}

// An animated WebP was refused as an unsupported file; like other viewers the program takes its
// first frame (as PIL reads it), and the import report says that only that frame is used.
TEST(BuiltinDecoders, AnAnimatedWebpIsAddedWithItsFirstFrameAndTheReportSaysSo) {
    Import import;
    const std::string path = kFixtures + "/animated.webp";
    ASSERT_TRUE(import.Load({path}));
    const restest::Happening report = import.ReportOf(path);
    EXPECT_EQ(report.step, LoadingResourceProgress::AddedWithNote);
    EXPECT_EQ(report.message, "an animation: only its first frame is used");
    std::shared_ptr<Resource> resource = import.ResourceTitled("animated");
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(dynamic_cast<OpenCVResource*>(resource.get()), nullptr);

    const cv::Mat reference = cv::imread(path + ".ref.png", cv::IMREAD_COLOR);  // B, G, R
    ASSERT_FALSE(reference.empty());
    std::shared_ptr<CVFrame> frame = OpenCVResource::DecodeImage(resource);
    ASSERT_NE(frame, nullptr);
    std::shared_ptr<cv::Mat> picture = frame->GetMat();
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->cols, reference.cols);
    ASSERT_EQ(picture->rows, reference.rows);
    int worst = 0;
    for (int y = 0; y < reference.rows; ++y) {
        for (int x = 0; x < reference.cols; ++x) {
            const uint8_t* got = picture->ptr<uint8_t>(y) + static_cast<size_t>(x) * picture->channels();
            const cv::Vec3b want = reference.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int{got[c]} - int{want[2 - c]}));
        }
    }
    EXPECT_EQ(worst, 0);
}

}  // namespace

namespace {

// A colourful 96x64 picture with saturated edges, where subsampled chroma shows.
cv::Mat Colourful() {
    cv::Mat picture(64, 96, CV_8UC3);  // R, G, B
    for (int y = 0; y < picture.rows; ++y) {
        for (int x = 0; x < picture.cols; ++x) {
            const bool petal = ((x / 6) + (y / 5)) % 3 == 0;
            picture.at<cv::Vec3b>(y, x) =
                petal ? cv::Vec3b(240, 40 + y, 200) : cv::Vec3b(30 + x, 180, 20 + y / 2);
        }
    }
    return picture;
}

// `picture` (R, G, B) as a baseline JPEG of quality 95 through libjpeg: YCbCr with the luma
// sampling factors given (2x2: 4:2:0, 2x1: 4:2:2, 1x1: 4:4:4), or, with `rgb`, coded as R, G, B
// (the Adobe marker's transform 0) with blue sampled at half the rate each way.
std::string WriteJpeg(const std::string& path, const cv::Mat& picture, bool rgb, int h, int v) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = picture.cols;
    info.image_height = picture.rows;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (rgb) {
        jpeg_set_colorspace(&info, JCS_RGB);  // writes the Adobe marker, transform 0
        for (int c = 0; c < 3; ++c) {
            info.comp_info[c].h_samp_factor = c == 2 ? 1 : 2;
            info.comp_info[c].v_samp_factor = c == 2 ? 1 : 2;
        }
    } else {
        info.comp_info[0].h_samp_factor = h;
        info.comp_info[0].v_samp_factor = v;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.ptr<uint8_t>(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const std::string bytes(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    testsupport::WriteText(path, bytes);
    return bytes;
}

cv::Mat DecodedPicture(const std::shared_ptr<Resource>& resource) {
    if (!std::dynamic_pointer_cast<OpenCVResource>(resource)) return {};
    std::shared_ptr<CVFrame> frame = OpenCVResource::DecodeImage(resource);
    return frame && frame->GetMat() ? frame->GetMat()->clone() : cv::Mat();
}

}  // namespace

// Only FFmpeg listed ".jfif": an R, G, B coded JPEG with blue subsampled came out pink on green
// (254 levels off PIL) and every subsampled one had blocky chroma. Named ".jfif", the same bytes
// now go to libjpeg, as named ".jpg": the same picture, and within a level of PIL's.
TEST(BuiltinDecoders, JfifFilesAreDecodedByLibjpegAsTheSameBytesNamedJpg) {
    const testsupport::TempFolder folder;
    const cv::Mat picture = Colourful();
    struct Case {
        const char* name;
        bool rgb;
        int h, v;
    };
    const Case cases[] = {{"rgb_blue_half", true, 1, 1},
                          {"ycc420", false, 2, 2},
                          {"ycc422", false, 2, 1},
                          {"ycc444", false, 1, 1}};
    std::vector<std::string> files;
    for (const Case& c : cases) {
        const std::string bytes =
            WriteJpeg(folder / (std::string(c.name) + ".jfif"), picture, c.rgb, c.h, c.v);
        testsupport::WriteText(folder / (std::string(c.name) + "_as_jpg.jpg"), bytes);
        files.push_back(folder / (std::string(c.name) + ".jfif"));
        files.push_back(folder / (std::string(c.name) + "_as_jpg.jpg"));
    }
    // PIL's decode of each, and the file's coding as PIL sees it (the Adobe transform).
    testsupport::WriteText(folder / "pil.py",
                           "import sys\n"
                           "from PIL import Image\n"
                           "for path in sys.argv[1:]:\n"
                           "    im = Image.open(path)\n"
                           "    rgb = 'rgb_' in path\n"
                           "    assert (im.info.get('adobe_transform') == 0) == rgb, im.info\n"
                           "    assert [s[1:3] for s in im.layer] == ([(2, 2), (2, 2), (1, 1)] if rgb else\n"
                           "                                          [s[1:3] for s in im.layer]), im.layer\n"
                           "    im.convert('RGB').save(path + '.pil.png')\n");
    std::string command = "/usr/bin/python3 " + folder / "pil.py";
    for (const Case& c : cases) command += " " + folder / (std::string(c.name) + ".jfif");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    Import import;
    ASSERT_TRUE(import.Load(files));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Resource> jfif = import.ResourceTitled(c.name);
        ASSERT_NE(jfif, nullptr);
        EXPECT_NE(dynamic_cast<OpenCVResource*>(jfif.get()), nullptr) << "not libjpeg's decoder";
        const cv::Mat got = DecodedPicture(jfif);
        const cv::Mat named = DecodedPicture(import.ResourceTitled(std::string(c.name) + "_as_jpg"));
        cv::Mat pil = cv::imread(folder / (std::string(c.name) + ".jfif.pil.png"), cv::IMREAD_COLOR);
        ASSERT_FALSE(got.empty());
        ASSERT_FALSE(named.empty());
        ASSERT_FALSE(pil.empty());
        cv::cvtColor(pil, pil, cv::COLOR_BGR2RGB);
        ASSERT_EQ(got.size(), pil.size());
        ASSERT_EQ(got.type(), CV_8UC3);
        EXPECT_EQ(cv::norm(got, named, cv::NORM_INF), 0.0);
        EXPECT_LE(cv::norm(got, pil, cv::NORM_INF), 1.0);
    }
}
