#pragma once
// The model-management view of the application over a settings store: MODEL_PATH,
// MODELS_BASE_URLS, showV2Model (default true), UseLocalModelOnly (default true) and
// "MODEL_CACHE_BUDGET" (MiB, default 4096); the hardware facts are set by the back-end detection.
// Without a store every setting has its default and MODEL_PATH is empty.

#include <functional>
#include <memory>
#include <mutex>

#include "src/inference/modelmanager/IModelApplication.h"

class CConfigurations;

class ConfigModelApplication : public IModelApplication {
public:
    struct HardwareFacts {
        std::string hardwareName;
        bool tensorRtUsable = false;
        bool openVinoCpu = false;
        bool openVinoGpu = false;
        bool openVinoNpu = false;
        std::vector<TensorRtDevice> tensorRtDevices;
    };

    // `programFolder` empty: the folder of the running program.
    ConfigModelApplication(std::shared_ptr<CConfigurations> store, std::string programFolder = std::string());

    std::string ProgramFolder() override;
    std::string ModelPath() override;
    std::vector<std::string> ModelsBaseUrls() override;
    bool ShowV2Model() override;
    bool UseLocalModelOnly() override;
    void ApplyNetworkProxy() override;
    std::string CommonModelFolder() override;
    uint64_t ModelCacheBudget() override;
    std::string HardwareName() override;
    bool TensorRtUsable() override;
    bool OpenVinoCpuUsable() override;
    bool OpenVinoGpuUsable() override;
    bool OpenVinoNpuUsable() override;
    std::vector<TensorRtDevice> TensorRtDevices() override;

    void SetHardwareFacts(HardwareFacts facts);
    void SetCommonModelFolder(std::string folder);
    // Called by ApplyNetworkProxy (the application core sets the proxy there).
    void SetProxyFunction(std::function<void()> apply);

private:
    std::shared_ptr<CConfigurations> store;
    std::string programFolder;
    mutable std::mutex mutex;
    HardwareFacts facts;
    std::string commonFolder;
    std::function<void()> proxy;
};
