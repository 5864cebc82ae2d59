// The shipped models on a fresh data folder, offline: the build's packages and records, the
// registry over the build's program folder, and an enlargement through the inference host.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QProcess>
#include <QStringList>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <rapidjson/document.h>

#include "src/gl/frames/CVFrame.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/inference/modelmanager/AIModelManager.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "src/inference/imageai/ModelPrecision.h"
#include "tests/ai/effects/ScalingTestSupport.h"
#include "tests/ai/effects/SrTestSupport.h"
#include "tests/inference/modelmanager/ModelTestSupport.h"

namespace {

const std::string kShippedFolder = std::string(PM_TEST_BIN_DIR) + "/model/super_resolution_v3/onnx";
const ModelPrecision::Instructions kAvx2{false, false, false};
const ModelPrecision::Instructions kAvx512{false, false, true};
const ModelPrecision::Instructions kVnni{true, true, true};

// Runs a program to its end; its exit code (-1 when it did not start or end), both streams in `output`.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments, std::string& output) {
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromStdString(program), list);
    if (!process.waitForFinished(300000)) return -1;
    output = process.readAll().toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The light networks for degraded sources arrive after the others: the styles that need them are
// packed once their files are in models/.
bool DegradedLightFilesPresent() {
    return std::filesystem::exists(std::string(PM_MODELS_DIR) + "/sr_x2_jpeg_light.onnx") &&
           std::filesystem::exists(std::string(PM_MODELS_DIR) + "/sr_x4_jpeg_light.onnx");
}

struct ShippedPackage {
    const char* folder;  // under the program's "model" folder
    const char* key;     // catalogue and record key
    const char* name;    // package and model file name
};

TEST(ShippedModels, RecordsMatchThePackagesJustMade) {
    const std::string root = std::string(PM_TEST_BIN_DIR) + "/model/";
    std::vector<ShippedPackage> packages = {
        ShippedPackage{"super_resolution_v3/onnx", "photo_x1", "sr_x1"},
        ShippedPackage{"super_resolution_v3/onnx", "photo_x2", "sr_x2"},
        ShippedPackage{"super_resolution_v3/onnx", "photo_x4", "sr_x4"},
        ShippedPackage{"super_resolution_v3/onnx", "photo-jpeg_x2", "sr_x2_jpeg"},
        ShippedPackage{"super_resolution_v3/onnx", "photo-jpeg_x4", "sr_x4_jpeg"},
        ShippedPackage{"super_resolution_v3/onnx", "smooth_x1", "sr_x1"},
        ShippedPackage{"super_resolution_v3/onnx", "smooth_x2", "sr_x2_jpeg"},
        ShippedPackage{"super_resolution_v3/onnx", "smooth_x4", "sr_x4_jpeg"},
        ShippedPackage{"super_resolution_v3/onnx", "photo-v2_x1", "sr_x1"},
        ShippedPackage{"super_resolution_v3/onnx", "photo-v2_x2", "sr_x2_light"},
        ShippedPackage{"super_resolution_v3/onnx", "photo-v2_x4", "sr_x4_light"},
        ShippedPackage{"faceenhance", "GFPGANv1.4", "face_restorer"},
        ShippedPackage{"yolo_v2", "yolov7-tiny-face", "face_detector"}};
    if (DegradedLightFilesPresent())
        for (const ShippedPackage& light : {ShippedPackage{"super_resolution_v3/onnx", "photo-v2-jpeg_x2", "sr_x2_jpeg_light"},
                                            ShippedPackage{"super_resolution_v3/onnx", "photo-v2-jpeg_x4", "sr_x4_jpeg_light"},
                                            ShippedPackage{"super_resolution_v3/onnx", "smooth-v2_x1", "sr_x1"},
                                            ShippedPackage{"super_resolution_v3/onnx", "smooth-v2_x2", "sr_x2_jpeg_light"},
                                            ShippedPackage{"super_resolution_v3/onnx", "smooth-v2_x4", "sr_x4_jpeg_light"}})
            packages.push_back(light);
    // Keys that share a network share its one package.
    for (const ShippedPackage& shipped : packages) {
        SCOPED_TRACE(shipped.name);
        const std::string folder = root + shipped.folder;
        rapidjson::Document records;
        records.Parse(mmtest::ReadText(folder + "/updateinfo.json").c_str());
        ASSERT_TRUE(records.IsObject());
        rapidjson::Document catalogue;
        catalogue.Parse(mmtest::ReadText(folder + "/config.json").c_str());
        ASSERT_TRUE(catalogue.IsObject());
        const std::string package = folder + "/" + shipped.name + ".brp";
        ASSERT_TRUE(records.HasMember(shipped.key));
        const std::string md5 = mmtest::Md5Lower(package);
        EXPECT_EQ(records[shipped.key][0].GetString(), md5);
        EXPECT_EQ(records[shipped.key][1].GetString(), mmtest::HexSize(std::filesystem::file_size(package)));
        ASSERT_TRUE(catalogue["models"].HasMember(shipped.key));
        EXPECT_EQ(catalogue["models"][shipped.key][0].GetString(), std::string(shipped.name));
        EXPECT_EQ(catalogue["models"][shipped.key][1].GetString(), md5);
    }
    if (!DegradedLightFilesPresent()) {
        // Without them neither the variant nor "smooth-v2" is packed, not even its x1 key.
        rapidjson::Document catalogue;
        catalogue.Parse(mmtest::ReadText(kShippedFolder + "/config.json").c_str());
        ASSERT_TRUE(catalogue.IsObject());
        for (const char* key : {"photo-v2-jpeg_x2", "photo-v2-jpeg_x4", "smooth-v2_x1", "smooth-v2_x2", "smooth-v2_x4"})
            EXPECT_FALSE(catalogue["models"].HasMember(key)) << key;
    }
}

