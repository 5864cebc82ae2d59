#pragma once
// A DesktopServices that opens nothing and records every call in order, for tests of the code
// that opens links, folders and the power-off request. The answers can be set.

#include <mutex>
#include <vector>

#include <QString>

#include "src/platform/desktop/DesktopServices.h"

class RecordingDesktopServices : public DesktopServices {
public:
    struct Call {
        QString kind;      // "openUrl", "showItems" or "requestPowerOff"
        QStringList args;  // the link, or the files
    };

    bool openUrl(const QUrl& url) override;
    bool showItems(const QStringList& files) override;
    bool requestPowerOff() override;

    std::vector<Call> calls() const;
    void clear();

    bool answer = true;

private:
    mutable std::mutex mutex;
    std::vector<Call> recorded;
};
