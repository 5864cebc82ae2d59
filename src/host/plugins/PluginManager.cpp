/*
 * Loads plug-in libraries, built-in ones or files from a folder, and keeps the plug-ins they
 * register. InitPluginLibrary passes the process-wide host table to a library's init function,
 * which calls back through it into PluginRegister; that static function finds its manager from the
 * host pointer. Libraries call host services by name the same way, through InvokeService.
 * LoadPluginDirectory checks each file with RefusalReason before loading it. Only the host table
 * has a lock; the maps of plug-ins, libraries and services have none, so filling them must not
 * overlap with other use.
 */
#include "src/host/plugins/PluginManager.h"

#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <mutex>
#include <utility>

#include "src/host/plugins/Plugin.h"
#include "src/host/plugins/PluginLibrary.h"
#include "src/model/pluginitems/PluginLoadingProgress.h"
#include "src/host/plugins/PluginManagerException.h"
#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/DynamicLoading.h"
#include "src/foundation/utils/EventManagerSender.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

constexpr const char* kSource = "PluginManager";
constexpr const char* kBanner = "========================Loading Plug-in=====================";

bool EndsWithSharedLibrarySuffix(const std::string& path) {
    const std::string lower = ToLower(path);
    // "libA.SO" passes and "libA.so.1" does not. The length test keeps size() - 3 from wrapping
    // round on shorter paths.
    return lower.size() >= 3 && lower.compare(lower.size() - 3, 3, ".so") == 0;
}

