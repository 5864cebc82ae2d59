#pragma once
// The application's values as the update-check tests set them; installed while it lives.

#include <memory>
#include <string>
#include <vector>

#include "src/base/update/IUpdateApplication.h"

namespace updatetest {

class FakeUpdateApplication : public IUpdateApplication {
public:
    std::vector<std::string> GetUpdateLogUrls() override { return urls; }
    int GetUpdateServerIndex() override { return index; }
    std::string GetLanguage() override { return language; }
    std::string GetDataFolder() override { return dataFolder; }

    std::vector<std::string> urls;
    int index = 0;
    std::string language = "en";
    std::string dataFolder;
};

// Installs a fake for one test and takes it away again.
class ScopedUpdateApplication {
public:
    ScopedUpdateApplication() : app(std::make_shared<FakeUpdateApplication>()) {
        IUpdateApplication::Install(app);
    }
    ~ScopedUpdateApplication() { IUpdateApplication::Install(nullptr); }
    FakeUpdateApplication* operator->() const { return app.get(); }

private:
    std::shared_ptr<FakeUpdateApplication> app;
};

}  // namespace updatetest
