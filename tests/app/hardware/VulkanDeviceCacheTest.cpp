/*
 * Checks the device list that VulkanDeviceCache keeps in a file and gives back only under the
 * fingerprint it was stored with. The first test alters a small described machine piece by piece
 * and expects a new fingerprint each time; the second stores and loads with made-up fingerprints.
 * The last goes through VulkanAdapterSource, AdapterQueries and DeviceListing, and needs an
 * installed Vulkan driver. Driver manifests and DRM entries are added in temporary folders,
 * reached through XDG_DATA_HOME and a path argument, so the system's own stay untouched.
 */
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "HardwareTestSupport.h"
#include "src/app/hardware/AdapterQueries.h"
#include "src/app/hardware/DeviceListing.h"
#include "src/platform/adapters/VulkanAdapterSource.h"
#include "src/platform/adapters/VulkanDeviceCache.h"
#include "src/foundation/utils/JsonConfigurations.h"

namespace {

// Sets an environment variable for its life and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied before setenv runs, because the pointer from getenv may not stay
    // valid after the change. The variable changes for the whole process, not just for this test.
    ScopedEnv(const char* name, const std::string& value) : name(name) {
        if (const char* old = std::getenv(name)) previous = std::string(old);
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (previous)
            ::setenv(name, previous->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name;
    // Empty means the variable was not set, which differs from set to an empty string; the
    // destructor unsets it only in the first case.
    std::optional<std::string> previous;
};

// A machine description the fingerprint reads: a user data folder whose driver manifest names a
// library of the test's, and a DRM tree with one card.
struct Machine {
    // Has to stay the first member: the ones below build their values from root.path, and members
    // are initialized in order of declaration. Destruction runs backwards, so the variable is
    // restored before the folder goes.
    hwtest::TempFolder root;
    ScopedEnv dataHome{"XDG_DATA_HOME", root.path + "/share"};
    std::string drm = root.path + "/drm";
    std::string library = root.path + "/lib/libvulkan_test.so";

    Machine() {
        root.file("lib/libvulkan_test.so", "driver one");
        root.file("share/vulkan/icd.d/test_icd.json",
                  "{\"file_format_version\": \"1.0.0\", \"ICD\": {\"library_path\": \"" + library +
                      "\", \"api_version\": \"1.3.0\"}}");
        root.file("drm/card0/device/vendor", "0x1002\n");
        root.file("drm/card0/device/device", "0x73bf\n");
        root.file("drm/card0/device/uevent", "DRIVER=amdgpu\n");
    }
    std::vector<std::string> fingerprint() const {
        // A new cache object for each call, so nothing remembered from an earlier call can hide a
        // change on disk.
        return VulkanDeviceCache(root.path + "/cache.json", drm).fingerprint();
    }
};

// A file that can't be opened, bad JSON and a root that is no object all give an empty object, so
// the checks on its values fail in the caller.
QJsonObject ReadJson(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this function, and
// the calling test goes on.
void WriteJson(const std::string& path, const QJsonObject& object) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(object).toJson());
}

std::vector<std::string> Names(const std::vector<GraphicsAdapter>& adapters) {
    std::vector<std::string> names;
    for (const auto& adapter : adapters) names.push_back(adapter.description);
    return names;
}

}  // namespace

