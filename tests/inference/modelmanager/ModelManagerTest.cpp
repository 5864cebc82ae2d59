// The model manager over test-made catalogues and packages: checks, housekeeping, the copy of
// shipped packages, unpacking, the cache and requests without a network.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <QSignalSpy>

#include "src/inference/modelmanager/LoadedModelCache.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "src/inference/modelmanager/RealModelFile.h"
#include "tests/inference/modelmanager/ModelTestSupport.h"

namespace {

using Keys = std::vector<std::string>;

// The catalogue folder carries a version in its name, while the packages are installed under
// "super_resolution/onnx" in the model folder.
const std::string kSrFolder = "super_resolution_v3/onnx";

std::string ShippedModel() {
    return std::string(PM_MODELS_DIR) + "/sr_x2.onnx";
}

// Puts five catalogue entries into different states on disk: two current, one of the wrong size,
// one with an outdated digest and one missing. The first text pairs each key with its package and
// digest, the second holds the digest and size that count as current.
class ManagerChecks : public ::testing::Test {
protected:
    void SetUp() override {
        env.WriteCatalogue(kSrFolder, R"({
          "arguments": {"options": ["style", "scale"], "style": ["smooth", "moreDetail", "smoothv2"],
                        "scale": ["x1", "x2", "x4"]},
          "models": {"smooth_x2": ["sr_a", "C1"], "smooth_x4": ["sr_b", "C2"], "smoothv2_x2": ["sr_c", "C3"],
                     "moreDetail_x1": ["sr_d", "C4"], "smooth_x1": ["sr_e", "OLD"]}})",
                           R"({"smooth_x2": ["C1", "5"], "smooth_x4": ["C2", "5"], "smoothv2_x2": ["C3", "3"],
                               "moreDetail_x1": ["C4", "9"], "smooth_x1": ["NEW", "5"]})");
        folder = env.modelPath + "/super_resolution/onnx";
        mmtest::WriteText(folder + "/sr_a.brp", "12345");  // current
        mmtest::WriteText(folder + "/sr_b.brp", "123");    // size differs from its record
        mmtest::WriteText(folder + "/sr_c.brp", "123");    // current v2
        mmtest::WriteText(folder + "/sr_e.brp", "12345");  // CRC text differs from its record
        // sr_d is missing
    }
    mmtest::ModelEnv env;
    std::string folder;
};

