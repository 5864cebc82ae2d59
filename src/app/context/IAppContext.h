#pragma once
// What the settings objects (interface/) ask of the application: its data folder, its settings
// store, its graphics adapter queries and the reset of the applied network proxy. The application
// object installs itself for its life; without one the settings objects use their defaults.

#include <memory>

#include <QString>

class AdapterQueries;
class CConfigurations;

class IAppContext {
public:
    virtual ~IAppContext();

    // The data folder the application runs on (may be empty before start-up sets it).
    virtual QString dataFolder() const = 0;
    // The settings store over config.json; null before the data object is made.
    virtual std::shared_ptr<CConfigurations> configurations() = 0;
    virtual AdapterQueries& adapterQueries() = 0;
    // Makes the next proxy application read the proxy settings again.
    virtual void resetNetworkProxy() = 0;

    // The installed context, or null. Safe from any thread.
    static IAppContext* current();
    // Installs `context` (null removes it); the owner removes itself before it goes.
    static void install(IAppContext* context);
    // The data folder without an application: PIXELMEND_DATA_DIR when set, else the user's XDG
    // data folder plus "/Nuvrel/Pixelmend".
    static QString defaultDataFolder();
};
