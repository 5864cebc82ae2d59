#pragma once
// The update engine's view of the application: the update-check servers and the index of the one
// the next check asks, the "lang" setting and the data folder, read from the running CNuvrelApp.

#include "src/base/update/IUpdateApplication.h"

class AppUpdateApplication : public IUpdateApplication {
public:
    std::vector<std::string> GetUpdateLogUrls() override;
    int GetUpdateServerIndex() override;
    std::string GetLanguage() override;
    std::string GetDataFolder() override;
};
