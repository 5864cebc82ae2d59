#include "src/inference/engines/directml/DirectMlModule.h"

#include <onnxruntime_cxx_api.h>

#include "src/inference/engines/directml/DirectMlEngine.h"
#include "src/foundation/engine/include/IImageAIInference.h"

namespace {

const OrtApi* TakeOrtApi() {
    const OrtApiBase* base = OrtGetApiBase();
    const OrtApi* api = base != nullptr ? base->GetApi(kOrtApiVersion) : nullptr;
    if (api != nullptr) Ort::InitApi(api);
    return api;
}

// Taken when the library is loaded, before any engine exists.
const OrtApi* const g_ortApi = TakeOrtApi();

DirectMlModules g_modules;

}  // namespace

const OrtApi* OrtApiTable() {
    return g_ortApi;
}

DirectMlModules& LoadedModules() {
    return g_modules;
}

extern "C" IImageAIInference* InitModule() {
    if (g_modules.dxgi == nullptr) g_modules.dxgi = d3d12::LoadSystemModule("dxgi.dll");
    if (g_modules.d3d12 == nullptr) g_modules.d3d12 = d3d12::LoadSystemModule("d3d12.dll");
    if (g_modules.directMl == nullptr) g_modules.directMl = d3d12::LoadSystemModule("DirectML.dll");
    return new DirectMlEngine();
}

extern "C" void ReleaseModule(IImageAIInference* engine) {
    delete engine;
    for (d3d12::Module** module : {&g_modules.dxgi, &g_modules.d3d12, &g_modules.directMl}) {
        if (*module != nullptr) d3d12::FreeSystemModule(*module);
        *module = nullptr;
    }
}

// Ort::Session::Run may be called from several threads at once on one session; the engine keeps
// no per-run state outside its guarded message and shapes (see DirectMlEngine::DoInference).
extern "C" int32_t ConcurrentImageRuns() {
    return 1;
}
