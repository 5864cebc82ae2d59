#pragma once
// The graphics device layer that the DirectML engine calls: system module loading, the DXGI
// adapter enumeration, Direct3D 12 device and queue creation, and DirectML device creation.
// This platform has no Direct3D 12: the modules "load", but the DXGI factory enumerates no
// adapter, so no device can ever be made and callers take their "no device" path.

#include <cstdint>
#include <memory>

namespace d3d12 {

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DXGI_ERROR_NOT_FOUND = static_cast<HRESULT>(0x887A0002u);
inline bool Failed(HRESULT result) {
    return result < 0;
}

enum class FeatureLevel : uint32_t { D3D_12_0 = 0xc000 };
enum class DmlFeatureLevel : uint32_t { DML_1_0 = 0x1000 };

enum class CommandListType { Direct, Bundle, Compute, Copy };
enum class CommandQueuePriority { Normal = 0, High = 100 };
enum class CommandQueueFlags : uint32_t { None = 0, DisableGpuTimeout = 1 };

struct CommandQueueDesc {
    CommandListType type = CommandListType::Direct;
    CommandQueuePriority priority = CommandQueuePriority::Normal;
    CommandQueueFlags flags = CommandQueueFlags::None;
    uint32_t nodeMask = 0;
};

// Objects are shared, counted references (the role of COM pointers).
class Adapter {
public:
    virtual ~Adapter() = default;
};

class CommandQueue {
public:
    virtual ~CommandQueue() = default;
};

class Device {
public:
    virtual ~Device() = default;
    virtual HRESULT CreateCommandQueue(const CommandQueueDesc& desc,
                                       std::shared_ptr<CommandQueue>* queue) = 0;
};

class DmlDevice {
public:
    virtual ~DmlDevice() = default;
};

class Factory {
public:
    virtual ~Factory() = default;
    // DXGI_ERROR_NOT_FOUND once `index` is past the last adapter.
    virtual HRESULT EnumAdapters1(uint32_t index, std::shared_ptr<Adapter>* adapter) = 0;
};

// Entry points found in the system modules by name.
using CreateDXGIFactory1Func = HRESULT (*)(std::shared_ptr<Factory>* factory);
using D3D12CreateDeviceFunc = HRESULT (*)(Adapter* adapter, FeatureLevel minimumLevel,
                                          std::shared_ptr<Device>* device);
using DMLCreateDevice1Func = HRESULT (*)(Device* device, uint32_t flags, DmlFeatureLevel minimumLevel,
                                         std::shared_ptr<DmlDevice>* dmlDevice);

// A loaded system module ("dxgi.dll", "d3d12.dll", "DirectML.dll"); null when the name is unknown.
struct Module;
Module* LoadSystemModule(const char* name);
void FreeSystemModule(Module* module);
// The address of an entry point of the module, or null.
void* GetModuleFunction(Module* module, const char* name);

}  // namespace d3d12