// The super-resolution scale list offers 1x, and the face pass has no object model to wait for.
TEST(ShippedModels, CataloguesOfferWhatThePanelsShow) {
    const std::string root = std::string(PM_TEST_BIN_DIR) + "/model/";
    rapidjson::Document sr;
    sr.Parse(mmtest::ReadText(root + "super_resolution_v3/onnx/config.json").c_str());
    ASSERT_TRUE(sr.IsObject());
    std::vector<std::string> scales;
    for (const auto& scale : sr["arguments"]["scale"].GetArray()) scales.emplace_back(scale.GetString());
    EXPECT_EQ(scales, (std::vector<std::string>{"x1", "x2", "x4"}));
    rapidjson::Document yolo;
    yolo.Parse(mmtest::ReadText(root + "yolo_v2/config.json").c_str());
    ASSERT_TRUE(yolo.IsObject());
    EXPECT_FALSE(yolo["models"].HasMember("yolov8-s-oiv7"));
}

TEST(ShippedModels, FreshDataFolderEnhancesOffline) {
    mmtest::ModelEnv env;
    env.UseProgramFolder(PM_TEST_BIN_DIR);
    env.SetBool("UseLocalModelOnly", false);  // no server is configured: the local packages must do
    AIModelManager registry;
    registry.createModelManagers("AMD Ryzen 7 CPU", {"super_resolution", "faceenhancer", "yolo"});
    const auto table = registry.getModelManagers();
    ASSERT_EQ(table.size(), 3u);
    for (const auto& [name, entry] : table) {
        SCOPED_TRACE(name);
        auto manager = registry.getModelManager(name);
        ASSERT_NE(manager, nullptr);
        EXPECT_TRUE(manager->isValid());
        EXPECT_EQ(entry.platform, 0);
    }
    for (const char* name : {"sr_x1", "sr_x2", "sr_x4", "sr_x2_jpeg", "sr_x4_jpeg", "sr_x2_light", "sr_x4_light"}) {
        const std::string copy = env.modelPath + "/super_resolution/onnx/" + name + ".brp";
        ASSERT_TRUE(std::filesystem::exists(copy)) << copy;
        EXPECT_EQ(mmtest::ReadText(copy), mmtest::ReadText(kShippedFolder + "/" + name + ".brp"));
    }
    // The face restorer and the face detector are copied as well, so face enhancement works offline.
    for (const char* copy : {"/faceenhancer/face_restorer.brp", "/yolo/face_detector.brp"})
        EXPECT_TRUE(std::filesystem::exists(env.modelPath + copy)) << copy;
    EXPECT_TRUE(registry.hasAllLocalModels());
    EXPECT_FALSE(registry.needDownloadModels());

    auto sr = registry.getModelManager("super_resolution");
    // The tile-size tables of the shipped models are found by these file names.
    for (const char* scale : {"x1", "x2", "x4"})
        EXPECT_EQ(sr->getModelFile(std::string("photo_") + scale), std::string("sr_") + scale);
    for (const char* scale : {"x2", "x4"}) {
        EXPECT_EQ(sr->getModelFile(std::string("photo-jpeg_") + scale), std::string("sr_") + scale + "_jpeg");
        EXPECT_EQ(sr->getModelFile(std::string("smooth_") + scale), std::string("sr_") + scale + "_jpeg");
    }
    for (const char* scale : {"x2", "x4"})
        EXPECT_EQ(sr->getModelFile(std::string("photo-v2_") + scale), std::string("sr_") + scale + "_light");
    EXPECT_EQ(sr->getModelFile("photo_x3"), "");
    // Not trained yet: left out of the packed catalogue.
    EXPECT_EQ(sr->getModelFile("moreDetail_x2"), "");
    auto model = sr->requestModel("photo_x2");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(sr->getLastError(), None);
    // The package carries the float model and its int8 version (in the folder walk's order).
    EXPECT_EQ(model->getFileCount(), 2);
    for (const char* entry : {"sr_x2.onnx", "sr_x2_int8.onnx"})
        EXPECT_EQ(model->getFileData(entry).size, std::filesystem::file_size(std::string(PM_MODELS_DIR) + "/" + entry))
            << entry;
    // The face restorer's package carries its second network, for compressed faces the export
    // enlarges, beside the first.
    {
        auto face = registry.getModelManager("faceenhancer");
        ASSERT_NE(face, nullptr);
        auto restorer = face->requestModel("GFPGANv1.4");
        ASSERT_NE(restorer, nullptr);
        EXPECT_EQ(restorer->getFileCount(), 2);
        for (const char* entry : {"face_restorer.onnx", "face_restorer_compressed.onnx"})
            EXPECT_EQ(restorer->getFileData(entry).size,
                      std::filesystem::file_size(std::string(PM_MODELS_DIR) + "/" + entry))
                << entry;
    }
    {
        mmtest::LogCapture log;
        EXPECT_EQ(sr->requestModel("photo_x2"), model);
        EXPECT_TRUE(log.Contains("request model incache photo_x2: success"));
    }

    // The host runs the catalogue as the program does; its default style "photo" runs sr_x2 on a
    // processor whose table row keeps it within the budget.
    ImageAI host(PM_TEST_BIN_DIR);
    host.SetProcessorInstructions(kVnni);
    host.LoadInferenceLibraries({0});
    host.InitModels({{"super_resolution", table.at("super_resolution")}});
    auto pipeline = scaletest::MakePipeline(host);
    const cv::Mat image = srtest::RandomImage(96, 64, CV_8UC3, 11);
    const PairF size(image.cols, image.rows);
    ASSERT_EQ(SRScalingPipeline::DefaultStyle(host, "super_resolution"), "photo");
    ASSERT_TRUE(pipeline->Init(size, "photo", SRSScale::FromRatio(2), ""));
    EXPECT_EQ(scaletest::PlanText(pipeline->GetOperations()), "photo x2");
    scaletest::Bind(*pipeline, host, size);
    auto output = CVFrame::Create();
    ASSERT_TRUE(pipeline->filter(nullptr, nullptr, {CVFrame::Create(std::make_shared<cv::Mat>(image.clone()))}, output))
        << pipeline->GetLastError();
    ASSERT_TRUE(output->HasMat());
    const cv::Mat enlarged = *output->GetMat();
    const cv::Mat whole = srtest::WholeImageRun(host, image, 2);
    ASSERT_FALSE(whole.empty()) << host.GetLastMessage();
    ASSERT_EQ(enlarged.size(), whole.size());
    // At the picture's edge the tiles see mirrored pixels where a whole-image run sees the model's
    // zero padding; inside, both must agree.
    const int border = 16;
    const cv::Rect inner(border, border, whole.cols - 2 * border, whole.rows - 2 * border);
    cv::Mat difference;
    cv::absdiff(enlarged(inner), whole(inner), difference);
    double worst = 0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &worst);
    EXPECT_LE(worst, 1.0);
    srtest::FailureImages images("shipped_x2");
    images.Keep(enlarged, whole);
}

