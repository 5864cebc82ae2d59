/*
 * Checks the process-wide state through which media code reaches its host: the largest texture
 * size and the table of service functions. Small fake services stand in for a host, and their
 * return codes and written values show which one was called and with what. Because the first
 * accepted size or table stays until cleared, the fixture resets the state around each case. The
 * last case uses a real plug-in manager and follows a setting from a JSON file to the tile
 * planner.
 */
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "src/inference/imageai/TileSizeSelection.h"
#include "src/base/mediahost/MediaHostServices.h"
#include "src/host/plugins/AppPluginManager.h"
#include "src/host/plugins/CNuvrelData.h"
#include "tests/host/plugins/DataInstanceGuard.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/Configurations.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/PluginHostInterface.h"

namespace {

// This and the next fake differ in both return code and written value, so a mix-up shows twice.
// The null check lets them be called without a parameter.
int32_t AnswerA(const char*, void* param, void*) {
    if (param) *static_cast<int*>(param) = 1;
    return 11;
}
int32_t AnswerB(const char*, void* param, void*) {
    if (param) *static_cast<int*>(param) = 2;
    return 22;
}
int32_t Throwing(const char*, void*, void*) {
    throw std::runtime_error("service broke");
}
// Hands the host pointer back through the parameter, which must therefore point to a void*.
int32_t EchoHost(const char*, void* param, void* host) {
    *static_cast<void**>(param) = host;
    return 0;
}

PluginHostInterface Table(PluginHostInterface::ServiceFunction invoke, void* host = nullptr) {
    PluginHostInterface table;
    table.host = host;
    table.major = 1;
    table.InvokeService = invoke;
    return table;
}

}  // namespace

// Each case starts from the process's first state and leaves it behind (the table the plug-in manager
// hands over dies with the manager), so the cases hold in one process too, in any order.
class MediaHostServices : public ::testing::Test {
protected:
    void SetUp() override { ClearMediaHostServices(); }
    // Runs after the test body, so state is cleared even when an ASSERT ends a case early.
    void TearDown() override {
        ClearMediaHostServices();
        SetHostCallbacks(nullptr);
    }
};

TEST_F(MediaHostServices, TextureSizeDefaultsTo8192AndRefusesNonPositiveSizes) {
    EXPECT_EQ(GetMaxTextureSize(), 8192);
    SetMaxTextureSize(0);
    EXPECT_EQ(GetMaxTextureSize(), 8192);
    SetMaxTextureSize(-5);
    EXPECT_EQ(GetMaxTextureSize(), 8192);
}

// The first accepted size is final: neither the larger 32768 nor the smaller 8192 replaces 16384.
TEST_F(MediaHostServices, FirstTextureSizeWins) {
    SetMaxTextureSize(16384);
    SetMaxTextureSize(32768);
    EXPECT_EQ(GetMaxTextureSize(), 16384);
    SetMaxTextureSize(8192);
    EXPECT_EQ(GetMaxTextureSize(), 16384);
}

// The untouched 77 shows that -1 comes back without anything being written, so a caller's preset
// default survives.
TEST_F(MediaHostServices, CallBeforeAnyTableLeavesTheParameter) {
    int param = 77;
    EXPECT_EQ(InvokeMediaHostService("GetConfiguration", &param), -1);
    EXPECT_EQ(param, 77);
}

TEST_F(MediaHostServices, FirstTableWins) {
    // Static, because the tables are handed over by address and must outlive the body until
    // TearDown clears the state.
    static PluginHostInterface a = Table(AnswerA);
    static PluginHostInterface b = Table(AnswerB);
    SetMediaHostInterface(&a);
    SetMediaHostInterface(&b);
    int param = 0;
    EXPECT_EQ(InvokeMediaHostService("any", &param), 11);
    EXPECT_EQ(param, 1);
}

TEST_F(MediaHostServices, NullTableKeepsNothing) {
    static PluginHostInterface a = Table(EchoHost, reinterpret_cast<void*>(0x1234));
    // A null table must not count as the first one, or the real table after it would be refused.
    SetMediaHostInterface(nullptr);
    SetMediaHostInterface(&a);
    void* host = nullptr;
    EXPECT_EQ(InvokeMediaHostService("any", &host), 0);
    // The table's own host pointer goes back to its invoke function.
    EXPECT_EQ(host, reinterpret_cast<void*>(0x1234));
}

TEST_F(MediaHostServices, TableWithoutInvokeFunctionGivesMinusOne) {
    static PluginHostInterface empty = Table(nullptr);
    SetMediaHostInterface(&empty);
    int param = 5;
    EXPECT_EQ(InvokeMediaHostService("GetConfiguration", &param), -1);
    EXPECT_EQ(param, 5);
}

// The exception must not reach the caller; it turns into the same -1 as a missing service.
TEST_F(MediaHostServices, ThrowingServiceGivesMinusOne) {
    static PluginHostInterface throwing = Table(Throwing);
    SetMediaHostInterface(&throwing);
    EXPECT_EQ(InvokeMediaHostService("GetConfiguration", nullptr), -1);
}

// The tile planner reads its keys from the data root's store through the plug-in manager's table.
TEST_F(MediaHostServices, TilePlannerReadsTheDataRootsStoreThroughTheManager) {
    testsupport::TempFolder folder;
    testsupport::WriteText(
        folder / "config.json",
        R"({"ENABLE_FIXED_TILE_SIZE":true,"FIXED_TILE_WIDTH":512,"FIXED_TILE_HEIGHT":256})");
    plugintest::DataInstanceGuard restore;
    // Drops any instance left by earlier work, so the settings can only come from the folder made
    // here.
    CNuvrelData::ClearInstance();
    auto data = std::make_shared<CNuvrelData>();
    data->Init(folder.path);
    CNuvrelData::SetInstance(data);
    // Must stay alive through the calls below, as the table they use belongs to it.
    auto manager = std::make_shared<AppPluginManager>(std::vector<StaticPluginLibrary>{});
    manager->InitStaticPlugin();

    CConfigurations* store = nullptr;
    ASSERT_EQ(InvokeMediaHostService("GetConfiguration", &store), 0);
    // Compares addresses: the service has to give the data root's own store, not a copy with equal
    // values.
    EXPECT_EQ(store, data->GetConfigurations().lock().get());

    int32_t width = 0, height = 0;
    // Width and height differ in the JSON, so swapped keys would fail here.
    EXPECT_TRUE(ReadFixedTileSize(width, height, 8192));
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 256);
}
