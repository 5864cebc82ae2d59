/*
 * Answers the model manager's questions about its surroundings from two sources. Settings are read
 * from the store on each call, with fixed defaults when there is no store. Hardware facts, the
 * common model folder and the proxy function are handed in through setters and shared under one
 * mutex, so getters return copies. Until a setter has run, its getters give the initial values.
 */
#include "modelmanager/ConfigModelApplication.h"

#include "utils/Configurations.h"
#include "utils/DirectroyOperations.h"

ConfigModelApplication::ConfigModelApplication(std::shared_ptr<CConfigurations> store, std::string programFolder)
    : store(std::move(store)), programFolder(std::move(programFolder)) {
    // `this->` is needed: the plain name means the parameter, whose content has already been moved
    // into the member.
    if (this->programFolder.empty()) this->programFolder = diropt::CurrentPath();
}

std::string ConfigModelApplication::ProgramFolder() {
    return programFolder;
}

std::string ConfigModelApplication::ModelPath() {
    return store ? store->GetString("MODEL_PATH", "") : std::string();
}

std::vector<std::string> ConfigModelApplication::ModelsBaseUrls() {
    std::vector<std::string> urls;
    if (store) store->GetStringList("MODELS_BASE_URLS", urls);
    return urls;
}

bool ConfigModelApplication::ShowV2Model() {
    return store ? store->GetBool("showV2Model", true) : true;
}

bool ConfigModelApplication::UseLocalModelOnly() {
    return store ? store->GetBool("UseLocalModelOnly", true) : true;
}

void ConfigModelApplication::ApplyNetworkProxy() {
    // The function is copied under the lock and called after it is released, so it may use this
    // object's locking methods without deadlock. Without a function nothing happens.
    std::function<void()> apply;
    {
        std::lock_guard<std::mutex> lock(mutex);
        apply = proxy;
    }
    if (apply) apply();
}

std::string ConfigModelApplication::CommonModelFolder() {
    std::lock_guard<std::mutex> lock(mutex);
    return commonFolder;
}

// The setting counts MiB and the result bytes: 4096 becomes 4096 << 20 = 4294967296. That no
// longer fits 32 bits, hence the cast before the shift. Zero and negative settings count as 4096.
uint64_t ConfigModelApplication::ModelCacheBudget() {
    const int32_t mib = store ? store->GetInt("MODEL_CACHE_BUDGET", 4096) : 4096;
    return static_cast<uint64_t>(mib > 0 ? mib : 4096) << 20;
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

void ConfigModelApplication::SetHardwareFacts(HardwareFacts value) {
    std::lock_guard<std::mutex> lock(mutex);
    facts = std::move(value);
}

void ConfigModelApplication::SetCommonModelFolder(std::string folder) {
    std::lock_guard<std::mutex> lock(mutex);
    commonFolder = std::move(folder);
}

void ConfigModelApplication::SetProxyFunction(std::function<void()> apply) {
    std::lock_guard<std::mutex> lock(mutex);
    proxy = std::move(apply);
}
