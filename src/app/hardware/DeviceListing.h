#pragma once
// Builds the inference device list after the back-end detection: the CPU and every adapter that
// can run the engines, notices a changed machine or a vanished stored device, and settles the
// device to use (stored under AI_DEVICE_NAME; the adapter names under HardwareList).

#include <memory>
#include <string>

#include "src/app/hardware/AdapterQueries.h"
#include "src/app/hardware/InferenceEnvironment.h"
#include "src/app/hardware/StoreLink.h"

class CConfigurations;

class DeviceListing {
public:
    struct Options {
        std::string cpuinfo = "/proc/cpuinfo";
    };

    DeviceListing(StoreLink store, AdapterQueries& adapters, Options options);
    DeviceListing(StoreLink store, AdapterQueries& adapters)
        : DeviceListing(std::move(store), adapters, Options()) {}

    void listD3D12Devices(InferenceEnvironment& environment);

private:
    StoreLink store;
    AdapterQueries& adapters;
    Options options;
};
