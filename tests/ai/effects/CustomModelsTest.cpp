// Users' own ONNX super-resolution models, made here with python3-onnx: the check finds each one's
// scale and conventions, the tiled pass through the program's filter gives what ONNX Runtime gives
// when it runs the file itself on the same pixels in the model's own layout, type, range and order,
// and the models that cannot be used are refused with their reason.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <onnxruntime_cxx_api.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "src/inference/imageai/CustomModelCatalogue.h"
#include "src/inference/imageai/CustomModelCheck.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/inference/imageai/ModelSource.h"
#include "src/inference/imageai/OnnxImageGraph.h"
#include "src/inference/imageai/TileLayoutSearch.h"
#include "src/inference/imageai/VideoAICache.h"
#include "src/ai/effects/SuperResolutionImageFilter.h"
#include "src/ai/effects/TiledInference.h"
#include "src/inference/modelmanager/ConfigModelApplication.h"
#include "src/inference/modelmanager/CustomOnnxModelManager.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/ai/effects/ScalingTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/JsonConfigurations.h"

namespace {

using Refusal = CustomModelCheck::Refusal;

// The models of make_custom_models.py, made into `folder`.
void MakeModels(const std::string& folder, const std::vector<std::string>& names) {
    // The script gets the folder first and then bare model names; one call can make many models,
    // which Model() later finds as name + ".onnx".
    std::string command = std::string(PM_PYTHON3) + " " + PM_CUSTOM_MODEL_SCRIPT + " " + folder;
    for (const std::string& name : names) command += " " + name;
    // An ASSERT may stand only in a function returning void, and it leaves just this function, not
    // the test that called it.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A picture with texture and colour, 8-bit RGB.
cv::Mat Picture(int width, int height) {
    // The fixed seed gives the same picture in each run, so a failure can be repeated.
    cv::Mat picture(height, width, CV_8UC3);
    cv::RNG rng(77);
    rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(picture, picture, cv::Size(5, 5), 1.2);
    // Channel 0 becomes a ramp from left to right, unlike the other two, so a model fed with red
    // and blue swapped gives visibly different pixels. At width 150, x = 75 gives 19125 / 150 =
    // 127 and the last column gives 253.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.at<cv::Vec3b>(y, x)[0] = cv::saturate_cast<uint8_t>(x * 255 / width);
    return picture;
}

// Gives the bit pattern of the half float, not a rounded integer: the tensor is built over raw
// 16-bit words.
uint16_t ToHalf(float value) {
    return Ort::Float16_t(value).val;
}
float FromHalf(uint16_t value) {
    return Ort::Float16_t::FromBits(value).ToFloat();
}

// ONNX Runtime's own run of the file over the whole picture, with the pixels given as the model takes
// them; the output as 8-bit RGB.
cv::Mat DirectRun(const std::string& path, const cv::Mat& rgb, const CustomModelEntry& facts) {
    // One environment serves the calls of the whole process; being static, it outlives each call's
    // session, which needs it.
    static Ort::Env env(ORT_LOGGING_LEVEL_ERROR, "custom-models-test");
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(2);
    Ort::Session session(env, path.c_str(), options);
    const int w = rgb.cols;
    const int h = rgb.rows;
    // The cast comes first so that the whole product is computed as size_t and not as int.
    std::vector<float> values(static_cast<size_t>(3) * w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                // For a BGR model red (c = 0) goes to channel 2, blue to channel 0, and green
                // stays at 1.
                const int channel = facts.bgr ? 2 - c : c;
                // A pixel of 128 becomes about 0.502 for a 0 to 1 model and 128 again for a 0 to
                // 255 one.
                const float v = rgb.at<cv::Vec3b>(y, x)[c] / 255.0f * (facts.range255 ? 255.0f : 1.0f);
                // In a 150 x 97 picture, x = 2, y = 1, channel 1 lies at (150 + 2) * 3 + 1 = 457
                // when channels come last, and at (97 + 1) * 150 + 2 = 14702 when each channel is
                // a plane of its own.
                const size_t at = facts.channelsLast ? (static_cast<size_t>(y) * w + x) * 3 + channel
                                                     : (static_cast<size_t>(channel) * h + y) * w + x;
                values[at] = v;
            }
    const std::vector<int64_t> shape =
        facts.channelsLast ? std::vector<int64_t>{1, h, w, 3} : std::vector<int64_t>{1, 3, h, w};
    Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    // The tensor made below refers to this buffer or to `values` without copying it, so both are
    // declared at function level and live until Run has finished.
    std::vector<uint16_t> halves;
    Ort::Value input{nullptr};
    if (facts.float16) {
        // Filled completely before data() is taken, since a growing vector may move its storage.
        for (float v : values) halves.push_back(ToHalf(v));
        // This overload takes the buffer's length in bytes, two for each half float; the typed one
        // in the other branch takes a count of elements.
        input = Ort::Value::CreateTensor(memory, halves.data(), halves.size() * 2, shape.data(), shape.size(),
                                         ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT16);
    } else {
        input =
            Ort::Value::CreateTensor<float>(memory, values.data(), values.size(), shape.data(), shape.size());
    }
    Ort::AllocatorWithDefaultOptions allocator;
    // The names are owned by these two pointers, which must stay alive while the raw arrays below
    // are in use.
    auto inName = session.GetInputNameAllocated(0, allocator);
    auto outName = session.GetOutputNameAllocated(0, allocator);
    const char* inNames[] = {inName.get()};
    const char* outNames[] = {outName.get()};
    auto outputs = session.Run(Ort::RunOptions{nullptr}, inNames, &input, 1, outNames, 1);
    const std::vector<int64_t> out = outputs[0].GetTensorTypeAndShapeInfo().GetShape();
    // The output's height and width are read from its shape, so a model with another scale than
    // expected gives a picture of another size, which LargestDifference then reports.
    const int oh = static_cast<int>(facts.channelsLast ? out[1] : out[2]);
    const int ow = static_cast<int>(facts.channelsLast ? out[2] : out[3]);
    cv::Mat result(oh, ow, CV_8UC3);
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x)
            for (int c = 0; c < 3; ++c) {
                // The same mapping as on the way in: it is its own inverse, so the result is RGB
                // again.
                const int channel = facts.bgr ? 2 - c : c;
                const size_t at = facts.channelsLast ? (static_cast<size_t>(y) * ow + x) * 3 + channel
                                                     : (static_cast<size_t>(channel) * oh + y) * ow + x;
                float v = facts.float16 ? FromHalf(outputs[0].GetTensorData<uint16_t>()[at])
                                        : outputs[0].GetTensorData<float>()[at];
                if (facts.range255) v /= 255.0f;
                // Clamped before rounding, so an overshoot such as 1.02 gives 255, and rounded to
                // the nearest level: 0.5 gives 127.5 and so 128, where truncation would give 127.
                result.at<cv::Vec3b>(y, x)[c] =
                    cv::saturate_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            }
    return result;
}

double LargestDifference(const cv::Mat& a, const cv::Mat& b) {
    // Pictures of different sizes cannot be subtracted; the huge value fails whatever tolerance
    // the caller has.
    if (a.size() != b.size()) return 1e9;
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    double largest = 0;
    // minMaxLoc wants a single channel, so the three are laid out as one wide row per line; the
    // result is the worst difference in any channel of any pixel.
    cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
    return largest;
}

// Gives each test its own folder, model application and host. The usual path is MakeModels, then
// CustomModelCheck::Check on Model(name), then Install with the entry it found, then Load, after
// which the host holds the model and a filter can run.
class CustomModels : public ::testing::Test {
protected:
    CustomModels() {
        auto store = CJsonConfigurations::Create();
        // The configuration and the common model folder both lie in the test's folder, and the
        // application is installed for the whole process, so each test replaces the one before.
        store->Load(folder / "config.json");
        application = std::make_shared<ConfigModelApplication>(store);
        application->SetCommonModelFolder(folder / "common");
        IModelApplication::Install(application);
        host.LoadInferenceLibraries({0});
    }

