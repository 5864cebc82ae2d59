#pragma once
// The face enhancement effect: restores the faces of a still picture with the face-restoration
// model ("GFPGANv1.4", category "faceenhancer"), using the face and object detectors to choose
// them. Runs before super-resolution for faces that will be large and after it for the rest.
// Saved as {"FaceEnhancer_enable", "FaceEnhancer_faceBlendPattern"}.

#include <memory>
#include <string>
#include <vector>

#include "src/ai/face/FaceRestorationPass.h"
#include "src/ai/face/IFaceEnhancer.h"

class IImageAI;
class ImageAI;
class IYoloDetector;

class FaceEnhancer : public IFaceEnhancer {
public:
    static constexpr const char* kModelName = "GFPGANv1.4";

    // On the process's inference host and detectors.
    FaceEnhancer(std::shared_ptr<Resource> resource, Effect* parent);
    // On the given host and detectors (tests run their own).
    FaceEnhancer(std::shared_ptr<Resource> resource, Effect* parent, ImageAI& host,
                 IYoloDetector& faceDetector, IYoloDetector& objectDetector);
    ~FaceEnhancer() override;

    rapidjson::Value Serialize(rapidjson::Document& document) override;
    bool Unserialize(const rapidjson::Value& value) override;
    std::shared_ptr<Effect> Clone(Effect* parent) override;
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;
    bool Reset(const std::shared_ptr<AttributeEvent>& event) override;
    bool CopyFrom(const std::shared_ptr<Effect>& other) override;

    const std::string& GetCategory() override;
    RefreshInformation GetRefreshInformation(const PairF& requested) override;
    std::vector<Operation> CurrentOperations(int device, const DeviceMemoryInfo& options,
                                             PairF sizeHint) override;
    bool SetModels(std::vector<Operation> operations) override;
    void ReleaseModels() override;
    bool IsModelsReady() override;

    void SetEnable(bool enable) override;
    bool GetEnable() override;
    void SetFaceBlendPattern(int32_t pattern) override;
    int32_t GetFaceBlendPattern() override;
    void SetAfterProcess(bool after) override;
    void SetTargetScale(const ValueKey& scale) override;
    bool GetAfterProcess() const { return afterProcess; }
    ValueKey GetTargetScale() const { return targetScale; }
    // Whether the host's catalogue lists an object-detection model at all (none ships); without one
    // the face pass runs without the object check.
    static bool ObjectModelListed(IImageAI& host);

private:
    // What keeps an enabled effect from running; empty when it can run.
    std::string MissingModels();

    ImageAI& host;
    IYoloDetector& faceDetector;
    IYoloDetector& objectDetector;
    bool enable = false;
    int32_t faceBlendPattern = 1;
    bool afterProcess = false;
    ValueKey targetScale{1.0, 1e-9};
    int32_t maxFaceSize = 720;
    float overlapThreshold = 0.5f;
    int32_t resizeInterpolation = 2;
    int32_t shrinkInterpolation = 3;
    std::shared_ptr<ModelSource> modelSource;
    bool loggedNoObjectModel = false;
};
