#pragma once
// What the update engine needs of the application: the update-check server list and the index of
// the server the next check asks, the interface language and the data folder. The application
// core installs its implementation at start-up; until then the engine sees no servers, no
// language and no data folder (so no news cache is read or written). The engine never links the
// application itself.

#include <memory>
#include <string>
#include <vector>

class IUpdateApplication {
public:
    virtual ~IUpdateApplication();

    // The update-check document addresses (the core's getUpdateLogUrls), in fetch order; empty
    // until the server-address fetch stored them.
    virtual std::vector<std::string> GetUpdateLogUrls() = 0;
    // The core's mUpdateServerIndex: the entry of that list the next check asks.
    virtual int GetUpdateServerIndex() = 0;
    // The "lang" setting: the user interface language code, empty when unset.
    virtual std::string GetLanguage() = 0;
    // The application's data folder ("/" separators); empty when there is none.
    virtual std::string GetDataFolder() = 0;

    // The installed application (never null).
    static std::shared_ptr<IUpdateApplication> Current();
    // Installs the application's implementation; null restores the empty defaults.
    static void Install(std::shared_ptr<IUpdateApplication> application);
};
