#pragma once
// The inference device as the windows see it: its name and index, the device list with the names
// shown for them, the switch to another one and the graphics memory figures.
#include <QString>
#include <QStringList>

#include "src/inference/imageai/DeviceMemoryInfo.h"

class IAppDevices {
public:
    virtual ~IAppDevices() = default;
    virtual QString getHardwareName() const = 0;
    virtual int getHardwareIndex() const = 0;
    virtual QStringList getDeviceNames() const = 0;
    virtual QString getDeviceDisplayName(const QString& name) const = 0;
    // Checks the device's models and switches to it (silent: no busy dialog); false keeps the old one.
    virtual bool switchDevice(const QString& deviceName, bool silent) = 0;
    virtual DeviceMemoryInfo getGpuMemoryInfo() = 0;
};
