#pragma once
// What model management needs of the application: the model folder, the model servers, the
// visibility settings, the proxy, the facts of the inference hardware and the program folder
// that holds the shipped catalogues. The application core installs its implementation once at
// start-up; until then a store-less ConfigModelApplication answers with the defaults.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One TensorRT-capable NVIDIA device: its name and its model key text ("tensorrt861-8.6").
struct TensorRtDevice {
    std::string name;
    std::string modelKey;
};

class IModelApplication {
public:
    virtual ~IModelApplication();

    // The folder holding "model/<category folder>" with the shipped catalogues and packages.
    virtual std::string ProgramFolder() = 0;
    // MODEL_PATH: the folder that receives model packages.
    virtual std::string ModelPath() = 0;
    // MODELS_BASE_URLS: the model servers' base addresses; empty until the address fetch stored them.
    virtual std::vector<std::string> ModelsBaseUrls() = 0;
    virtual bool ShowV2Model() = 0;
    virtual bool UseLocalModelOnly() = 0;
    // Applies the user's proxy settings to the network layer.
    virtual void ApplyNetworkProxy() = 0;
    // The folder of the custom model lists (the data folder + "/CommomModel").
    virtual std::string CommonModelFolder() = 0;
    // Bytes the loaded-model cache may hold before it evicts its oldest entries.
    virtual uint64_t ModelCacheBudget() = 0;

    // Hardware facts found by the back-end detection.
    virtual std::string HardwareName() = 0;
    virtual bool TensorRtUsable() = 0;
    virtual bool OpenVinoCpuUsable() = 0;
    virtual bool OpenVinoGpuUsable() = 0;
    virtual bool OpenVinoNpuUsable() = 0;
    virtual std::vector<TensorRtDevice> TensorRtDevices() = 0;

    // The installed application (never null).
    static std::shared_ptr<IModelApplication> Current();
    // Installs the application's implementation; null restores the defaults.
    static void Install(std::shared_ptr<IModelApplication> application);
};
