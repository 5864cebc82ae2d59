#pragma once
// One display adapter of the hardware information: its driver and memory.

#include <vector>

#include <QMetaType>
#include <QString>

struct GPUDeviceInfo {
    QString name;
    QString provider;
    QString driverVersion;
    QString driverDate;  // yyyy-MM-dd when the driver gave a month-day-year date
    quint64 dedicatedMemory = 0;
    quint64 sharedMemory = 0;
};
Q_DECLARE_METATYPE(GPUDeviceInfo)
Q_DECLARE_METATYPE(std::vector<GPUDeviceInfo>)
