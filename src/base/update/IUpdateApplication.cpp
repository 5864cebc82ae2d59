/*
 * Keeps one process-wide shared pointer to the application behind a mutex, and fills an empty slot
 * on reading with an object that answers with empty values and index 0.
 */
#include "src/base/update/IUpdateApplication.h"

#include <mutex>

namespace {

// Until the application installs its values: nothing to check against and nowhere to keep news.
class NoUpdateApplication : public IUpdateApplication {
public:
    std::vector<std::string> GetUpdateLogUrls() override { return {}; }
    int GetUpdateServerIndex() override { return 0; }
    std::string GetLanguage() override { return {}; }
    std::string GetDataFolder() override { return {}; }
};

std::mutex& InstalledMutex() {
    static std::mutex mutex;
    return mutex;
}
// The slot has no locking of its own: hold InstalledMutex() for as long as the returned reference
// is used.
std::shared_ptr<IUpdateApplication>& Installed() {
    static std::shared_ptr<IUpdateApplication> application;
    return application;
}

}  // namespace

IUpdateApplication::~IUpdateApplication() = default;

std::shared_ptr<IUpdateApplication> IUpdateApplication::Current() {
    std::lock_guard<std::mutex> lock(InstalledMutex());
    if (!Installed()) Installed() = std::make_shared<NoUpdateApplication>();
    // The copy is made under the lock and shares ownership, so a caller's object outlives a later
    // Install.
    return Installed();
}

void IUpdateApplication::Install(std::shared_ptr<IUpdateApplication> application) {
    std::lock_guard<std::mutex> lock(InstalledMutex());
    Installed() = std::move(application);
}
