#pragma once
// The inference engine on the OpenVINO runtime interface: reads a model from memory, compiles it
// for the device that the device index names and runs it through one infer request. For the NPU
// and all-devices choices it recompiles the model whenever an image run brings a new input size.

#include <memory>
#include <string>
#include <vector>

#include "src/foundation/enginecommon/EngineBase.h"
#include "src/foundation/openvino/OpenVino.h"

class IntelEngine : public EngineBase {
public:
    IntelEngine() = default;
    ~IntelEngine() override;
    IntelEngine(const IntelEngine&) = delete;
    IntelEngine& operator=(const IntelEngine&) = delete;

    bool LoadModel(const void* data, uint64_t size, int32_t device) override;
    void ReleaseModel() override;
    bool DoInference(int32_t width, int32_t height, const float* input, float** output, uint64_t* count,
                     uint64_t* dim1, uint64_t* dim2) override;
    bool DoInference(int32_t width, int32_t height, const float* input, const int64_t* shapes,
                     int32_t outWidth, int32_t outHeight, float* output) override;

    // "GPU" for 0 and above, "CPU" for -1, "MULTI" for every other value.
    static std::string DeviceName(int32_t device);

private:
    bool innerLoadModel(const void* data, uint64_t size, int32_t device, bool reshape, int64_t n = 0,
                        int64_t c = 0, int64_t h = 0, int64_t w = 0);
    bool RebuildModel(int32_t width, int32_t height);
    void ConfigureDeviceProperties(const std::string& deviceName);
    void RecordShapes();
    bool RunFailed(const char* reason);
    bool ReportRunException();

    std::shared_ptr<ov::Core> m_core;
    std::shared_ptr<ov::Model> m_readModel;
    std::shared_ptr<ov::Model> m_builtModel;
    std::shared_ptr<ov::CompiledModel> m_compiledModel;
    std::shared_ptr<ov::InferRequest> m_request;
    std::shared_ptr<ov::Tensor> m_weights;
    std::string m_modelBytes;
    const void* m_modelData = nullptr;
    uint64_t m_modelSize = 0;
    int32_t m_device = -1;
    int32_t m_lastInputWidth = -1;
    int32_t m_lastInputHeight = -1;
    // The detector run's output, held until the next run, release or load.
    ov::Tensor m_detectorOutput;
    // An image run binds the caller's buffer as the request's output; a detector run must not
    // write there later, so it then starts from a fresh request.
    bool m_outputBoundToCaller = false;
};
