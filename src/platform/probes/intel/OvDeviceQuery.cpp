/*
 * Forwards each device query to one ov::Core, built from the plug-in list when the object is
 * created. Nothing is caught here, so exceptions from the core reach the caller, as
 * DeviceQuery::Property allows.
 */
#include "src/platform/probes/intel/OvDeviceQuery.h"

OvDeviceQuery::OvDeviceQuery(const std::string& pluginsXml) : m_core(pluginsXml) {}

std::unique_ptr<DeviceQuery> OvDeviceQuery::Create(const std::string& pluginsXml) {
    return std::make_unique<OvDeviceQuery>(pluginsXml);
}

std::vector<std::string> OvDeviceQuery::Devices() {
    return m_core.get_available_devices();
}

std::vector<std::string> OvDeviceQuery::SupportedProperties(const std::string& device) {
    return m_core.get_property(device, "SUPPORTED_PROPERTIES").as_list();
}

std::string OvDeviceQuery::Property(const std::string& device, const std::string& name) {
    return m_core.get_property(device, name).as_string();
}
