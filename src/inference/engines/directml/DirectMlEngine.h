#pragma once
// The inference engine on ONNX Runtime. GPU device indexes ask the graphics device layer for a
// Direct3D 12 adapter (there is none on this platform, so they fail); every other index runs the
// model with ONNX Runtime's CPU provider.

#include <memory>
#include <string>
#include <vector>

#include <onnxruntime_cxx_api.h>

#include "src/foundation/enginecommon/EngineBase.h"
#include "src/foundation/d3d12/D3D12Device.h"

class DirectMlEngine : public EngineBase {
public:
    DirectMlEngine() = default;
    ~DirectMlEngine() override;
    DirectMlEngine(const DirectMlEngine&) = delete;
    DirectMlEngine& operator=(const DirectMlEngine&) = delete;

    bool LoadModel(const void* data, uint64_t size, int32_t device) override;
    void ReleaseModel() override;
    bool DoInference(int32_t width, int32_t height, const float* input, float** output, uint64_t* count,
                     uint64_t* dim1, uint64_t* dim2) override;
    bool DoInference(int32_t width, int32_t height, const float* input, const int64_t* shapes,
                     int32_t outWidth, int32_t outHeight, float* output) override;

    // The name of a runtime status code as the last messages spell it ("Unknow" for other codes).
    static const char* GetErrorCodeName(int code);

private:
    bool LoadSession(const void* data, uint64_t size, int32_t device);
    void CreateDmlDevice(int32_t adapterIndex);
    void RecordPorts();
    bool RunFailed(const char* reason);
    bool ReportRunException();
    bool CheckInputImage(int32_t width, int32_t height, const float* input);

    bool m_loaded = false;
    // Declared first so that it goes last: sessions and values need the environment.
    std::shared_ptr<Ort::Env> m_environment;
    std::shared_ptr<Ort::SessionOptions> m_sessionOptions;
    std::shared_ptr<Ort::Session> m_session;
    std::shared_ptr<d3d12::Device> m_d3d12Device;
    std::shared_ptr<d3d12::CommandQueue> m_commandQueue;
    std::shared_ptr<d3d12::DmlDevice> m_dmlDevice;
    std::vector<Ort::AllocatedStringPtr> m_inputNameStrings;
    std::vector<Ort::AllocatedStringPtr> m_outputNameStrings;
    std::vector<const char*> m_inputNames;
    std::vector<const char*> m_outputNames;
    std::vector<Ort::Value> m_keptOutputs;
};