    std::string Model(const std::string& name) { return folder / (name + ".onnx"); }

    // Lists the entry and makes the host's super-resolution category the custom models alone.
    std::shared_ptr<CustomModelCatalogue> Install(const CustomModelEntry& entry) {
        // The entry is saved by one manager and read back by a second, new one inside the
        // catalogue. The model is therefore used with the facts as they survive the saved list,
        // not as the check left them in memory.
        auto list = std::make_shared<CustomOnnxModelManager>();
        list->addEntry(entry);
        list->save();
        auto catalogue =
            std::make_shared<CustomModelCatalogue>(nullptr, std::make_shared<CustomOnnxModelManager>());
        host.InitModels({{"super_resolution", {"super_resolution", 0, catalogue}}});
        return catalogue;
    }

    ::testing::AssertionResult Load(const std::shared_ptr<CustomModelCatalogue>& catalogue,
                                    const CustomModelEntry& entry) {
        // Needs Install first, since the key is looked up among the host's models. The three steps
        // (key, file, load) each fail with their own message, so a failing test says how far it
        // came.
        ModelParams params;
        params.category = "super_resolution";
        // The options must be spelt as the catalogue lists them: the name in its style form and
        // the scale with an "x", as in "Big-net-4" and "x4".
        params.options = {{"style", CustomModelEntry::StyleOf(entry.name)},
                          {"scale", "x" + std::to_string(entry.scale)}};
        const ModelKey key =
            host.MakeModelKey(nullptr, params, PairF(64, 64), -1, scaletest::RoomyHost(), false);
        if (key.IsEmpty()) return ::testing::AssertionFailure() << "no key for " << entry.Key();
        auto file = catalogue->requestModel(key.name);
        if (!file) return ::testing::AssertionFailure() << catalogue->lastRefusal();
        if (!host.LoadModel(std::make_shared<ModelSource>(key, file)))
            return ::testing::AssertionFailure() << host.GetLastMessage();
        return ::testing::AssertionSuccess();
    }

