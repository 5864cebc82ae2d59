#pragma once
// The program's update as the title bar offers it: the check and the newest version found.
#include <QString>

class IAppUpdates {
public:
    virtual ~IAppUpdates() = default;
    virtual void checkUpdate() = 0;
    virtual QString getNewestVersion() const = 0;
};
