/*
 * Runs the CUDA probe program as a child process and compares its exact output and exit status.
 * LD_LIBRARY_PATH picks the driver the child finds: an empty folder, the fake driver, or a fake
 * one lacking an entry point, while FAKE_CUDA variables choose its devices and failures. The
 * library cache is tested differently, by loading the fake driver into the test process itself.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "ProbeProcess.h"
#include "src/platform/probes/nvidia/LibraryCache.h"

namespace {

const std::string kProgram = std::string(PM_TEST_BIN_DIR) + "/NvidiaProbe";
// Device 0 of the fake driver has 1 << 30 = 1073741824 bytes in total and half of that, 536870912,
// free. The line ends with a tab before CR LF.
const std::string kLine1 =
    "DevName:Fake RTX A\tCUDADriverVer:12020\tComputeCapability:8.6\tTotalGPUMemory:1073741824\t"
    "FreeGPUMemory:536870912\t\r\n";
// Device 1 has 2 << 30 = 2147483648 bytes, so its free half equals the total of device 0.
const std::string kLine2 =
    "DevName:Fake RTX B\tCUDADriverVer:12020\tComputeCapability:8.6\tTotalGPUMemory:2147483648\t"
    "FreeGPUMemory:1073741824\t\r\n";

}  // namespace

TEST(NvidiaProbeProgramTest, WithoutDriverReportsTheMissingEntryPoint) {
    // An installed driver would be found in the system folders even with LD_LIBRARY_PATH pointing
    // elsewhere, so the case can only be tested without one.
    if (void* installed = dlopen("libcuda.so.1", RTLD_NOW | RTLD_LOCAL)) {
        dlclose(installed);
        GTEST_SKIP() << "this machine has a CUDA driver";
    }
    ScratchFolder tmp;
    const ProbeRun run = RunProbe(kProgram, {}, {{"TMPDIR", tmp.Path()}, {"LD_LIBRARY_PATH", tmp.Path()}});
    // The missing entry point message ends without CR LF, unlike the messages for failed calls in
    // the cases below.
    EXPECT_EQ(run.out, "Error:cuda cuDriverGetVersionFun is nullptr");
    // Only the low eight bits of an exit value reach the parent, so -1 would also appear as 255.
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "");
}

// A failed query on one device only drops that device, and the run fails with "device not found"
// if none is left. A failed cuInit, version or count call ends the run with its result code. With
// the partial driver no device line appears before the error, so lines must be held back until the
// devices have been handled.
TEST(NvidiaProbeProgramTest, FakeDriverCases) {
    const struct {
        const char* what;
        std::string driverDir;
        std::map<std::string, std::string> env;
        std::vector<std::string> args;
        std::string out;
        int status;
    } cases[] = {
        {"one device", PM_FAKE_CUDA_DIR, {{"FAKE_CUDA_DEVICES", "Fake RTX A"}}, {}, kLine1, 0},
        {"two devices",
         PM_FAKE_CUDA_DIR,
         {{"FAKE_CUDA_DEVICES", "Fake RTX A;Fake RTX B"}},
         {},
         kLine1 + kLine2,
         0},
        {"second fails its memory query",
         PM_FAKE_CUDA_DIR,
         {{"FAKE_CUDA_DEVICES", "Fake RTX A;Fake RTX B"}, {"FAKE_CUDA_MEMINFO_FAIL", "1"}},
         {},
         kLine1,
         0},
        {"first fails its name query",
         PM_FAKE_CUDA_DIR,
         {{"FAKE_CUDA_DEVICES", "Fake RTX A;Fake RTX B"}, {"FAKE_CUDA_NAME_FAIL", "0"}},
         {},
         kLine2,
         0},
        {"only device fails its memory query",
         PM_FAKE_CUDA_DIR,
         {{"FAKE_CUDA_DEVICES", "Fake RTX A"}, {"FAKE_CUDA_MEMINFO_FAIL", "0"}},
         {},
         "Error:cuda device not found\r\n",
         255},
        {"cuInit fails",
         PM_FAKE_CUDA_DIR,
         {{"FAKE_CUDA_DEVICES", "Fake RTX A"}, {"FAKE_CUDA_INIT_RESULT", "100"}},
         {},
         "Error:cuda cuInitFun failed: 100\r\n",
         255},
        {"version fails",
         PM_FAKE_CUDA_DIR,
         {{"FAKE_CUDA_DEVICES", "Fake RTX A"}, {"FAKE_CUDA_VERSION_RESULT", "3"}},
         {},
         "Error:cuda cuDriverGetVersionFun failed: 3\r\n",
         255},
        {"count fails",
         PM_FAKE_CUDA_DIR,
         {{"FAKE_CUDA_DEVICES", "Fake RTX A"}, {"FAKE_CUDA_COUNT_RESULT", "999"}},
         {},
         "Error:cuda cuDeviceGetCountFun failed: 999\r\n",
         255},
        {"no device", PM_FAKE_CUDA_DIR, {}, {}, "Error:cuda device not found\r\n", 255},
        {"missing entry point after a device was collected",
         PM_FAKE_CUDA_PARTIAL_DIR,
         {{"FAKE_CUDA_DEVICES", "Fake RTX A;Fake RTX B"}},
         {},
         "Error:cuda cuCtxDestroyFun is nullptr",
         255},
    };
    for (const auto& c : cases) {
        ScratchFolder tmp;
        // The case table is const, so the two variables common to all cases are added to a copy.
        std::map<std::string, std::string> env = c.env;
        env["LD_LIBRARY_PATH"] = c.driverDir;
        env["TMPDIR"] = tmp.Path();
        const ProbeRun run = RunProbe(kProgram, c.args, env);
        EXPECT_EQ(run.out, c.out) << c.what;
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_EQ(run.err, "") << c.what;
        // The probe must leave no files behind, on failing runs as well.
        EXPECT_TRUE(tmp.Entries().empty()) << c.what;
    }
}

TEST(NvidiaProbeProgramTest, AnyArgumentGivesTheTable) {
    // The argument's text does not matter: "x" has the same effect as a real option would.
    const ProbeRun run =
        RunProbe(kProgram, {"x"},
                 {{"LD_LIBRARY_PATH", PM_FAKE_CUDA_DIR}, {"FAKE_CUDA_DEVICES", "Fake RTX A;Fake RTX B"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("DevName:"), std::string::npos);
    EXPECT_NE(run.out.find("ComputeCapability"), std::string::npos);
    EXPECT_NE(run.out.find("| Fake RTX A | 12020 "), std::string::npos);
    EXPECT_NE(run.out.find("| Fake RTX B | 12020 "), std::string::npos);
    EXPECT_EQ(run.out.substr(run.out.size() - 7), "+\r\n\r\n\r\n");
}

TEST(LibraryCacheTest, AppendsSoOnlyToANameWithoutExtension) {
    ScratchFolder folder;
    // Joined by the compiler, which requires PM_FAKE_CUDA_DIR to be a string literal.
    const std::string driver = PM_FAKE_CUDA_DIR "/libcuda.so.1";
    std::filesystem::create_symlink(driver, folder.Path() + "/libprobefake.so");
    // Already has an extension: loaded as named, not as "libcuda.so.1.so".
    EXPECT_NE(LoadCachedLibrary(driver), nullptr);
    // No extension in the file name (the folder's own dots do not count): ".so" is added.
    EXPECT_NE(LoadCachedLibrary(folder.Path() + "/libprobefake"), nullptr);
    // Both names lead to the same file, so they must yield the same handle.
    EXPECT_EQ(LoadCachedLibrary(folder.Path() + "/libprobefake"),
              LoadCachedLibrary(folder.Path() + "/libprobefake.so"));
    // Has to run before the link is created, since this failed attempt is what puts the name in
    // the cache.
    EXPECT_EQ(LoadCachedLibrary(folder.Path() + "/libprobemissing"), nullptr);
    // A failed name is remembered, even once the file exists.
    std::filesystem::create_symlink(driver, folder.Path() + "/libprobemissing.so");
    EXPECT_EQ(LoadCachedLibrary(folder.Path() + "/libprobemissing"), nullptr);
}