    // Declared first, so it is built before the members that use its path and destroyed after the
    // application and the host.
    testsupport::TempFolder folder;
    std::shared_ptr<ConfigModelApplication> application;
    ImageAI host{PM_TEST_BIN_DIR};
    std::atomic<bool> enabled{true};
};

// Two independent proofs for each model: the facts found must equal the table, and a run that
// relies on those facts must match DirectRun. DirectRun takes its conventions from the entry too,
// so the table is what catches a wrong fact that both runs would share.
TEST_F(CustomModels, EachIsCheckedWithItsConventionsAndRunsAsOnnxRuntimeRunsTheFile) {
    struct Case {
        const char* name;
        int scale;
        bool channelsLast, float16, range255, bgr;
        // Zero stands for a side the model leaves open; otherwise the model takes just this width
        // and height.
        int fixedWidth, fixedHeight;
        // The expected text of conventionsFrom: whether the file's metadata, a probing run or both
        // settled the conventions.
        const char* from;
    };
    const Case cases[] = {
        {"nchw_rgb_01_x2", 2, false, false, false, false, 0, 0, "probe"},
        {"nhwc_rgb_01_x2", 2, true, false, false, false, 0, 0, "probe"},
        {"nchw_bgr_01_x2", 2, false, false, false, true, 0, 0, "metadata, probe"},
        {"nchw_rgb_255_x2", 2, false, false, true, false, 0, 0, "probe"},
        {"nchw_rgb_255_meta_x3", 3, false, false, true, false, 0, 0, "metadata, probe"},
        {"nhwc_bgr_255_x4", 4, true, false, true, true, 0, 0, "metadata"},
        {"fp16_x2", 2, false, true, false, false, 0, 0, "probe"},
        {"fixed_x2", 2, false, false, false, false, 40, 48, "probe"},
        {"nhwc_fixed_fp16_x3", 3, true, true, false, false, 32, 32, "probe"},
        {"x1", 1, false, false, false, false, 0, 0, "probe"},
        {"resize_x4", 4, false, false, false, false, 0, 0, "probe"},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.name);
    MakeModels(folder.path, names);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomModelCheck check(host);
        const CustomModelCheck::Outcome outcome = check.Check(Model(c.name), std::string("My ") + c.name);
        // Ends the whole test, not just this case, because the steps below need a usable entry.
        ASSERT_TRUE(outcome.Usable()) << outcome.reason;
        const CustomModelEntry& entry = outcome.entry;
        EXPECT_EQ(entry.scale, c.scale);
        EXPECT_EQ(entry.channelsLast, c.channelsLast);
        EXPECT_EQ(entry.float16, c.float16);
        EXPECT_EQ(entry.range255, c.range255);
        EXPECT_EQ(entry.bgr, c.bgr);
        EXPECT_EQ(entry.fixedWidth, c.fixedWidth);
        EXPECT_EQ(entry.fixedHeight, c.fixedHeight);
        EXPECT_EQ(entry.conventionsFrom, c.from);
        // A 3x3 convolution (after a nearest Resize, which adds no reach) reaches 1 input pixel.
        EXPECT_EQ(entry.reach, 1);
        // SHA-256 has 256 bits, written as 64 hexadecimal digits.
        EXPECT_EQ(entry.sha256.size(), 64u);
        EXPECT_TRUE(outcome.warning.empty()) << outcome.warning;

        auto catalogue = Install(entry);
        ASSERT_TRUE(Load(catalogue, entry));
        // A fixed-size model sees a picture of its size; an open one a picture of several windows.
        const cv::Mat picture = c.fixedWidth > 0 ? Picture(c.fixedWidth, c.fixedHeight) : Picture(150, 97);
        const cv::Mat expected = DirectRun(Model(c.name), picture, entry);

        SuperResolutionImageFilter filter(host, enabled);
        cv::Mat whole;
        ASSERT_TRUE(filter.Filter(picture, whole, nullptr, nullptr)) << filter.LastError();
        // One level of tolerance: the two roads may round a value near a half differently.
        EXPECT_LE(LargestDifference(whole, expected), 1.0);

        // Small windows laid for the measured reach: the bytes of the whole run.
        if (c.fixedWidth == 0) {
            const TileLayout layout =
                TileLayoutSearch::WindowLayout(picture.cols, picture.rows, entry.reach, 40, 32);
            // With more than four windows the comparison is sure to cross seams between them.
            ASSERT_GT(layout.tiles.size(), 4u);
            // Filled with an odd colour beforehand, so a part that no window writes keeps 1, 2, 3
            // and shows up in the comparison. At x4 the 150 x 97 picture needs 600 x 388 pixels
            // here.
            cv::Mat tiled(picture.rows * entry.scale, picture.cols * entry.scale, CV_8UC3,
                          cv::Scalar(1, 2, 3));
            TiledInference run(host, enabled);
            auto cache = std::make_shared<VideoAICache>();
            ASSERT_TRUE(run.inference_full_image(cache, nullptr, picture, tiled, entry.scale, layout.tiles,
                                                 entry.reach));
            // Counted separately, so a window that failed is noticed even when the run as a whole
            // returned true.
            EXPECT_EQ(run.FailedTiles(), 0);
            EXPECT_LE(LargestDifference(tiled, expected), 1.0);
        }
        // The cases share one host, so the model is let go before the next case checks and loads
        // its own.
        host.ReleaseModel();
    }
}