// A true answer means that the package has to be fetched. The loose check asks only whether the
// file is missing; the strict one also compares the digest text and the size with the record.
TEST_F(ManagerChecks, WhichPackagesArePresentAndCurrent) {
    ModelManager manager("super_resolution", true);
    ASSERT_TRUE(manager.isValid());
    struct Case {
        const char* key;
        bool loose, strict;
    };
    // The file of "smooth_x4" has 3 bytes where its record says 5, so it is outdated only to the
    // strict check. "smooth_x1" has the right size, but its catalogue says OLD and its record NEW,
    // with the same result. An unknown key needs nothing, so both answers are false.
    for (const Case& c : {Case{"smooth_x2", false, false}, Case{"smooth_x4", false, true}, Case{"smoothv2_x2", false, false},
                          Case{"moreDetail_x1", true, true}, Case{"smooth_x1", false, true}, Case{"unknown", false, false}}) {
        EXPECT_EQ(manager.checkModelKey(c.key, false), c.loose) << c.key;
        EXPECT_EQ(manager.checkModelKey(c.key, true), c.strict) << c.key;
    }
    EXPECT_EQ(manager.listLocalModels(false), (Keys{"smooth_x1", "smooth_x2", "smooth_x4", "smoothv2_x2"}));
    EXPECT_EQ(manager.listLocalModels(true), (Keys{"smooth_x2", "smoothv2_x2"}));
    // The result keeps the order of the request and drops the unknown key and the current package.
    EXPECT_EQ(manager.listModelsToDownload({"smooth_x4", "other", "moreDetail_x1", "smooth_x2"}),
              (Keys{"smooth_x4", "moreDetail_x1"}));
    EXPECT_EQ(manager.getModels(), manager.listLocalModels(false));  // UseLocalModelOnly

    // Changed while the manager lives, and its answers follow at once. The setting is therefore
    // read when a question is asked and not kept from the construction.
    env.SetBool("showV2Model", false);
    EXPECT_FALSE(manager.checkModelKey("smoothv2_x2", false));
    EXPECT_EQ(manager.getOptionValues("style"), (Keys{"smooth", "moreDetail"}));
    EXPECT_EQ(manager.getOptionValues("Style"), Keys{});  // another option, nothing filtered
    env.SetBool("UseLocalModelOnly", false);
    // Without the local limit the catalogue decides, so the missing "moreDetail_x1" is listed too,
    // while the version 2 style stays hidden.
    EXPECT_EQ(manager.getModels(), (Keys{"moreDetail_x1", "smooth_x1", "smooth_x2", "smooth_x4"}));
    // Hidden version-2 styles are not selected, so nothing is deleted.
    EXPECT_FALSE(manager.hasModelFiles("v2"));
    manager.deleteModelFiles("v2");
    EXPECT_TRUE(std::filesystem::exists(folder + "/sr_c.brp"));
    env.SetBool("showV2Model", true);
    EXPECT_TRUE(manager.hasModelFiles("v2"));
    manager.deleteModelFiles("v2");
    EXPECT_FALSE(std::filesystem::exists(folder + "/sr_c.brp"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/sr_a.brp"));
}

TEST_F(ManagerChecks, ScalesAndCoverage) {
    ModelManager manager("super_resolution", true);
    // "smoothv2_x2" begins with "smooth" too: the character after the name is skipped, whatever it is.
    EXPECT_EQ(manager.listScales("smooth"), (Keys{"2_", "x1", "x2", "x4"}));
    EXPECT_EQ(manager.listScales("moreDetail"), (Keys{"x1"}));
    std::vector<std::string> missing;
    EXPECT_FALSE(manager.checkLocalCoverage(missing));
    // The gap is reported as "detail_x1", which is not the catalogue key "moreDetail_x1", so this
    // list cannot be handed to functions that expect model keys. The outdated packages are not in
    // it, since coverage asks only for presence.
    EXPECT_EQ(missing, (Keys{"detail_x1"}));
    // One byte where the record says 9: the wrong size does not matter for coverage.
    mmtest::WriteText(folder + "/sr_d.brp", "x");
    // Emptied first so that the check below speaks of the second call alone.
    missing.clear();
    EXPECT_TRUE(manager.checkLocalCoverage(missing));
    EXPECT_TRUE(missing.empty());
}

TEST(ManagerScales, NameFollowedByOneSeparatorAndTwoCharacters) {
    mmtest::ModelEnv env;
    env.WriteCatalogue("yolo_v2", R"({"arguments": {"options": []},
        "models": {"abc-x2": ["a", ""], "abc_x1": ["b", ""], "abc.x2": ["c", ""], "abc": ["d", ""]}})", "{}");
    ModelManager manager("yolo", true);
    // Both "abc-x2" and "abc.x2" give "x2", which is listed once. The bare "abc" has nothing after
    // the name and gives no scale.
    EXPECT_EQ(manager.listScales("abc"), (Keys{"x1", "x2"}));
}

// Four ways to an unusable manager: an unknown category, construction with false, no catalogue,
// and records of the wrong type. None of them throws, so callers have to ask isValid or cope with
// empty answers.
TEST(ManagerSetup, InvalidManagersAnswerNothing) {
    mmtest::ModelEnv env;
    mmtest::LogCapture log;
    ModelManager unknown("nothing", true);
    EXPECT_TRUE(log.Contains("[ModelManager]Unknown ai model function, can't continue"));
    ModelManager empty("super_resolution", false);
    ModelManager missing("super_resolution", true);  // no catalogue in the program folder
    EXPECT_TRUE(log.Contains("[ModelManager]Errors occur during init model data"));
    // All three answer alike, and a request ends with InvalidKey, as it would for an unknown key
    // in a working manager.
    for (ModelManager* m : {&unknown, &empty, &missing}) {
        EXPECT_FALSE(m->isValid());
        EXPECT_TRUE(m->getModels().empty());
        EXPECT_EQ(m->requestModel("smooth_x2"), nullptr);
        EXPECT_EQ(m->getLastError(), InvalidKey);
    }
    // The catalogue itself is fine here, but the records are an array and not an object, which is
    // enough to make the manager invalid.
    env.WriteCatalogue("faceenhance", R"({"arguments": {"options": []}, "models": {}})", "[]");
    ModelManager noRecords("faceenhancer", true);
    EXPECT_FALSE(noRecords.isValid());
    EXPECT_TRUE(log.Contains("[ModelManager]Unserialize model version file error"));
}

TEST(ManagerSetup, UnsafeFileNamesAreRefused) {
    mmtest::ModelEnv env;
    // Package names become part of a path in the model folder. A name with ".." or a slash would
    // lead to another folder, and an empty one names no file.
    env.WriteCatalogue("yolo_v2", R"({"arguments": {"options": []},
        "models": {"a": ["../../escape", "c"], "b": ["", "c"], "c": ["sub/x", "c"], "d": ["ok", "c"]}})", "{}");
    mmtest::LogCapture log;
    ModelManager manager("yolo", true);
    EXPECT_TRUE(manager.isValid());
    // Only the offending entries are dropped; the manager stays valid and keeps the rest.
    EXPECT_EQ(manager.allModelKeys(), Keys{"d"});
    EXPECT_TRUE(log.Contains("is not a plain file name"));
}

