#pragma once
// Library-wide state of the DirectML engine library: the ONNX Runtime API table it was built for,
// taken when the library is loaded, and the graphics system modules that InitModule loads.

#include <onnxruntime_c_api.h>

#include "src/foundation/d3d12/D3D12Device.h"

// The ONNX Runtime API version every call of this library goes through.
constexpr uint32_t kOrtApiVersion = 18;

// The runtime's table of kOrtApiVersion, or null when the installed runtime does not offer it.
const OrtApi* OrtApiTable();

// The system modules, each null until InitModule loads it (or when it cannot be loaded).
struct DirectMlModules {
    d3d12::Module* dxgi = nullptr;
    d3d12::Module* d3d12 = nullptr;
    d3d12::Module* directMl = nullptr;
};
DirectMlModules& LoadedModules();
