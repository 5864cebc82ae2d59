#pragma once
// What the OpenVINO probe asks of the runtime: its devices and their properties as text.

#include <string>
#include <vector>

class DeviceQuery {
public:
    virtual ~DeviceQuery() = default;
    virtual std::vector<std::string> Devices() = 0;
    // The names of the device's properties, "SUPPORTED_PROPERTIES" possibly among them.
    virtual std::vector<std::string> SupportedProperties(const std::string& device) = 0;
    // Throws (any std::exception) when the property cannot be read.
    virtual std::string Property(const std::string& device, const std::string& name) = 0;
};