bool WritableByOthers(const std::string& path) {
    struct stat status {};
    // A file whose state cannot be read counts as writable, so RefusalReason turns it down.
    if (::stat(path.c_str(), &status) != 0) return true;
    return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// `path` is `root` or lies below it (both canonical).
bool IsUnder(const std::string& path, const std::string& root) {
    if (path == root) return true;
    // The closing slash keeps "/opt/plugins2/a.so" from passing as below "/opt/plugins". The root
    // "/" already ends in one and would become "//", which matches no canonical path.
    const std::string prefix = root == "/" ? root : root + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

// The process's host table. Plug-ins and the host channels keep its address for the rest of the
// process, and a manager may be destroyed after static objects at exit: it is never freed.
struct HostTable {
    std::mutex mutex;
    // Stays true once a manager has filled the record, even while host is null between two
    // managers.
    bool made = false;
    PluginHostInterface record;
};

HostTable& TheHostTable() {
    static HostTable* table = new HostTable;
    return *table;
}

}  // namespace

PluginManager::PluginManager(const Version& hostVersion) : version(hostVersion) {}

// The table outlives its manager: it must not keep naming it, or the next manager's libraries would
// register into freed memory.
PluginManager::~PluginManager() {
    HostTable& table = TheHostTable();
    {
        std::lock_guard<std::mutex> guard(table.mutex);
        // Another manager may own the table; its entry must stay. This runs before the members are
        // destroyed, so a library released with them already finds host null in the table.
        if (table.record.host == this) table.record.host = nullptr;
    }
    ForgetHostCallbacks(this);
}

const PluginHostInterface* PluginManager::GetHostInterface(PluginManager* manager) {
    HostTable& table = TheHostTable();
    std::lock_guard<std::mutex> guard(table.mutex);
    // The first manager keeps the table until it is destroyed; a second one alive beside it gets
    // the same record, still naming the first.
    if (manager != nullptr && table.record.host == nullptr) {
        // Made on the first call, or handed over once the manager it named is destroyed.
        table.record.host = manager;
        table.record.major = manager->version.major;
        table.record.minor = manager->version.minor;
        table.record.RegisterPlugin = &PluginManager::PluginRegister;
        table.record.InvokeService = &PluginManager::InvokeService;
        table.made = true;
    }
    // Null only while no manager has ever been passed in. After the owner is gone the address is
    // still returned, with host null until the next manager takes over.
    return table.made ? &table.record : nullptr;
}

void PluginManager::AddInvokeService(const std::string& name, const Service& service) {
    // Checked before anything changes, so the service registered first stays in place when this
    // throws.
    if (services.count(name) != 0) {
        throw PluginManagerException(
            FormatString("cannot add calling services with the same name (%s)", name.c_str()),
            "PluginManager::AddInvokeService", kSource, __LINE__);
    }
    services.emplace(name, service);
}

int32_t PluginManager::InvokeService(const char* name, void* param, void* host) {
    // The function is static to fit the table's plain function pointer; the manager arrives as the
    // host argument, which must be the host value from the table.
    auto* manager = static_cast<PluginManager*>(host);
    if (manager != nullptr && name != nullptr) {
        auto found = manager->services.find(name);
        // An entry with an empty function is treated like an unknown name: a warning and -1.
        if (found != manager->services.end() && found->second) {
            // A plug-in's call must never receive an exception from the host.
            try {
                return found->second(param);
            } catch (const std::exception& e) {
                LOG_WARN("invoke service %s threw: %s", name, e.what());
                return -1;
            } catch (...) {
                LOG_WARN("invoke service %s threw", name);
                return -1;
            }
        }
    }
    LOG_WARN("invalid invoke service - %s", name ? name : "(null)");
    return -1;
}

int32_t PluginManager::PluginRegister(const char* type, const char* name, const PluginRegistration* info,
                                      void* host) {
    // Missing arguments throw, while a bad version or a repeated name below only logs and returns
    // -1, so the library's init function can go on with its other plug-ins.
    if (type == nullptr || name == nullptr || info == nullptr || host == nullptr) {
        throw PluginManagerException(
            FormatString("plug-in registration exception type(%p) name(%p) params(%p) platform(%p)",
                         static_cast<const void*>(type), static_cast<const void*>(name),
                         static_cast<const void*>(info), host),
            "PluginManager::PluginRegister", kSource, __LINE__);
    }
    if (*type == '\0' || *name == '\0') {
        throw PluginManagerException("the plug-in type or name is empty", "PluginManager::PluginRegister",
                                     kSource, __LINE__);
    }
    // 0.0 is no version; a negative part is none either.
    if ((info->major < 1 && info->minor < 1) || info->major < 0 || info->minor < 0) {
        // Reached for 0.0, -1.2 or 1.-3. Versions 0.1 and 1.0 pass: one part of at least 1 is
        // enough when the other is not negative.
        LOG_ERROR("%s-%s invalid version %d.%d", type, name, info->major, info->minor);
        return -1;
    }
    auto* manager = static_cast<PluginManager*>(host);
    // Plugin copies the registration's texts, so the caller's record need not outlive this call.
    auto plugin = std::make_shared<Plugin>(*info);
    auto& byName = manager->plugins[type];
    // Names need to be unique only within their type. The first registration stays and the new
    // object is dropped.
    if (byName.count(name) != 0) {
        LOG_WARN("%s-%s is a registered plug-in", type, name);
        return -1;
    }
    // Entered before the hook runs, so OnPluginRegistered can already find the plug-in through
    // FindPlugin.
    byName.emplace(name, plugin);
    manager->OnPluginRegistered(type, name, plugin);
    LOG_INFO("plug-in load %s - %s (%d.%d)", type, name, info->major, info->minor);
    return 0;
}

void PluginManager::InitPluginLibrary(const std::string& name, PluginInitFunction init,
                                      std::shared_ptr<DynamicLoading> loader) {
    if (init == nullptr) {
        // Only a library loaded from a file has a loader, and with it a name to put in the
        // message.
        if (loader) {
            throw PluginManagerException(
                FormatString("no initialization function found in %s", loader->Name().c_str()),
                "PluginManager::InitPluginLibrary", kSource, __LINE__);
        }
        throw PluginManagerException("no initialization function found", "PluginManager::InitPluginLibrary",
                                     kSource, __LINE__);
    }
    // Must return before the lock below is taken: it locks the same mutex, which is not recursive.
    const PluginHostInterface* host = GetHostInterface(this);
    bool named = false;
    {
        HostTable& table = TheHostTable();
        std::lock_guard<std::mutex> guard(table.mutex);
        named = table.record.host == this;
    }
    if (!named) {
        LOG_WARN("plug-in library %s registers with the manager that owns the host table, not this one",
                 name.c_str());
    }
    // Set before init runs, so the registrations made during that call find the current library in
    // place. The record also takes over the loader, which keeps the file loaded while its code is
    // called.
    currentLibrary = std::make_shared<PluginLibrary>(std::move(loader), name);
    // What init returns is the library's release function; null is allowed, since PluginLibrary
    // tests it before calling.
    currentLibrary->release = reinterpret_cast<PluginReleaseFunction>(init(host));
    // Reached only when init did not throw. A second library of the same name replaces the first
    // record, whose release runs once nobody else holds it.
    libraries[name] = currentLibrary;
}

void PluginManager::LoadPluginLibrary(const std::string& path) {
    auto loader = std::make_shared<DynamicLoading>();
    loader->Load(path);
    auto init = reinterpret_cast<PluginInitFunction>(loader->GetFunction("initPlugin"));
    // The path serves as the library's name, so FindLibrary needs the same spelling. A null init
    // is turned into an exception there.
    InitPluginLibrary(path, init, loader);
}

std::string PluginManager::RefusalReason(const std::string& root, const std::string& path) {
    std::error_code error;
    // Resolves symbolic links, so the checks below look at the real file; a link inside the folder
    // that points elsewhere is refused. The root must be canonical too, as LoadPluginDirectory
    // makes it.
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error) return FormatString("cannot resolve %s: %s", path.c_str(), error.message().c_str());
    if (!IsUnder(target.string(), root)) {
        return FormatString("%s leads out of %s", path.c_str(), root.c_str());
    }
    if (!std::filesystem::is_regular_file(target, error))
        return FormatString("%s is not a file", path.c_str());
    if (WritableByOthers(target.string())) {
        return FormatString("%s is writable by group or others", path.c_str());
    }
    // Every folder from the file up to the root is checked, the root included. For root "/opt/p"
    // and file "/opt/p/a/x.so" these are "/opt/p/a" and "/opt/p".
    for (std::filesystem::path folder = target.parent_path();; folder = folder.parent_path()) {
        if (WritableByOthers(folder.string())) {
            return FormatString("%s lies in %s, which is writable by group or others", path.c_str(),
                                folder.string().c_str());
        }
        // The second test ends the loop at "/", which is its own parent.
        if (folder.string() == root || folder == folder.parent_path()) break;
    }
    // An empty text means no objection; LoadPluginDirectory loads the file only then.
    return {};
}

