/*
 * Holds the detection results together with the name of the device in use, which is the one member
 * behind a mutex. Reads of the name return a copy taken under the lock, and the index lookup and
 * the copy operations go through those same accessors.
 */
#include "src/app/hardware/InferenceEnvironment.h"

std::string InferenceEnvironment::hardwareName() const {
    std::lock_guard<std::mutex> lock(nameMutex);
    return name;
}

void InferenceEnvironment::setHardwareName(const std::string& value) {
    std::lock_guard<std::mutex> lock(nameMutex);
    name = value;
}

// Works on a copy of the name, so the lock is not held during the search. With duplicate names the
// first entry wins.
int InferenceEnvironment::hardwareIndex() const {
    const std::string current = hardwareName();
    for (const auto& device : hardwareDevices)
        if (device.name == current) return device.deviceIndex;
    return -1;
}

InferenceEnvironment::InferenceEnvironment(const InferenceEnvironment& other) {
    *this = other;
}

// Written by hand because a mutex cannot be copied, so a new field must be added here too. The two
// name locks are taken one after the other, never together, so crossed assignments cannot
// deadlock.
InferenceEnvironment& InferenceEnvironment::operator=(const InferenceEnvironment& other) {
    if (this == &other) return *this;
    tensorRtSupported = other.tensorRtSupported;
    onnxCpuSupported = other.onnxCpuSupported;
    onnxGpuSupported = other.onnxGpuSupported;
    openVinoCpuSupported = other.openVinoCpuSupported;
    openVinoGpuSupported = other.openVinoGpuSupported;
    openVinoNpuSupported = other.openVinoNpuSupported;
    tensorRtDevices = other.tensorRtDevices;
    hardwareDevices = other.hardwareDevices;
    hardwareChanged = other.hardwareChanged;
    deviceMissing = other.deviceMissing;
    setHardwareName(other.hardwareName());
    return *this;
}
