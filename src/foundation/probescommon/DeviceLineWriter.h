#pragma once
// The machine-readable device lines the application parses: fields "Key:value" joined by TAB,
// each line ended by CR LF whatever the platform, as the readers were written against.

#include <string>

#include "src/foundation/probescommon/CudaDeviceRecord.h"
#include "src/foundation/probescommon/OpenVinoDeviceRecord.h"

class DeviceLineWriter {
public:
    static constexpr const char* kLineEnd = "\r\n";

    // Nine fields, no TAB after the last.
    static std::string OpenVinoDeviceLine(const OpenVinoDeviceRecord& record);
    // Five fields, each followed by a TAB.
    static std::string CudaDeviceLine(const CudaDeviceRecord& record, int driverVersion);
    // Writes the text to standard output unchanged and flushes it.
    static void Write(const std::string& text);
};
