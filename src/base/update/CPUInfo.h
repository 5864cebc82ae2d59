#pragma once
// A CPU as a hardware probe reports it.

#include <cstdint>

#include <QMetaType>
#include <QString>

struct CPUInfo {
    QString cpuName;
    uint64_t cpuSpeed = 0;
    uint64_t memorySize = 0;
};
Q_DECLARE_METATYPE(CPUInfo)