TEST(ManagerSetup, ShippedPackagesAreCopiedWhenMissingOrDifferent) {
    mmtest::ModelEnv env;
    env.WriteCatalogue("yolo_v2", R"({"arguments": {"options": []},
        "models": {"a": ["det_a", "c"], "b": ["det_b", "c"], "c": ["det_none", "c"]}})", "{}");
    // Packages that lie beside the catalogue are the shipped ones. Constructing a manager compares
    // them with the model folder and copies what is missing or different.
    const std::string shipped = env.CatalogueFolder("yolo_v2");
    mmtest::WriteText(shipped + "/det_a.brp", "AAAA");
    mmtest::WriteText(shipped + "/det_b.brp", "BBBB");
    const std::string target = env.modelPath + "/yolo";
    {
        mmtest::LogCapture log;
        ModelManager manager("yolo", true);
        EXPECT_EQ(mmtest::ReadText(target + "/det_a.brp"), "AAAA");
        EXPECT_EQ(mmtest::ReadText(target + "/det_b.brp"), "BBBB");
        // An entry without a shipped package is no error; it simply leaves nothing in the target
        // folder.
        EXPECT_FALSE(std::filesystem::exists(target + "/det_none.brp"));
        EXPECT_TRUE(log.Contains("[ModelManager]Yolo model file det_a need copy."));
        EXPECT_TRUE(log.Contains("[ModelManager]Yolo model file det_b copy done."));
    }
    // The same length with another last byte, so comparing sizes alone would miss the difference.
    mmtest::WriteText(target + "/det_b.brp", "BBBC");
    // A new capture, because the earlier one also saw the first copy of "det_a" and would spoil
    // the check that it is not copied again.
    mmtest::LogCapture log;
    ModelManager again("yolo", true);
    EXPECT_EQ(mmtest::ReadText(target + "/det_b.brp"), "BBBB");
    EXPECT_TRUE(log.Contains("det_b need copy."));
    EXPECT_FALSE(log.Contains("det_a need copy."));  // equal files are left alone
}