// A style the shipped catalogue names without networks here is refused, never planned with another
// style's network; the default is the catalogue's, and each offered style runs its own networks.
TEST(ShippedModels, MoreDetailIsRefusedAndEveryOfferedStyleRunsItsOwnNetworks) {
    mmtest::ModelEnv env;
    env.UseProgramFolder(PM_TEST_BIN_DIR);
    auto manager = std::make_shared<ModelManager>("super_resolution", true);
    ASSERT_TRUE(manager->isValid());
    ImageAI host(PM_TEST_BIN_DIR);
    host.LoadInferenceLibraries({0});
    host.InitModels({{"super_resolution", {"super_resolution", 0, manager}}});
    auto pipeline = scaletest::MakePipeline(host);
    std::vector<std::string> offered{"photo", "smooth", "photo-v2"};
    if (DegradedLightFilesPresent()) offered.push_back("smooth-v2");
    for (int ratio : {2, 4}) {
        SCOPED_TRACE(ratio);
        EXPECT_FALSE(pipeline->Init(PairF(640, 480), "moreDetail", SRSScale::FromRatio(ratio), ""));
        EXPECT_TRUE(pipeline->GetOperations().empty()) << scaletest::PlanText(pipeline->GetOperations());
        EXPECT_EQ(SRScalingPipeline::RunnableStyles(host, "super_resolution", {ratio}), offered);
    }
    // The default follows the measured table of the processor's class: the light style where the
    // full networks are over the budget, and the log and the reason name the row.
    struct DefaultCase {
        const char* processor;
        ModelPrecision::Instructions instructions;
        const char* style;
        const char* row;
    };
    for (const DefaultCase& c : {DefaultCase{"AVX2", kAvx2, "photo-v2", "on AVX2 without AVX-512"},
                                 DefaultCase{"AVX-512", kAvx512, "photo", "on AVX-512 without VNNI"},
                                 DefaultCase{"VNNI", kVnni, "photo", "on AVX-512 VNNI / AVX-VNNI"}}) {
        SCOPED_TRACE(c.processor);
        host.SetProcessorInstructions(c.instructions);
        mmtest::LogCapture log;
        std::string because;
        EXPECT_EQ(SRScalingPipeline::DefaultStyle(host, "super_resolution", &because), c.style);
        EXPECT_NE(because.find(c.row), std::string::npos) << because;
        EXPECT_TRUE(log.Contains(std::string("Default style ") + c.style + ": table row ")) << because;
    }
    ASSERT_TRUE(pipeline->Init(PairF(640, 480), "smooth", SRSScale::FromRatio(4), ""));
    EXPECT_EQ(scaletest::PlanText(pipeline->GetOperations()), "smooth x4");
    EXPECT_EQ(manager->getModelFile("smooth_x4"), "sr_x4_jpeg");
}

