// The NVIDIA driver binding. Without a driver (this machine): the three warnings once, no load, every
// wrapper 600. With driver tables faked here: the device ranking, the GL filter and the wrappers'
// pass-through. CTest runs each test in a process of its own, so each starts unloaded.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "src/decoders/cuda/CudaApi/CudaApi.h"
#include "src/foundation/log/CLog.h"
#include "tests/support/LogCapture.h"

namespace {

using testsupport::LogCapture;

// Stands for one graphics card: its compute capability as major and minor, and its multiprocessor
// count. The position in g_devices serves as the device ordinal.
struct FakeDevice {
    int major;
    int minor;
    int processors;
};
// The fake driver functions read this list at the moment they are called, so a test can swap the
// devices without installing the tables again.
std::vector<FakeDevice> g_devices;
int g_streamsCreated = 0;

CUresult CUDAAPI FakeCount(int* count) {
    *count = static_cast<int>(g_devices.size());
    return CUDA_SUCCESS;
}
// at() throws for an ordinal outside the list, so a ranking that asks for a device that does not
// exist fails the test instead of reading stray memory.
CUresult CUDAAPI FakeCapability(int* major, int* minor, CUdevice device) {
    *major = g_devices.at(device).major;
    *minor = g_devices.at(device).minor;
    return CUDA_SUCCESS;
}
CUresult CUDAAPI FakeAttribute(int* value, CUdevice_attribute attribute, CUdevice device) {
    *value = attribute == CU_DEVICE_ATTRIBUTE_MULTIPROCESSOR_COUNT ? g_devices.at(device).processors : 0;
    return CUDA_SUCCESS;
}
// Reports success and counts the call but hands back a null stream; the counter is the proof that
// a wrapper reached the table.
CUresult CUDAAPI FakeStreamCreate(CUstream* stream, unsigned int) {
    ++g_streamsCreated;
    *stream = nullptr;
    return CUDA_SUCCESS;
}

CudaFunctions FakeCuda() {
    // Value initialization leaves the entries that are not set below null, cuStreamDestroy among
    // them. The last test relies on that for its missing function.
    CudaFunctions table{};
    table.cuDeviceGetCount = FakeCount;
    table.cuDeviceComputeCapability = FakeCapability;
    table.cuDeviceGetAttribute = FakeAttribute;
    table.cuStreamCreate = FakeStreamCreate;
    return table;
}

}  // namespace

TEST(CudaApiTest, WithoutTheDriverNothingLoadsAndEveryWrapperAnswers600) {
    LogCapture log;
    EXPECT_FALSE(CudaApi::Load(nullptr));
    EXPECT_EQ(log.CountExact("CUDA api load failed!"), 1);
    EXPECT_EQ(log.CountExact("cuvid api load failed!"), 1);
    EXPECT_EQ(log.CountExact("evenc api load failed!"), 1);
    // Once per process: a second load (also through a decoder's construction) loads nothing.
    const size_t lines = log.Messages().size();
    // The repeated load and the constructed object are judged by the message count: had either
    // tried the libraries again, new warnings would have raised it.
    EXPECT_FALSE(CudaApi::Load(nullptr));
    CudaApi second(nullptr);
    EXPECT_EQ(log.Messages().size(), lines);
    EXPECT_FALSE(CudaApi::IsCudaUsable());
    EXPECT_EQ(CudaApi::GraphicsDeviceId(), -1);

    CUstream stream = nullptr;
    CUvideodecoder decoder = nullptr;
    CUVIDDECODECREATEINFO info{};
    EXPECT_EQ(CudaApi::cuStreamCreate(&stream, 0u), 600);
    EXPECT_EQ(CudaApi::cuStreamDestroy(stream), 600);
    EXPECT_EQ(CudaApi::cuCtxDestroy(static_cast<CUcontext>(nullptr)), 600);
    EXPECT_EQ(CudaApi::cuvidCreateDecoder(&decoder, &info), 600);
    EXPECT_EQ(CudaApi::cuvidDestroyDecoder(decoder), 600);
    EXPECT_EQ(CudaApi::cuvidUnmapVideoFrame64(decoder, 0ull), 600);
}