TEST(ManagerSetup, ShippedPackagesAreComparedToTheirLastByte) {
    // Packages larger than the comparison's buffer, equal or differing in one byte at its edges.
    struct Case {
        const char* what;
        size_t size;
        size_t changed;  // the byte of the copy that differs; npos: an equal copy
        bool copied;
    };
    // The cases lie on the edges of the comparison's buffer only as long as this equals its size.
    // If that size changes, this value has to follow.
    const size_t kBuffer = 64 * 1024;
    const Case cases[] = {
        {"equal, several buffers and a part", 3 * kBuffer + 17, std::string::npos, false},
        {"equal, exactly one buffer", kBuffer, std::string::npos, false},
        {"last byte of a part buffer", 3 * kBuffer + 17, 3 * kBuffer + 16, true},
        {"last byte of exactly one buffer", kBuffer, kBuffer - 1, true},
        {"first byte of the second buffer", 2 * kBuffer, kBuffer, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mmtest::ModelEnv env;
        env.WriteCatalogue("yolo_v2", R"({"arguments": {"options": []}, "models": {"a": ["det_a", "c"]}})", "{}");
        std::string bytes(c.size, '\0');
        // The second term keeps the pattern from repeating with the buffer. One buffer of 65536
        // bytes further on, the first term is the same modulo 256, but the second has grown by 261
        // or 262, so the byte differs by 5 or 6. A comparison against the wrong buffer would be
        // noticed.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
        mmtest::WriteText(env.CatalogueFolder("yolo_v2") + "/det_a.brp", bytes);
        std::string copy = bytes;
        // An exclusive or with a value other than zero changes the byte whatever it was.
        if (c.changed != std::string::npos) copy[c.changed] = static_cast<char>(copy[c.changed] ^ 0x5a);
        const std::string target = env.modelPath + "/yolo/det_a.brp";
        std::filesystem::create_directories(env.modelPath + "/yolo");
        mmtest::WriteText(target, copy);
        mmtest::LogCapture log;
        ModelManager manager("yolo", true);
        // The log alone tells whether a copy was made. Afterwards the target holds the right bytes
        // in both cases, so its content could not show a needless copy.
        EXPECT_EQ(log.Contains("det_a need copy."), c.copied);
        EXPECT_TRUE(mmtest::ReadText(target) == bytes);
    }
}

// ---------------------------------------------------------------------------------------------
// Unpacking and cache

TEST(ModelLoading, PackageGivesTheModelBytes) {
    mmtest::ModelEnv env;
    const std::string folder = env.modelPath + "/pk";
    const std::string package = mmtest::MakePackage(ShippedModel(), folder, "m");
    RealModelFile file("k");
    mmtest::LogCapture log;
    ASSERT_TRUE(ModelManager::LoadModelFile(file, package));
    EXPECT_TRUE(log.Contains("[ModelManager]User load model file success"));
    ASSERT_EQ(file.getFileCount(), 1);
    const std::string expected = mmtest::ReadText(ShippedModel());
    const ModelFileData data = file.getFileDataAt(0);
    ASSERT_EQ(data.size, expected.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data), data.size), expected);
    // The name comes from inside the package and is that of the packed file, not the package's
    // name "m".
    EXPECT_EQ(file.getFileNames(), Keys{"sr_x2.onnx"});
    EXPECT_EQ(file.getFileData("sr_x2.onnx").size, expected.size());
    // An index past the end gives empty data and no error, so the pointer has to be checked before
    // use.
    EXPECT_EQ(file.getFileDataAt(1).data, nullptr);

    // Truncated and corrupt packages fail, and so does a missing one.
    const std::string bytes = mmtest::ReadText(package);
    std::string corrupt = bytes;
    corrupt[corrupt.size() / 2] ^= 0x5a;
    mmtest::WriteText(folder + "/short.brp", bytes.substr(0, bytes.size() / 2));
    mmtest::WriteText(folder + "/corrupt.brp", corrupt);
    for (const char* name : {"short.brp", "corrupt.brp", "missing.brp"}) {
        RealModelFile bad("k");
        mmtest::LogCapture failed;
        EXPECT_FALSE(ModelManager::LoadModelFile(bad, folder + "/" + name)) << name;
        EXPECT_TRUE(failed.Contains("[ModelManager]Load model file failed")) << name;
        // A failed unpack leaves no files behind, not even those parts that came out before the
        // error.
        EXPECT_EQ(bad.getFileCount(), 0);
    }
    // A cancelled unpack fails even when the data was fine.
    RealModelFile cancelled("k");
    // The cancel comes before the load begins and still counts, so loading does not reset it. An
    // object that was cancelled once is of no use for another try.
    cancelled.cancelLoad();
    mmtest::LogCapture cancelLog;
    EXPECT_FALSE(ModelManager::LoadModelFile(cancelled, package));
    EXPECT_TRUE(cancelLog.Contains("[ModelManager]User cancel load model file"));
    EXPECT_EQ(cancelled.getFileCount(), 0);
}

