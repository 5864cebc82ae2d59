#pragma once
// Base of the effects whose work is a neural-network inference. One protocol for every AI effect:
// its model category, the models it needs for an input size and device (CurrentOperations), the
// loaded models handed back (SetModels), a recursive lock around filter runs, the text of the last
// failure, and the rule that picks a model's input size (InputSizeChooser's base rule by default).

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/gl/frames/VideoBlockEffect.h"
#include "src/inference/imageai/DeviceMemoryInfo.h"
#include "src/inference/imageai/InputSizeChooser.h"
#include "src/inference/imageai/ModelKey.h"
#include "src/inference/imageai/ModelParams.h"
#include "src/inference/imageai/ModelSource.h"
#include "src/foundation/utils/PairF.h"

class VideoAIEffect : public VideoBlockEffect, public InputSizeChooser {
public:
    // One model the effect needs; `model` stays empty until the model loader fills it.
    struct Operation {
        std::string category;
        std::shared_ptr<ModelKey> key;
        std::shared_ptr<ModelSource> model;
    };
    // One planned pass: its model (empty for a pass without one), sizes, display name, the model's
    // fixed input size and its parameters.
    struct PassInformation {
        std::shared_ptr<ModelSource> model;
        PairF inputSize;
        PairF outputSize;
        std::string name;
        PairF modelInputSize;
        ModelParams params;
    };
    struct RefreshInformation {
        PairF inputSize;
        PairF outputSize;
        std::vector<PassInformation> passes;
    };
    // What an effect tells about its models: its category, the models its current operations need
    // (each filled once loaded) and whether all of them are loaded. Carried by the application's
    // preview refresh signal.
    struct ModelsInfo {
        std::string category;
        std::vector<Operation> operations;
        bool ready = false;
    };

    VideoAIEffect(std::shared_ptr<Resource> resource, Effect* parent);
    ~VideoAIEffect() override;

    virtual const std::string& GetCategory() = 0;
    virtual RefreshInformation GetRefreshInformation(const PairF& requested) = 0;
    virtual std::vector<Operation> CurrentOperations(int device, const DeviceMemoryInfo& memory,
                                                     PairF inputSize) = 0;
    virtual bool SetModels(std::vector<Operation> operations) = 0;
    virtual void ReleaseModels() = 0;
    virtual bool IsModelsReady() = 0;
    // Bracket operations that must see one consistent state; pairs on one thread, may nest.
    virtual void Lock();
    virtual void Unlock();

    // Why the last filter run failed; kept until a subclass overwrites it.
    std::string GetLastError();

protected:
    std::recursive_mutex mEffectMutex;
    std::string mLastError;
};
