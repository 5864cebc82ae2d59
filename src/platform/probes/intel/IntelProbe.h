#pragma once
// The OpenVINO device probe: lists the runtime's devices as device lines (or a table) after
// registering the device plug-ins through a plug-in list of its own, NPU only on Intel processors.

#include <functional>
#include <memory>
#include <string>

#include "src/platform/probes/intel/DeviceQuery.h"

using DeviceQueryFactory = std::function<std::unique_ptr<DeviceQuery>(const std::string& pluginsXml)>;

// The program's main: exit code 0 when a device was listed, -1 otherwise.
int IntelProbeMain(int argc);

// Fills output with the device lines (or the table) and returns whether a device was found; any
// failure returns false and leaves output empty. The plug-in list lives in a private folder under
// the temporary directory that is removed before returning, whatever happened.
bool ListOpenVinoDevices(bool table, std::string& output, const std::string& cpuVendor,
                         const DeviceQueryFactory& makeQuery);

// Writes the five-line plug-in list into folder ("openvino_plugins.xml", or a free name
// "openvino_plugins_xxxxxx.xml" when that is taken) without ever replacing an existing file.
// Returns the path, or an empty string when the file cannot be written.
std::string WritePluginsXml(const std::string& folder, bool cpu, bool gpu, bool npu);

// The CPUID vendor string ("GenuineIntel", "AuthenticAMD").
std::string CpuVendor();