TEST(ModelLoading, CancelDuringALargeUnpack) {
    mmtest::ModelEnv env;
    const std::string source = env.modelPath + "/big.bin";
    {
        std::string big(160u << 20, '\0');
        uint32_t x = 1;
        // Sets one byte in every 512 from a fixed sequence and leaves the rest zero, which is
        // quick to build and the same in every run. The unsigned arithmetic wraps around by
        // definition. The block around it frees the buffer before the unpack begins.
        for (size_t i = 0; i < big.size(); i += 512) {
            x = x * 1664525u + 1013904223u;
            big[i] = static_cast<char>(x >> 24);
        }
        mmtest::WriteText(source, big);
    }
    const std::string package = mmtest::MakePackage(source, env.modelPath + "/pk", "big");
    auto file = std::make_shared<RealModelFile>("k");
    std::atomic<bool> done{false};
    // Starts as true, so the check below passes only if the loader really reported a failure. It
    // is a plain variable because it is read after the join.
    bool result = true;
    mmtest::LogCapture log;
    std::thread loader([&]() {
        result = ModelManager::LoadModelFile(*file, package);
        done = true;
    });
    // The unpack of 160 MB takes far longer than this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Called from this thread while the loader works on the same object; stopping a running load
    // from outside is what cancelLoad is for.
    file->cancelLoad();
    loader.join();
    EXPECT_FALSE(result);
    EXPECT_TRUE(log.Contains("[ModelManager]User cancel load model file"));
    EXPECT_EQ(file->getFileCount(), 0);
}

TEST(ModelLoading, PlainFileRead) {
    mmtest::ModelEnv env;
    mmtest::WriteText(env.modelPath + "/empty.onnx", "");
    RealModelFile file("k");
    ASSERT_TRUE(ModelManager::ReadModelFile(file, env.modelPath + "/empty.onnx"));
    // An empty file is a successful read with one entry of size 0 and a null pointer. A null
    // pointer therefore does not mean failure here; the return value does.
    ASSERT_EQ(file.getFileCount(), 1);
    EXPECT_EQ(file.getFileDataAt(0).size, 0u);
    EXPECT_EQ(file.getFileDataAt(0).data, nullptr);
    EXPECT_FALSE(ModelManager::ReadModelFile(file, env.modelPath + "/none.onnx"));
}

TEST(ModelCache, EvictsByInsertionOrderAndKeepsCategoriesApart) {
    // One cache serves the whole process, so it is emptied before and after, or the entries of
    // other tests would shift the count.
    LoadedModelCache& cache = LoadedModelCache::Instance();
    cache.Clear();
    // Far more than the 21 bytes stored below, so that only the limit on the number of entries can
    // evict.
    const uint64_t budget = 1ull << 40;
    std::vector<std::shared_ptr<ModelFile>> files;
    // The cache holds 20 entries. "k0" to "k19" fill it, and "k20" pushes out "k0", the oldest,
    // although it was looked up just before.
    for (int i = 0; i < 21; ++i) {
        files.push_back(std::make_shared<RealModelFile>("k" + std::to_string(i)));
        if (i == 20) {
            EXPECT_NE(cache.Get(1, "k0"), nullptr);  // a lookup does not refresh
        }
        cache.Put(1, "k" + std::to_string(i), files.back(), 1, budget);
    }
    EXPECT_EQ(cache.Get(1, "k0"), nullptr);
    EXPECT_EQ(cache.Get(1, "k1"), files[1]);
    EXPECT_EQ(cache.Get(1, "k20"), files[20]);
    // The first model stored for a key stays.
    cache.Put(1, "k20", files[3], 1, budget);
    EXPECT_EQ(cache.Get(1, "k20"), files[20]);
    // The same key in two categories is two entries.
    cache.Clear();
    auto a = std::make_shared<RealModelFile>("same");
    auto b = std::make_shared<RealModelFile>("same");
    cache.Put(1, "same", a, 1, budget);
    cache.Put(4, "same", b, 1, budget);
    EXPECT_EQ(cache.Get(1, "same"), a);
    EXPECT_EQ(cache.Get(4, "same"), b);
    // The byte budget evicts oldest first.
    cache.Put(1, "big", std::make_shared<RealModelFile>("big"), 100, 100);
    EXPECT_EQ(cache.Get(1, "same"), nullptr);
    EXPECT_EQ(cache.Get(4, "same"), nullptr);
    EXPECT_NE(cache.Get(1, "big"), nullptr);
    cache.Clear();
}

