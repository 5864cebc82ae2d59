/*
 * Keeps the process-wide instance behind a mutex and creates the default on first use.
 */
#include "src/platform/desktop/DesktopServices.h"

#include <mutex>

#include "src/platform/desktop/SystemDesktopServices.h"

namespace {

std::mutex& InstanceMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hold InstanceMutex while using the returned reference.
std::shared_ptr<DesktopServices>& Installed() {
    static std::shared_ptr<DesktopServices> services;
    return services;
}

}  // namespace

DesktopServices::~DesktopServices() = default;

// The caller gets its own shared_ptr, so its instance lives on after a later Install.
std::shared_ptr<DesktopServices> DesktopServices::Current() {
    std::lock_guard<std::mutex> lock(InstanceMutex());
    if (!Installed()) Installed() = std::make_shared<SystemDesktopServices>();
    return Installed();
}

void DesktopServices::Install(std::shared_ptr<DesktopServices> services) {
    std::lock_guard<std::mutex> lock(InstanceMutex());
    Installed() = std::move(services);
}