// Checks both the kind of refusal and words of its message. Several cases share a kind (NotImage
// stands for a wrong output, one fixed side and a tiny fixed size), so only the words prove that
// the right rule refused the model.
TEST_F(CustomModels, UnusableModelsAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        Refusal refusal;
        const char* words;  // in the reason
    };
    const Case cases[] = {
        {"not_onnx", Refusal::NotOnnx, "not an ONNX model"},
        {"truncated", Refusal::Truncated, "cut short"},
        {"unknown_operator", Refusal::RuntimeRefused, "NoSuchOperator"},
        {"two_inputs", Refusal::Inputs, "2 inputs"},
        {"two_outputs", Refusal::Outputs, "2 outputs"},
        {"one_channel", Refusal::Channels, "takes 1 channels"},
        {"four_channels", Refusal::Channels, "takes 4 channels"},
        {"half_scale_steps", Refusal::ScaleNotInteger, "not a whole scale"},
        {"unequal_scale", Refusal::ScaleUnequal, "3 across and 2 down"},
        {"not_an_image", Refusal::NotImage, "not an image"},
        {"int_input", Refusal::ElementType, "float32"},
        {"infinite", Refusal::NonFinite, "not numbers or infinite"},
        {"one_side_fixed", Refusal::NotImage, "fixes only one of its input's sides"},
        {"tiny_fixed", Refusal::NotImage, "fixed input size 4x4 is not usable"},
        {"x16", Refusal::ScaleOutOfRange, "scale 16 is outside 1 to 8"},
        {"two_channels_out", Refusal::Channels, "gives 2 channels"},
        {"fails_to_run", Refusal::RunFailed, "fails on a 40x32 picture"},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.name);
    MakeModels(folder.path, names);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomModelCheck check(host);
        const CustomModelCheck::Outcome outcome = check.Check(Model(c.name), c.name);
        EXPECT_EQ(outcome.refusal, c.refusal) << outcome.reason;
        EXPECT_NE(outcome.reason.find(c.words), std::string::npos) << outcome.reason;
    }
    CustomModelCheck check(host);
    // No such file was made: a file that cannot be read is told apart from one that is read and is
    // not ONNX.
    const auto missing = check.Check(folder / "absent.onnx", "absent");
    EXPECT_EQ(missing.refusal, Refusal::Unreadable);
}