// ---------------------------------------------------------------------------------------------
// Requests

class ManagerRequests : public ::testing::Test {
protected:
    // Gives three kinds of keys: "smooth_x2" is installed and current, "smooth_x4" has a record
    // but no file, and "norecord_x2" has neither a file nor a record.
    void SetUp() override {
        folder = env.modelPath + "/super_resolution/onnx";
        const std::string package = mmtest::MakePackage(ShippedModel(), folder, "sr_a");
        packageBytes = mmtest::ReadText(package);
        crc = mmtest::Md5Lower(package);
        env.WriteCatalogue(kSrFolder,
                           R"({"arguments": {"options": ["style", "scale"], "style": ["smooth"], "scale": ["x2", "x4"]},
                "models": {"smooth_x2": ["sr_a", ")" + crc + R"("], "smooth_x4": ["sr_b", "00000000000000000000000000000000"],
                           "norecord_x2": ["sr_n", ""]}})",
                           (R"({"smooth_x2": [")" + crc + R"(", ")" + mmtest::HexSize(packageBytes.size()) +
                            R"("], "smooth_x4": ["00000000000000000000000000000000", "10"]})").c_str());
        // The counter is static and would otherwise carry over from the test before.
        mmtest::ScriptedTask::started = 0;
    }
    mmtest::ModelEnv env;
    std::string folder, crc, packageBytes;
};

TEST_F(ManagerRequests, LocalRequestsAndTheCache) {
    ModelManager manager("super_resolution", true);
    QSignalSpy loaded(&manager, &ModelManager::sig_model_loaded);
    QSignalSpy wrongKey(&manager, &ModelManager::sig_modelkey_not_correct);
    auto first = manager.requestModel("smooth_x2");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.getLastError(), None);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(first->getFileDataAt(0).size, mmtest::ReadText(ShippedModel()).size());
    // From the cache: no disk access (the package is gone), no signal.
    std::filesystem::remove(folder + "/sr_a.brp");
    mmtest::LogCapture log;
    EXPECT_EQ(manager.requestModel("smooth_x2"), first);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(log.Contains("[ModelManager]request model incache smooth_x2: success"));
    // An unknown key gets nothing, not the earlier model.
    EXPECT_EQ(manager.requestModel("nothing"), nullptr);
    EXPECT_EQ(manager.getLastError(), InvalidKey);
    EXPECT_EQ(wrongKey.count(), 1);
    EXPECT_TRUE(log.Contains("[ModelManager]request model nothing: failed"));
    // Local only: a missing package is a load failure and never a download.
    manager.setDownloadTaskFactory([]() { return std::make_unique<mmtest::ScriptedTask>(mmtest::ScriptedTask::Mode::Succeed, ""); });
    EXPECT_EQ(manager.requestModel("smooth_x4"), nullptr);
    EXPECT_EQ(manager.getLastError(), LoadFailed);
    // The factory is set and ready, so a count of zero shows that the manager never asked for a
    // transfer.
    EXPECT_EQ(mmtest::ScriptedTask::started, 0);
    EXPECT_TRUE(log.Contains("[ModelManager]Load existing model file error"));
}

