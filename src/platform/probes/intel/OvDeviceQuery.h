#pragma once
// Device queries answered by the inference runtime layer's ov::Core.

#include <memory>
#include <string>

#include "src/foundation/openvino/Core.h"
#include "src/platform/probes/intel/DeviceQuery.h"

class OvDeviceQuery : public DeviceQuery {
public:
    // The core reads the plug-in list at pluginsXml (empty: the runtime's own devices).
    explicit OvDeviceQuery(const std::string& pluginsXml);
    static std::unique_ptr<DeviceQuery> Create(const std::string& pluginsXml);

    std::vector<std::string> Devices() override;
    std::vector<std::string> SupportedProperties(const std::string& device) override;
    std::string Property(const std::string& device, const std::string& name) override;

private:
    ov::Core m_core;
};