TEST(CudaApiTest, RankingPrefersCapabilityThenMultiprocessorsThenTheLowerOrdinal) {
    CudaFunctions cuda = FakeCuda();
    CudaApi::UseTables(&cuda, nullptr, false, -1);
    // `chosen` is the ordinal expected to win, counted from 0 in the order of `devices`.
    struct Case {
        std::vector<FakeDevice> devices;
        int32_t chosen;
    };
    // 8.9 is 137 against 134 for 8.6, however many multiprocessors the 8.6 has.
    for (const Case& item : {Case{{{8, 9, 28}, {8, 6, 46}}, 0}, Case{{{8, 6, 28}, {8, 6, 46}}, 1},
                             Case{{{8, 6, 46}, {8, 6, 46}}, 0}, Case{{{7, 5, 80}, {8, 0, 10}}, 1}}) {
        g_devices = item.devices;
        // Both ordinals are passed as GL devices, so the filter drops neither and the ranking
        // alone decides. Capability counts as major * 16 + minor: in the last case 7.5 gives 117
        // and 8.0 gives 128, so device 1 wins with 10 multiprocessors against 80. Two equal
        // devices give 0.
        EXPECT_EQ(CudaApi::RankDevices(2, {0, 1}), item.chosen);
    }
}

TEST(CudaApiTest, DevicesNotDrivingGlAreSkipped) {
    CudaFunctions cuda = FakeCuda();
    CudaApi::UseTables(&cuda, nullptr, false, -1);
    g_devices = {{8, 9, 80}, {8, 6, 28}};
    LogCapture log;
    // Device 0 is the stronger one on both counts, but 1 is the single ordinal in the GL list, so
    // the filter must act before strength matters.
    EXPECT_EQ(CudaApi::RankDevices(2, {1}), 1);
    std::vector<std::string> lines = log.Messages();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Not GL CUDA Device.");
    EXPECT_EQ(lines[1], "CUDA Chosen ID: 1");
    // Without a GL device no device drives GL.
    EXPECT_EQ(CudaApi::ChooseDevice(nullptr), -1);
    // One message came from the ranking above, which skipped device 0; the other two come from
    // ChooseDevice, which skipped both devices.
    EXPECT_EQ(log.CountExact("Not GL CUDA Device."), 3);
    // With no devices at all the answer is again -1, but a different message tells the two
    // situations apart.
    g_devices.clear();
    EXPECT_EQ(CudaApi::ChooseDevice(nullptr), -1);
    EXPECT_EQ(log.CountExact("None Nvidia Graphics Card!"), 1);
}

TEST(CudaApiTest, WrappersCallThroughTheTableAndAnswer600ForMissingFunctions) {
    CudaFunctions cuda = FakeCuda();
    CuvidFunctions cuvid{};
    // The cuda table is filled in part and the cuvid table is present but empty, so the checks
    // below cover a function missing from a table rather than a missing table.
    CudaApi::UseTables(&cuda, &cuvid, true, 0);
    EXPECT_TRUE(CudaApi::IsCudaUsable());
    // A loaded binding is not loaded again.
    EXPECT_TRUE(CudaApi::Load(nullptr));
    CUstream stream = nullptr;
    // The counter is shared by the whole process, so it is reset to count this one call.
    g_streamsCreated = 0;
    EXPECT_EQ(CudaApi::cuStreamCreate(&stream, 0u), CUDA_SUCCESS);
    EXPECT_EQ(g_streamsCreated, 1);
    EXPECT_EQ(CudaApi::cuStreamDestroy(stream), 600);
    EXPECT_EQ(CudaApi::cuvidDestroyDecoder(static_cast<CUvideodecoder>(nullptr)), 600);
}