TEST_F(ManagerRequests, ScriptedDownloadInstallsAndLoads) {
    env.SetBool("UseLocalModelOnly", false);
    // The slash at the end is deliberate; the address checked below shows what becomes of it.
    env.SetUrls({"http://127.0.0.1:9/base/"});
    std::filesystem::remove(folder + "/sr_a.brp");
    // Looks like the side file of an earlier download that did not finish. The successful one has
    // to clear it away.
    mmtest::WriteText(folder + "/sr_a.brp.json", "{}");
    ModelManager manager("super_resolution", true);
    const std::string bytes = packageBytes;
    // The factory owns a copy of the bytes, so it does not depend on the fixture when the manager
    // calls it.
    manager.setDownloadTaskFactory([bytes]() { return std::make_unique<mmtest::ScriptedTask>(mmtest::ScriptedTask::Mode::Succeed, bytes); });
    std::vector<QString> order;
    QObject::connect(&manager, &ModelManager::sig_model_downloaded, [&](QString k) { order.push_back("downloaded " + k); });
    QObject::connect(&manager, &ModelManager::sig_model_loaded, [&](QString k) { order.push_back("loaded " + k); });
    QSignalSpy finished(&manager, &ModelManager::sig_download_finished);
    auto model = manager.requestModel("smooth_x2");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(manager.getLastError(), None);
    EXPECT_EQ(order, (std::vector<QString>{"downloaded smooth_x2", "loaded smooth_x2"}));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(std::filesystem::exists(folder + "/sr_a.brp.json"));
    // Base, slash, catalogue folder and slash are joined as they are. The base already ends in a
    // slash and is not trimmed, hence the double one.
    EXPECT_EQ(mmtest::ScriptedTask::lastServers, QStringList{"http://127.0.0.1:9/base//super_resolution_v3/onnx/"});
    EXPECT_FALSE(manager.checkModelKey("smooth_x2", true));
}

TEST_F(ManagerRequests, FailedAndRefusedDownloads) {
    env.SetBool("UseLocalModelOnly", false);
    // Nothing is contacted at this address: the scripted task takes the place of the transfer. The
    // list only has to be filled, because a request waits as long as it is empty.
    env.SetUrls({"http://127.0.0.1:9"});
    ModelManager manager("super_resolution", true);
    manager.setDownloadTaskFactory([]() { return std::make_unique<mmtest::ScriptedTask>(mmtest::ScriptedTask::Mode::Error, ""); });
    QSignalSpy errors(&manager, &ModelManager::sig_model_download_error);
    EXPECT_EQ(manager.requestModel("smooth_x4"), nullptr);
    EXPECT_EQ(manager.getLastError(), DownloadFailed);
    EXPECT_EQ(errors.count(), 1);
    // A key without a record has no digest: no download.
    mmtest::ScriptedTask::started = 0;
    mmtest::LogCapture log;
    // Without a digest the arrived bytes could not be checked, so the request is refused before a
    // task is made. The caller sees the same DownloadFailed as after a broken transfer, and only
    // the log names the reason.
    EXPECT_EQ(manager.requestModel("norecord_x2"), nullptr);
    EXPECT_EQ(manager.getLastError(), DownloadFailed);
    EXPECT_EQ(mmtest::ScriptedTask::started, 0);
    EXPECT_TRUE(log.Contains("has no CRC record"));
}