// The packing offers a light style only with its files: models folders made here packed by the
// build's own step. The packing and the offer read only which files are there, never their
// networks, so each shipped file is stood in for by a few bytes of its own (packing the real
// networks three times was nearly all of this test's time: the build's packages are checked above).
// Without the light networks for degraded sources "smooth-v2" is left out whole (its x1 key too,
// so it is not offered at x1 under its name) and "photo-v2" enlarges a degraded source with its own
// network, saying so, as any style without a variant for such sources; without sr_x4_light
// "photo-v2" is offered at x2 only and refused at x4.
TEST(ShippedModels, TheLightStylesArePackedOnlyWithTheirFiles) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::vector<std::string> left;  // models/ files not linked
        std::vector<std::string> keys;  // the packed catalogue's light keys
        std::vector<std::string> atX2;  // styles offered at x2
        std::vector<std::string> atX4;
        const char* degradedPlan;  // "photo-v2" at x2 on a degraded source
    };
    const std::vector<Case> cases = {
        {"every light file",
         {},
         {"photo-v2-jpeg_x2", "photo-v2-jpeg_x4", "photo-v2_x1", "photo-v2_x2", "photo-v2_x4", "smooth-v2_x1",
          "smooth-v2_x2", "smooth-v2_x4"},
         {"photo", "smooth", "photo-v2", "smooth-v2"},
         {"photo", "smooth", "photo-v2", "smooth-v2"},
         "photo-v2-jpeg x2"},
        {"without the light networks for degraded sources",
         {"sr_x2_jpeg_light", "sr_x4_jpeg_light"},
         {"photo-v2_x1", "photo-v2_x2", "photo-v2_x4"},
         {"photo", "smooth", "photo-v2"},
         {"photo", "smooth", "photo-v2"},
         "photo-v2 x2"},
        {"without sr_x4_light",
         {"sr_x4_light", "sr_x2_jpeg_light", "sr_x4_jpeg_light"},
         {"photo-v2_x1", "photo-v2_x2"},
         {"photo", "smooth", "photo-v2"},
         {"photo", "smooth"},
         "photo-v2 x2"},
    };
    const cv::Mat clean = cv::imread(std::string(PM_TEST_DATA_DIR) + "/sr_validation/LadyBird_hr.png");
    ASSERT_FALSE(clean.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = fs::path(testing::TempDir()) / ("light_packing_" + std::to_string(&c - cases.data()));
        fs::remove_all(root);
        fs::create_directories(root / "models");
        const auto standIn = [&](const std::string& stem) {
            if (std::find(c.left.begin(), c.left.end(), stem) != c.left.end()) return;
            const fs::path file = root / "models" / (stem + ".onnx");
            std::ofstream(file, std::ios::binary) << "stands in for " << stem << ".onnx";
        };
        for (const auto& entry : fs::directory_iterator(PM_MODELS_DIR)) {
            if (entry.path().extension() == ".onnx") standIn(entry.path().stem().string());
        }
        // The light networks for degraded sources, until their own files arrive.
        for (const char* name : {"sr_x2_jpeg_light", "sr_x4_jpeg_light"}) standIn(name);
        std::string output, errors;
        ASSERT_EQ(RunProgram(PM_CMAKE_COMMAND,
                                     {"-DBRPTOOL=" PM_BRPTOOL, "-DMODELS_DIR=" + (root / "models").string(),
                                      "-DCATALOGUE_DIR=" PM_CATALOGUE_DIR,
                                      "-DOUT_DIR=" + (root / "model").string(), "-P", PM_PACK_SCRIPT},
                                     output),
                  0)
            << output;
        rapidjson::Document catalogue;
        catalogue.Parse(mmtest::ReadText((root / "model/super_resolution_v3/onnx/config.json").string()).c_str());
        ASSERT_TRUE(catalogue.IsObject());
        rapidjson::Document records;
        records.Parse(mmtest::ReadText((root / "model/super_resolution_v3/onnx/updateinfo.json").string()).c_str());
        ASSERT_TRUE(records.IsObject());
        std::vector<std::string> keys;
        for (const auto& member : catalogue["models"].GetObject()) {
            const std::string key = member.name.GetString();
            if (key.find("-v2") != std::string::npos) keys.push_back(key);
            EXPECT_TRUE(records.HasMember(key.c_str())) << key;
        }
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, c.keys);
        for (const auto& member : records.GetObject())
            EXPECT_TRUE(catalogue["models"].HasMember(member.name)) << member.name.GetString();

        mmtest::ModelEnv env;
        env.UseProgramFolder(root.string());
        auto manager = std::make_shared<ModelManager>("super_resolution", true);
        ASSERT_TRUE(manager->isValid());
        ImageAI host(PM_TEST_BIN_DIR);
        host.LoadInferenceLibraries({0});
        host.InitModels({{"super_resolution", {"super_resolution", 0, manager}}});
        EXPECT_EQ(SRScalingPipeline::RunnableStyles(host, "super_resolution", {2}), c.atX2);
        EXPECT_EQ(SRScalingPipeline::RunnableStyles(host, "super_resolution", {4}), c.atX4);
        const std::vector<std::string> atX1 = SRScalingPipeline::RunnableStyles(host, "super_resolution", {1});
        EXPECT_EQ(std::count(atX1.begin(), atX1.end(), "smooth-v2"), std::count(c.keys.begin(), c.keys.end(), "smooth-v2_x1"));

        // A JPEG at quality 30: a degraded source for the style's first pass.
        auto pipeline = scaletest::MakePipeline(host);
        const fs::path jpeg = root / "degraded.jpg";
        ASSERT_TRUE(cv::imwrite(jpeg.string(), clean, {cv::IMWRITE_JPEG_QUALITY, 30}));
        pipeline->SetSourceFile(jpeg.string());
        ASSERT_TRUE(pipeline->Init(PairF(clean.cols, clean.rows), "photo-v2", SRSScale::FromRatio(2), ""))
            << pipeline->GetLastError();
        EXPECT_EQ(scaletest::PlanText(pipeline->GetOperations()), c.degradedPlan);
        std::string network, because;
        pipeline->GetChoice(network, because);
        if (std::string(c.degradedPlan) == "photo-v2 x2") {
            EXPECT_EQ(network, "sr_x2_light");
            EXPECT_EQ(because, "the photo-v2 style has one network at x2");
        } else {
            EXPECT_EQ(network, "sr_x2_jpeg_light");
        }
        const bool x4 = pipeline->Init(PairF(clean.cols, clean.rows), "photo-v2", SRSScale::FromRatio(4), "");
        EXPECT_EQ(x4, std::find(c.atX4.begin(), c.atX4.end(), "photo-v2") != c.atX4.end());
        if (!x4) EXPECT_EQ(pipeline->GetLastError(), "The style photo-v2 has no network at x4 on this machine.");
    }
}