// The reader takes hostile bytes: every cut of a model and every single changed byte either reads or
// is refused as not ONNX or cut short, never more.
TEST_F(CustomModels, EveryCutOrChangedByteIsReadOrRefusedWithoutACrash) {
    MakeModels(folder.path, {"nhwc_bgr_255_x4"});
    std::string bytes;
    ASSERT_TRUE(CustomModelCheck::ReadFile(Model("nhwc_bgr_255_x4"), bytes));
    int truncated = 0;
    // Tries each proper prefix, from the empty one to the file less its last byte. Only ReadError
    // is caught, so another exception fails the test.
    for (size_t length = 0; length < bytes.size(); ++length) {
        try {
            OnnxImageGraph graph(bytes.substr(0, length));
            (void)graph.Inputs();
        } catch (const OnnxImageGraph::ReadError& error) {
            truncated += error.truncated ? 1 : 0;
        }
    }
    // Not every cut can be recognised: ONNX files are protobuf messages, and a cut between two
    // top-level fields leaves a message that still reads. For a file of 1000 bytes more than 500
    // cuts must be reported as truncated.
    EXPECT_GT(truncated, static_cast<int>(bytes.size()) / 2);
    // Takes every seventh position, each on a fresh copy, so one change never adds to another.
    for (size_t at = 0; at < bytes.size(); at += 7) {
        std::string changed = bytes;
        // XOR with a value other than zero is sure to change the byte: 0x08 becomes 0xad.
        changed[at] = static_cast<char>(changed[at] ^ 0xa5);
        try {
            OnnxImageGraph graph(changed);
            OnnxImageGraph::Conventions conventions;
            conventions.channelsLast = conventions.bgr = conventions.range255 = true;
            // Wrap is tried only on graphs that still have one input and one output, with all
            // three conventions switched on. A refusal by any std::runtime_error is accepted here,
            // not just ReadError as in the loop above.
            if (graph.Inputs().size() == 1 && graph.Outputs().size() == 1) (void)graph.Wrap(conventions);
        } catch (const std::runtime_error&) {
        }
    }
}