TEST_F(ManagerRequests, CancelDuringAStalledTransfer) {
    env.SetBool("UseLocalModelOnly", false);
    env.SetUrls({"http://127.0.0.1:9"});
    ModelManager manager("super_resolution", true);
    manager.setDownloadTaskFactory([]() { return std::make_unique<mmtest::ScriptedTask>(mmtest::ScriptedTask::Mode::Stall, ""); });
    QSignalSpy finished(&manager, &ModelManager::sig_download_finished);
    std::thread canceller([&]() {
        // Waits until the task has started, at most about a minute, so that the cancel meets a
        // transfer that is already stalled.
        for (int i = 0; i < 6000 && mmtest::ScriptedTask::started == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        manager.requestCancelDownload(true);
    });
    EXPECT_EQ(manager.requestModel("smooth_x4"), nullptr);
    canceller.join();
    EXPECT_EQ(mmtest::ScriptedTask::started, 1);
    EXPECT_EQ(manager.getLastError(), DownloadFailed);
    // A transfer that was begun is reported as finished once, even when it was cancelled. In the
    // next test none begins, and the signal stays away.
    EXPECT_EQ(finished.count(), 1);
}

// No server list is set here, so the request stops and waits for one before any task is made.
TEST_F(ManagerRequests, CancelDuringTheServerWait) {
    env.SetBool("UseLocalModelOnly", false);
    ModelManager manager("super_resolution", true);
    manager.setDownloadTaskFactory([]() { return std::make_unique<mmtest::ScriptedTask>(mmtest::ScriptedTask::Mode::Succeed, ""); });
    QSignalSpy finished(&manager, &ModelManager::sig_download_finished);
    // A cancel counts only while a request runs: it comes once the request has said it downloads,
    // just before it waits for the server list.
    std::atomic<bool> downloading{false};
    // The direct connection sets the flag in the emitting thread, in the middle of the request. A
    // queued one would have to wait for an event loop that the blocked request does not return to.
    QObject::connect(&manager, &ModelManager::sig_download_log, &manager,
                     [&](int, QString text) {
                         if (text.endsWith("start download")) downloading = true;
                     },
                     Qt::DirectConnection);
    std::chrono::steady_clock::time_point cancelledAt;
    std::thread canceller([&]() {
        for (int i = 0; i < 6000 && !downloading; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancelledAt = std::chrono::steady_clock::now();
        manager.requestCancelDownload(false);
    });
    EXPECT_EQ(manager.requestModel("smooth_x4"), nullptr);
    const auto returnedAt = std::chrono::steady_clock::now();
    canceller.join();
    EXPECT_TRUE(downloading);
    // Without the cancel the request would wait for a server list forever: that it returned at all,
    // after the cancel, is the check.
    EXPECT_GE(returnedAt, cancelledAt);
    EXPECT_EQ(manager.getLastError(), DownloadFailed);
    // No transfer was begun, so none is reported as finished.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(mmtest::ScriptedTask::started, 0);
}

TEST(ManagerCancel, CancelWithoutARequestOnlySignals) {
    mmtest::ModelEnv env;
    // Built without its catalogue, so there is no request that the cancel could end. Both signals
    // are sent all the same.
    ModelManager manager("super_resolution", false);
    QSignalSpy cancel(&manager, &ModelManager::cancel_download);
    QSignalSpy log(&manager, &ModelManager::sig_download_log);
    manager.requestCancelDownload(true);
    EXPECT_EQ(cancel.count(), 1);
    ASSERT_EQ(log.count(), 1);
    // The first argument of the log signal is a number and the second the text.
    EXPECT_EQ(log.at(0).at(1).toString(), "User canceled this download");
}

}  // namespace

namespace {

TEST(ManagerDownload, DownloadedPackageMakesTheCatalogueCrcTheRecords) {
    mmtest::ModelEnv env;
    const std::string staging = env.modelPath + "/../staging";
    const std::string package = mmtest::ReadText(mmtest::MakePackage(ShippedModel(), staging, "sr_a"));
    const std::string crc = mmtest::Md5Lower(staging + "/sr_a.brp");
    // The catalogue still names an older version; the records name the current one.
    env.WriteCatalogue(kSrFolder, R"({"arguments": {"options": ["style", "scale"], "style": ["smooth"], "scale": ["x2"]},
                                      "models": {"smooth_x2": ["sr_a", "OLDCRC"]}})",
                       (R"({"smooth_x2": [")" + crc + R"(", ")" + mmtest::HexSize(package.size()) + R"("]})").c_str());
    env.SetBool("UseLocalModelOnly", false);
    env.SetUrls({"http://127.0.0.1:9"});
    ModelManager manager("super_resolution", true);
    manager.setDownloadTaskFactory(
        [package]() { return std::make_unique<mmtest::ScriptedTask>(mmtest::ScriptedTask::Mode::Succeed, package); });
    // The downloaded bytes are checked against the record's digest. The catalogue's OLDCRC would
    // have refused them.
    ASSERT_NE(manager.requestModel("smooth_x2"), nullptr);
    // After the install the manager takes over the record's digest in memory. Otherwise the
    // package just fetched would still count as outdated and be fetched again.
    EXPECT_FALSE(manager.checkModelKey("smooth_x2", true));
    EXPECT_EQ(manager.getValue("smooth_x2"), crc);
    // The next reload reads the catalogue file again.
    ASSERT_TRUE(manager.reload(QString::fromStdString(env.CatalogueFolder(kSrFolder))));
    // The new digest was not written to the catalogue file, so after the reload OLDCRC stands
    // against the record again and the strict check asks for a download, though the installed
    // package has not changed.
    EXPECT_TRUE(manager.checkModelKey("smooth_x2", true));
}

}  // namespace