// Ratio 1 on a JPEG-compressed photograph plans the shipped 1x model and runs it through the tiles: the
// picture keeps its size and stays the same photograph.
TEST(ShippedModels, RatioOneRestoresACompressedPhotoWithTheOneTimesModel) {
    mmtest::ModelEnv env;
    env.UseProgramFolder(PM_TEST_BIN_DIR);
    auto manager = std::make_shared<ModelManager>("super_resolution", true);
    ASSERT_TRUE(manager->isValid());
    ImageAI host(PM_TEST_BIN_DIR);
    host.LoadInferenceLibraries({0});
    host.InitModels({{"super_resolution", {"super_resolution", 0, manager}}});
    auto pipeline = scaletest::MakePipeline(host);

    const cv::Mat clean = cv::imread(std::string(PM_TEST_DATA_DIR) + "/sr_validation/LadyBird_hr.png");
    ASSERT_FALSE(clean.empty());
    std::vector<uchar> bytes;
    ASSERT_TRUE(cv::imencode(".jpg", clean, bytes, {cv::IMWRITE_JPEG_QUALITY, 30}));
    cv::Mat compressed = cv::imdecode(bytes, cv::IMREAD_COLOR);
    cv::cvtColor(compressed, compressed, cv::COLOR_BGR2RGB);
    cv::Mat truth;
    cv::cvtColor(clean, truth, cv::COLOR_BGR2RGB);

    const PairF size(compressed.cols, compressed.rows);
    ASSERT_TRUE(pipeline->Init(size, "smooth", SRSScale::FromRatio(1), ""));
    EXPECT_EQ(scaletest::PlanText(pipeline->GetOperations()), "smooth x1");
    scaletest::Bind(*pipeline, host, size);
    auto output = CVFrame::Create();
    ASSERT_TRUE(pipeline->filter(nullptr, nullptr,
                                 {CVFrame::Create(std::make_shared<cv::Mat>(compressed.clone()))}, output))
        << pipeline->GetLastError();
    ASSERT_TRUE(output->HasMat());
    const cv::Mat restored = *output->GetMat();
    ASSERT_EQ(restored.size(), truth.size());
    EXPECT_GT(cv::PSNR(restored, compressed), 35.0);
    EXPECT_GT(cv::PSNR(restored, truth), 25.0);
}

}  // namespace
