/*
 * Holds the one application object that model management asks, with a mutex guarding both reading
 * and replacing it.
 */
#include "src/inference/modelmanager/IModelApplication.h"

#include <mutex>

#include "src/inference/modelmanager/ConfigModelApplication.h"

namespace {
std::mutex& InstalledMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<IModelApplication>& Installed() {
    static std::shared_ptr<IModelApplication> application;
    return application;
}
}  // namespace

IModelApplication::~IModelApplication() = default;

std::shared_ptr<IModelApplication> IModelApplication::Current() {
    std::lock_guard<std::mutex> lock(InstalledMutex());
    // The default is created under the lock, so its constructor must not call Current. After
    // Install(nullptr) the next call creates a new one.
    if (!Installed()) Installed() = std::make_shared<ConfigModelApplication>(nullptr);
    return Installed();
}

void IModelApplication::Install(std::shared_ptr<IModelApplication> application) {
    std::lock_guard<std::mutex> lock(InstalledMutex());
    Installed() = std::move(application);
}
