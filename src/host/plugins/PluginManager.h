#pragma once
// The plug-in host: initialises plug-in libraries with the process's host callback table, keeps
// every plug-in they register (by type, then name) and dispatches named host services to them.
// Not locked: libraries, plug-ins and services are added on one thread during start-up and only
// read afterwards; InvokeService may then run on any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "src/model/pluginitems/PluginRegistration.h"
#include "src/model/pluginitems/ProgressBase.h"
#include "src/foundation/utils/VersionOperations.h"

class DynamicLoading;
class EventManagerSender;
class Plugin;
class PluginLibrary;

class PluginManager {
public:
    using Service = std::function<int32_t(void* param)>;

    explicit PluginManager(const Version& hostVersion);
    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;
    virtual ~PluginManager();

    // Initialises the libraries built into the program.
    virtual void InitStaticPlugin() = 0;
    // Called for every accepted registration, on the registering thread.
    virtual void OnPluginRegistered(const char* type, const char* name, std::shared_ptr<Plugin> plugin) = 0;

    // The process's one host table, made on the first call from the manager given to it; later
    // calls return the same record whatever manager they name. While its manager lives the record
    // names it; once that manager is destroyed the record names none (its services answer -1) until
    // the next call with a manager, which the record then names. Null before any manager was given.
    static const PluginHostInterface* GetHostInterface(PluginManager* manager);
    const PluginHostInterface* GetHostInterface() { return GetHostInterface(this); }

    // Throws PluginManagerException for a name already added.
    void AddInvokeService(const std::string& name, const Service& service);

    // The host table's callbacks (`host` is the manager). InvokeService answers the service's
    // result, or -1 with a warning for an unknown name or a null host.
    static int32_t InvokeService(const char* name, void* param, void* host);
    // 0 accepted, -1 refused (invalid version, already registered). Throws PluginManagerException
    // for null or empty arguments.
    static int32_t PluginRegister(const char* type, const char* name, const PluginRegistration* info,
                                  void* host);

    // Calls init with the host table and keeps the library under `name` (replacing and releasing an
    // earlier record of that name). Throws PluginManagerException without an init function; what
    // init throws passes to the caller.
    void InitPluginLibrary(const std::string& name, PluginInitFunction init,
                           std::shared_ptr<DynamicLoading> loader);
    // Loads the library at the absolute path and initialises it through its export "initPlugin".
    // Throws DynamicLoadingExecption when it cannot be loaded or has no such export.
    void LoadPluginLibrary(const std::string& path);
    // Loads every library under the folder (names ending in ".so", any case), reporting each; a
    // library that fails or is refused does not stop the others. Refused: a file writable by group or
    // others, one in such a folder, and a link leading out of the folder. Returns true.
    bool LoadPluginDirectory(const std::string& folder);

    void SetProgressCallback(ProgressCallback callback, void* userValue);
    // Log banners and START / DONE reports around the loading.
    void BeginLoading();
    void EndLoading();

    const Version& GetVersion() const { return version; }
    // Null when nothing is registered under (type, name).
    std::shared_ptr<Plugin> FindPlugin(const std::string& type, const std::string& name) const;
    // The library record kept under the name, or null.
    std::shared_ptr<PluginLibrary> FindLibrary(const std::string& name) const;

private:
    // Why the library at `path` under `root` must not be run, or "" when it may.
    static std::string RefusalReason(const std::string& root, const std::string& path);

    std::map<std::string, std::map<std::string, std::shared_ptr<Plugin>>> plugins;
    std::shared_ptr<PluginLibrary> currentLibrary;
    std::map<std::string, std::shared_ptr<PluginLibrary>> libraries;
    ProgressCallback progressCallback;
    void* progressUserValue = nullptr;
    std::shared_ptr<EventManagerSender> senders[2];
    Version version;
    std::map<std::string, Service> services;
};