TEST(VulkanDeviceCache, TheFingerprintFollowsDriversDevicesAndLoaderSettings) {
    struct Case {
        const char* what;
        // Makes one change to the machine or fills the environment slot, which belongs to the loop
        // so that the variable is still set when the fingerprint is read again.
        std::function<void(Machine&, std::optional<ScopedEnv>&)> change;
    };
    const Case cases[] = {
        {"a driver manifest added",
         [](Machine& m, auto&) { m.root.file("share/vulkan/icd.d/other_icd.json", "{\"ICD\": {}}"); }},
        {"an implicit layer added",
         [](Machine& m, auto&) { m.root.file("share/vulkan/implicit_layer.d/layer.json", "{}"); }},
        {"the driver library replaced by another size",
         [](Machine& m, auto&) {
             // The new text has 17 bytes against the 10 of "driver one", so the size differs as
             // well as the content.
             std::filesystem::remove(m.library);
             m.root.file("lib/libvulkan_test.so", "driver number two");
         }},
        {"the driver library rewritten in place at the same size",
         [](Machine& m, auto&) {
             // Moves the write time back a day and leaves content and size alone, so the time
             // itself has to be part of the fingerprint. A full day does not depend on how finely
             // the file system counts.
             std::filesystem::last_write_time(
                 m.library, std::filesystem::last_write_time(m.library) - std::chrono::hours(24));
         }},
        {"the driver library gone", [](Machine& m, auto&) { std::filesystem::remove(m.library); }},
        {"a DRM card added",
         [](Machine& m, auto&) {
             // This card has no uevent file, so the fingerprint must also cope with an entry that
             // lacks one.
             m.root.file("drm/card1/device/vendor", "0x10de\n");
             m.root.file("drm/card1/device/device", "0x2484\n");
         }},
        {"a DRM card's device changed",
         [](Machine& m, auto&) { m.root.file("drm/card0/device/device", "0x73ff\n"); }},
        {"its kernel driver changed",
         [](Machine& m, auto&) { m.root.file("drm/card0/device/uevent", "DRIVER=radeon\n"); }},
        {"drivers named outright",
         [](Machine& m, auto& env) { env.emplace("VK_DRIVER_FILES", m.root.path + "/share/vulkan/icd.d"); }},
        {"a device chosen by Mesa's variable",
         [](Machine&, auto& env) { env.emplace("MESA_VK_DEVICE_SELECT", "1002:73bf"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine for each case keeps the changes from adding up, so every case has to alter
        // the fingerprint by itself.
        Machine machine;
        const std::vector<std::string> before = machine.fingerprint();
        EXPECT_EQ(machine.fingerprint(), before);  // nothing changed: the same identity
        // Filled with emplace, which builds the object in place; a temporary would put the old
        // value back as soon as it was destroyed.
        std::optional<ScopedEnv> env;
        c.change(machine, env);
        EXPECT_NE(machine.fingerprint(), before);
    }
}

TEST(VulkanDeviceCache, KeptListIsTakenOnlyUnderItsFingerprint) {
    hwtest::TempFolder folder;
    const std::string file = folder.path + "/devices.json";
    const VulkanDeviceCache cache(file, folder.path + "/drm");
    std::vector<VulkanDeviceRecord> devices;
    bool loader = false;
    EXPECT_FALSE(cache.load({"a", "b"}, &devices, &loader));  // no file yet

    VulkanDeviceRecord gpu;
    // The quotation marks in the name have to be escaped in the file, or it would not be valid
    // JSON.
    gpu.adapter.description = "Radeon \"RX\" 6800";
    gpu.adapter.vendorId = 0x1002;
    gpu.deviceId = 0x73bf;
    gpu.adapter.hardware = true;
    gpu.adapter.featureLevel = 0xc000;
    // 16ull << 30 is 17179869184, too large for 32 bits, so a narrowed value would fail the
    // comparison after loading.
    gpu.adapter.dedicatedMemory = 16ull << 30;
    gpu.adapter.sharedMemory = 32ull << 30;
    cache.store({"a", "b"}, {gpu}, true);

    // Read back by another JSON reader.
    const QJsonObject kept = ReadJson(file);
    ASSERT_EQ(kept.value("devices").toArray().size(), 1);
    EXPECT_EQ(kept.value("devices").toArray()[0].toObject().value("name").toString(), "Radeon \"RX\" 6800");
    EXPECT_EQ(kept.value("fingerprint").toArray().size(), 2);

    ASSERT_TRUE(cache.load({"a", "b"}, &devices, &loader));
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_TRUE(loader);
    EXPECT_EQ(devices[0].adapter.description, gpu.adapter.description);
    EXPECT_EQ(devices[0].adapter.vendorId, gpu.adapter.vendorId);
    EXPECT_EQ(devices[0].deviceId, gpu.deviceId);
    EXPECT_TRUE(devices[0].adapter.hardware);
    EXPECT_EQ(devices[0].adapter.featureLevel, gpu.adapter.featureLevel);
    EXPECT_EQ(devices[0].adapter.dedicatedMemory, gpu.adapter.dedicatedMemory);
    EXPECT_EQ(devices[0].adapter.sharedMemory, gpu.adapter.sharedMemory);

    // A shorter, an equally long and a longer list: the fingerprint has to match as a whole, and a
    // common beginning is not enough.
    for (const std::vector<std::string>& other :
         {std::vector<std::string>{"a"}, std::vector<std::string>{"a", "c"},
          std::vector<std::string>{"a", "b", "c"}})
        EXPECT_FALSE(cache.load(other, &devices, &loader)) << other.size();

    // The last two texts carry the right fingerprint, so they have to be refused for what follows
    // it: the rest is absent, or a device name is a number.
    for (const char* broken :
         {"{", "[]", "{\"fingerprint\": [\"a\", \"b\"]}",
          "{\"fingerprint\": [\"a\", \"b\"], \"loader\": true, \"devices\": [{\"name\": 1}]}"}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << broken;
        EXPECT_FALSE(cache.load({"a", "b"}, &devices, &loader)) << broken;
    }
}

TEST(VulkanDeviceCache, TheAdapterListIsListedAgainWhenADriverChanges) {
    if (!VulkanAdapterSource::available()) GTEST_SKIP() << "no Vulkan driver (mesa-vulkan-drivers)";
    hwtest::TempFolder folder;
    ScopedEnv dataHome("XDG_DATA_HOME", folder.path + "/share");
    const std::string drm = folder.path + "/drm";
    const std::string file = folder.path + "/vulkan-devices.json";
    // Each call builds a new source, so a list can pass from one call to the next only through the
    // file.
    auto listed = [&] { return Names(VulkanAdapterSource(drm, file).adapters()); };

    const std::vector<std::string> first = listed();
    // Expects llvmpipe, Mesa's software renderer, as the sole device, so a machine where the
    // loader also finds a real GPU fails here.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NE(first[0].find("llvmpipe"), std::string::npos);
    QJsonObject kept = ReadJson(file);
    ASSERT_EQ(kept.value("devices").toArray().size(), 1);
    EXPECT_EQ(kept.value("devices").toArray()[0].toObject().value("name").toString().toStdString(), first[0]);

    // A kept list that differs from the machine shows which one a new source gives.
    QJsonObject gpu = kept.value("devices").toArray()[0].toObject();
    // Only the device is edited and the fingerprint stays as stored, so the file still counts as
    // valid. The size is written as a double, the number type of JSON in Qt: 8.0 * 2^30 =
    // 8589934592.
    gpu["name"] = "Kept GPU";
    gpu["hardware"] = true;
    gpu["featureLevel"] = 0xc000;
    gpu["dedicated"] = 8.0 * (1ull << 30);
    kept["devices"] = QJsonArray{gpu};
    WriteJson(file, kept);
    EXPECT_EQ(listed(), std::vector<std::string>{"Kept GPU"});

    // The hardware-change check sees the kept adapter, then the listed one after a driver came.
    auto store = CJsonConfigurations::Create();
    store->Load(folder.path + "/config.json");
    // Queries and environment are new on each call; the configuration store and the kept list are
    // shared, so a comparison with the previous check has to rest on those.
    auto check = [&] {
        AdapterQueries queries(std::make_shared<VulkanAdapterSource>(drm, file));
        InferenceEnvironment environment;
        environment.onnxGpuSupported = true;
        DeviceListing(store, queries).listD3D12Devices(environment);
        return environment;
    };
    InferenceEnvironment environment = check();
    // The kept GPU comes second; the entry before it is there without any GPU too, as the count of
    // 1 further down shows.
    ASSERT_EQ(environment.hardwareDevices.size(), 2u);
    EXPECT_EQ(environment.hardwareDevices[1].name, "Kept GPU");
    // A second check with nothing altered in between must report no change.
    EXPECT_FALSE(check().hardwareChanged);

    // A driver manifest appears (its library is missing, so the loader skips it): listed again.
    hwtest::TempFolder unused;
    folder.file("share/vulkan/icd.d/absent_icd.json",
                "{\"file_format_version\": \"1.0.0\", \"ICD\": {\"library_path\": \"" + unused.path +
                    "/libvulkan_absent.so\", \"api_version\": \"1.3.0\"}}");
    environment = check();
    EXPECT_TRUE(environment.hardwareChanged);
    // The llvmpipe adapter found by the new listing adds no entry of its own, so only the first
    // one is left.
    EXPECT_EQ(environment.hardwareDevices.size(), 1u);
    EXPECT_EQ(listed(), first);
    // The new listing has also replaced the edited file, so the name Kept GPU is gone from disk.
    EXPECT_EQ(ReadJson(file).value("devices").toArray()[0].toObject().value("name").toString().toStdString(),
              first[0]);

    // An unreadable kept list is listed again and replaced.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "{";
    EXPECT_EQ(listed(), first);
    // The driver folder did not change this time, so it is the broken file alone that leads to the
    // new listing and its rewrite.
    EXPECT_EQ(ReadJson(file).value("devices").toArray().size(), 1);
}
