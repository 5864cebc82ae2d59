/*
 * Answers the questions of model management from two sources. Settings are read from the store on
 * each call, so a changed value shows up in the next answer. Hardware facts, the common folder and
 * the proxy function come from the setters and are guarded by one mutex, with getters returning
 * copies. The program folder is fixed at construction and needs no lock.
 */
#include "src/inference/modelmanager/ConfigModelApplication.h"

#include "src/foundation/utils/Configurations.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/SettingsAccess.h"
#include "src/foundation/utils/SettingsSchema.h"

ConfigModelApplication::ConfigModelApplication(std::shared_ptr<CConfigurations> store, std::string programFolder)
    : store(std::move(store)), programFolder(std::move(programFolder)) {
    // The parameter hides the member and has already been moved from, so the member must be named
    // through this.
    if (this->programFolder.empty()) this->programFolder = diropt::CurrentPath();
}

std::string ConfigModelApplication::ProgramFolder() {
    return programFolder;
}

std::string ConfigModelApplication::ModelPath() {
    return SettingsAccess::GetString(store.get(), SettingsSchema::ModelPath());
}

// Not cached, which lets the bulk download poll it until addresses appear.
std::vector<std::string> ConfigModelApplication::ModelsBaseUrls() {
    return SettingsAccess::GetStrings(store.get(), SettingsSchema::ModelsBaseUrls());
}

bool ConfigModelApplication::ShowV2Model() {
    return SettingsAccess::GetBool(store.get(), SettingsSchema::ShowV2Model());
}

bool ConfigModelApplication::UseLocalModelOnly() {
    return SettingsAccess::GetBool(store.get(), SettingsSchema::UseLocalModelOnly());
}

// Does nothing until a function has been set.
void ConfigModelApplication::ApplyNetworkProxy() {
    std::function<void()> apply;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Copied under the lock and called outside it, so the function may use this object's
        // getters and setters without blocking on the same mutex.
        apply = proxy;
    }
    if (apply) apply();
}

std::string ConfigModelApplication::CommonModelFolder() {
    std::lock_guard<std::mutex> lock(mutex);
    return commonFolder;
}

uint64_t ConfigModelApplication::ModelCacheBudget() {
    // The declaration keeps it positive.
    const int32_t mib = SettingsAccess::GetInt(store.get(), SettingsSchema::ModelCacheBudget());
    // Converts MiB to bytes. The widening has to come first: 4096 MiB is 4294967296 bytes, one
    // more than 32 bits can hold.
    return static_cast<uint64_t>(mib) << 20;
}

std::string ConfigModelApplication::HardwareName() {
    std::lock_guard<std::mutex> lock(mutex);
    return facts.hardwareName;
}

bool ConfigModelApplication::TensorRtUsable() {
    std::lock_guard<std::mutex> lock(mutex);
    return facts.tensorRtUsable;
}

bool ConfigModelApplication::OpenVinoCpuUsable() {
    std::lock_guard<std::mutex> lock(mutex);
    return facts.openVinoCpu;
}

bool ConfigModelApplication::OpenVinoGpuUsable() {
    std::lock_guard<std::mutex> lock(mutex);
    return facts.openVinoGpu;
}

bool ConfigModelApplication::OpenVinoNpuUsable() {
    std::lock_guard<std::mutex> lock(mutex);
    return facts.openVinoNpu;
}

std::vector<TensorRtDevice> ConfigModelApplication::TensorRtDevices() {
    std::lock_guard<std::mutex> lock(mutex);
    return facts.tensorRtDevices;
}

// Replaces the whole record, so a field left out goes back to its default. Before the first call
// no back end counts as usable, and platform matching returns 0.
void ConfigModelApplication::SetHardwareFacts(HardwareFacts value) {
    std::lock_guard<std::mutex> lock(mutex);
    facts = std::move(value);
}

void ConfigModelApplication::SetCommonModelFolder(std::string folder) {
    std::lock_guard<std::mutex> lock(mutex);
    commonFolder = std::move(folder);
}

// A call to ApplyNetworkProxy that has already taken its copy still runs the earlier function.
void ConfigModelApplication::SetProxyFunction(std::function<void()> apply) {
    std::lock_guard<std::mutex> lock(mutex);
    proxy = std::move(apply);
}