TEST_F(CustomModels, AChangedFileIsRefusedBeforeUseAndASlowOneWarned) {
    MakeModels(folder.path, {"nchw_rgb_01_x2"});
    CustomModelCheck::Limits strict;
    // A limit of zero makes any measured time too slow, so the warning comes on a machine of any
    // speed. It stays a warning: the model is still usable.
    strict.slowSecondsPerMegapixel = 0.0;
    CustomModelCheck check(host, strict);
    const auto outcome = check.Check(Model("nchw_rgb_01_x2"), "Mine");
    ASSERT_TRUE(outcome.Usable()) << outcome.reason;
    EXPECT_NE(outcome.warning.find("slow"), std::string::npos) << outcome.warning;

    auto catalogue = Install(outcome.entry);
    EXPECT_TRUE(catalogue->isModelPresent("Mine_x2"));
    EXPECT_EQ(catalogue->getOptionValues("style"), std::vector<std::string>{"Mine"});
    {
        // Appending keeps the original bytes and adds one; the block closes the stream, so the
        // byte is in the file before the catalogue looks again.
        std::ofstream damage(Model("nchw_rgb_01_x2"), std::ios::binary | std::ios::app);
        damage << "x";
    }
    // The same catalogue object said yes a moment ago, so presence must be judged from the file as
    // it is now and not from a remembered answer.
    EXPECT_FALSE(catalogue->isModelPresent("Mine_x2"));
    EXPECT_EQ(catalogue->requestModel("Mine_x2"), nullptr);
    EXPECT_NE(catalogue->lastRefusal().find("has changed since it was added"), std::string::npos)
        << catalogue->lastRefusal();
}

TEST_F(CustomModels, TheListKeepsItsFormatAndTheFacts) {
    MakeModels(folder.path, {"nhwc_bgr_255_x4"});
    CustomModelCheck check(host);
    // The space and the underscore of the name both become hyphens in the style, which leaves the
    // one before the scale as the only underscore in the key "Big-net-4_x4".
    const auto outcome = check.Check(Model("nhwc_bgr_255_x4"), "Big net_4");
    ASSERT_TRUE(outcome.Usable()) << outcome.reason;
    {
        // The block ends this list before the next is made, so what `again` knows can come only
        // from what was saved.
        CustomOnnxModelManager list;
        list.addEntry(outcome.entry);
        list.save();
    }
    // Read by the list's own catalogue reader: the key, file and digest as before, the facts beside.
    CustomOnnxModelManager again;
    EXPECT_EQ(again.getModels(), std::vector<std::string>{"Big-net-4_x4"});
    EXPECT_EQ(again.getModelFile("Big-net-4_x4"), Model("nhwc_bgr_255_x4"));
    EXPECT_EQ(again.getValue("Big-net-4_x4"), outcome.entry.sha256);
    EXPECT_EQ(again.getOptionValues("style"), std::vector<std::string>{"Big-net-4"});
    EXPECT_EQ(again.getOptionValues("scale"), std::vector<std::string>{"x4"});
    const CustomModelEntry* facts = again.findEntry("Big-net-4_x4");
    ASSERT_NE(facts, nullptr);
    // The name is kept as the user typed it; only the key and the style use the hyphenated form.
    EXPECT_EQ(facts->name, "Big net_4");
    EXPECT_TRUE(facts->channelsLast && facts->range255 && facts->bgr);
    EXPECT_EQ(facts->reach, outcome.entry.reach);
    // Removal goes by style and not by key. The scale options must vanish with the last entry, or
    // the user would be offered a scale without a model.
    EXPECT_TRUE(again.removeStyle("Big-net-4"));
    EXPECT_TRUE(again.getModels().empty());
    EXPECT_TRUE(again.getOptionValues("scale").empty());
}

}  // namespace
