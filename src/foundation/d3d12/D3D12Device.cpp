#include "src/foundation/d3d12/D3D12Device.h"

#include <cstring>

namespace d3d12 {
namespace {

// The factory of a system without Direct3D 12 adapters.
class EmptyFactory : public Factory {
public:
    HRESULT EnumAdapters1(uint32_t, std::shared_ptr<Adapter>* adapter) override {
        if (adapter != nullptr) adapter->reset();
        return DXGI_ERROR_NOT_FOUND;
    }
};

HRESULT CreateDXGIFactory1(std::shared_ptr<Factory>* factory) {
    if (factory == nullptr) return E_FAIL;
    *factory = std::make_shared<EmptyFactory>();
    return S_OK;
}

// No adapter exists, so these are reached only by a caller passing a null adapter or device.
HRESULT D3D12CreateDevice(Adapter*, FeatureLevel, std::shared_ptr<Device>* device) {
    if (device != nullptr) device->reset();
    return E_FAIL;
}

HRESULT DMLCreateDevice1(Device*, uint32_t, DmlFeatureLevel, std::shared_ptr<DmlDevice>* dmlDevice) {
    if (dmlDevice != nullptr) dmlDevice->reset();
    return E_FAIL;
}

struct Export {
    const char* name;
    void* address;
};

}  // namespace

struct Module {
    const char* name;
    Export exports[1];
};

namespace {
Module g_dxgi{"dxgi.dll", {{"CreateDXGIFactory1", reinterpret_cast<void*>(&CreateDXGIFactory1)}}};
Module g_d3d12{"d3d12.dll", {{"D3D12CreateDevice", reinterpret_cast<void*>(&D3D12CreateDevice)}}};
Module g_directMl{"DirectML.dll", {{"DMLCreateDevice1", reinterpret_cast<void*>(&DMLCreateDevice1)}}};
}  // namespace

Module* LoadSystemModule(const char* name) {
    if (name == nullptr) return nullptr;
    for (Module* module : {&g_dxgi, &g_d3d12, &g_directMl}) {
        if (std::strcmp(module->name, name) == 0) return module;
    }
    return nullptr;
}

// The modules are part of this layer and live as long as the process; nothing to free.
void FreeSystemModule(Module*) {}

void* GetModuleFunction(Module* module, const char* name) {
    if (module == nullptr || name == nullptr) return nullptr;
    for (const Export& entry : module->exports) {
        if (std::strcmp(entry.name, name) == 0) return entry.address;
    }
    return nullptr;
}

}  // namespace d3d12
