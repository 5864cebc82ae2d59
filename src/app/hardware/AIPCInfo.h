#pragma once
// An NPU of the hardware information. Nothing on this platform reports one, so the record always
// arrives empty with present false.

#include <QMetaType>
#include <QString>

struct AIPCInfo {
    QString name;
    QString vendor;
    QString driverVersion;
    QString precision;
    quint64 memorySize = 0;
    quint64 execUnits = 0;
    QString version;
    bool present = false;
};
Q_DECLARE_METATYPE(AIPCInfo)
