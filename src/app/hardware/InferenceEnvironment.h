#pragma once
// What the start-up detection found: the verdict of every engine and device kind, the TensorRT
// devices, the device list the user chooses from and the device in use. The verdicts and lists
// are written once on the loading thread before anything reads them; the device name changes
// later through the device switch on a worker thread, so it is guarded.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "src/inference/modelmanager/IModelApplication.h"

// One entry of the inference device list.
struct HardwareDevice {
    std::string description;
    std::string name;  // "CPU" or the adapter's description (the AI_DEVICE_NAME value)
    int deviceIndex = -1;
    int featureLevel = 0;
    bool hardware = false;
    int64_t gpuMemory = 0;
};

class InferenceEnvironment {
public:
    InferenceEnvironment() = default;
    // Copies take the device name under its lock.
    InferenceEnvironment(const InferenceEnvironment& other);
    InferenceEnvironment& operator=(const InferenceEnvironment& other);

    bool tensorRtSupported = false;
    bool onnxCpuSupported = false;
    bool onnxGpuSupported = false;
    bool openVinoCpuSupported = false;
    bool openVinoGpuSupported = false;
    bool openVinoNpuSupported = false;
    std::vector<TensorRtDevice> tensorRtDevices;
    std::vector<HardwareDevice> hardwareDevices;
    bool hardwareChanged = false;
    bool deviceMissing = false;

    std::string hardwareName() const;
    void setHardwareName(const std::string& name);
    // The device index of the device in use (-1 for the CPU or an unknown name).
    int hardwareIndex() const;

private:
    mutable std::mutex nameMutex;
    std::string name;
};