bool PluginManager::LoadPluginDirectory(const std::string& folder) {
    std::unique_ptr<PluginLoadingProgress> progress;
    if (progressCallback) {
        progress = std::make_unique<PluginLoadingProgress>(progressCallback, progressUserValue);
        progress->SetStatus(ProgressBase::PROGRESSING);
    }
    std::string root;
    try {
        // Throws when the folder does not exist. That is logged and counts as nothing to load, not
        // as a failure.
        root = std::filesystem::canonical(diropt::AbsolutePath(folder)).string();
    } catch (const std::exception& e) {
        LOG_WARN("plug-in folder %s cannot be read: %s", folder.c_str(), e.what());
        return true;
    }
    int32_t index = 0;
    auto onFile = [&](const std::string& path) {
        if (!EndsWithSharedLibrarySuffix(path)) return true;
        // Counts the shared libraries met, refused ones included; other files do not move the
        // number.
        ++index;
        if (progress) {
            progress->SetProgress(index, -1);
            progress->SetLibrary(path);
        }
        // Made anew for each file and filled by a refusal or an exception, so one bad library does
        // not keep the next from being tried.
        std::string failure;
        try {
            failure = RefusalReason(root, path);
            if (failure.empty()) LoadPluginLibrary(path);
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown exception";
        }
        if (!failure.empty()) {
            if (progress) {
                // With a receiver the reason travels in the report; the log gets it only when
                // nobody listens.
                progress->SetMessage(failure);
            } else {
                LOG_WARN("plug-in library %s not loaded: %s", path.c_str(), failure.c_str());
            }
        }
        // Outside the inner try, so an exception from the receiver is not recorded as a failure of
        // the library.
        if (progress) progress->Notify();
        return true;
    };
    try {
        diropt::TraverseDirectory(root, nullptr, onFile, true, true);
    } catch (const std::exception& e) {
        LOG_WARN("plug-in folder %s: walk ended early: %s", root.c_str(), e.what());
    }
    return true;
}

void PluginManager::SetProgressCallback(ProgressCallback callback, void* userValue) {
    // A null callback turns the reports off, since BeginLoading, EndLoading and
    // LoadPluginDirectory test it first. Both senders are made anew even then.
    progressCallback = std::move(callback);
    progressUserValue = userValue;
    senders[0] = std::make_shared<EventManagerSender>();
    senders[1] = std::make_shared<EventManagerSender>();
}

void PluginManager::BeginLoading() {
    LOG_INFO("%s", kBanner);
    if (progressCallback) {
        // Each report uses a short-lived record on the stack, so a receiver must not keep its
        // address after the call.
        PluginLoadingProgress progress(progressCallback, progressUserValue);
        progress.SetStatus(ProgressBase::START);
        progress.Notify();
    }
}

void PluginManager::EndLoading() {
    if (progressCallback) {
        PluginLoadingProgress progress(progressCallback, progressUserValue);
        progress.SetStatus(ProgressBase::DONE);
        progress.Notify();
    }
    LOG_INFO("%s", kBanner);
}

std::shared_ptr<Plugin> PluginManager::FindPlugin(const std::string& type, const std::string& name) const {
    // Uses find, not operator[], which would add an empty map for each unknown type and could not
    // be called in a const method.
    auto byType = plugins.find(type);
    if (byType == plugins.end()) return nullptr;
    auto found = byType->second.find(name);
    return found == byType->second.end() ? nullptr : found->second;
}

std::shared_ptr<PluginLibrary> PluginManager::FindLibrary(const std::string& name) const {
    auto found = libraries.find(name);
    // The caller shares the record, so the library's release and unloading wait until that pointer
    // is dropped as well.
    return found == libraries.end() ? nullptr : found->second;
}
