#pragma once
// A graphics adapter as a hardware probe reports it.

#include <cstdint>

#include <QMetaType>
#include <QString>

struct GPUInfo {
    QString gpuName;
    uint64_t gpuMemory = 0;
    uint64_t gpuSharedMemory = 0;
};
Q_DECLARE_METATYPE(GPUInfo)
