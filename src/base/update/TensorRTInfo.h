#pragma once
// A CUDA device that can run the TensorRT engine, as the device probe reports it.

#include <cstdint>

#include <QMetaType>
#include <QString>

struct TensorRTInfo {
    QString devName;
    uint64_t driverVersion = 0;
    uint64_t cudaVersion = 11080;
    QString trtVersion = QStringLiteral("8.6.1.6");
    float computeCapability = 0.0F;
    uint64_t totalMemory = 0;  // MiB
};
Q_DECLARE_METATYPE(TensorRTInfo)
