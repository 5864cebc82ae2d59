#pragma once
// The super-resolution effect the export and preview code drive. The models only scale by fixed
// factors, so a request (ratio, resolution or custom size) becomes a plan: model passes run by an
// inner SuperResolutionZELQAI and plain resizes. Init plans (the pending list, committed once
// complete), CurrentOperations/SetModels bind each model pass's model for a device, filter runs the
// committed plan on one image in host memory, and the request saves and loads as JSON. Planning
// state is guarded by the effect mutex; the caller holds Lock around filter.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "src/ai/effects/ISRScalingPipeline.h"
#include "src/ai/effects/SourceCondition.h"

class CVFrame;
class ImageAI;
class SuperResolutionZELQAI;

class SRScalingPipeline : public ISRScalingPipeline {
public:
    // A stored plan's request: category, style and target.
    struct DefaultQueueKey {
        std::string category;
        std::string style;
        SRSScale target;
    };
    // Orders keys of one category by the position of their style in the category's style list
    // (then by the style and the target); comparing keys of two categories is fatal.
    struct DefaultQueueLess {
        IImageAI* host = &ImageAI::Instance();
        bool operator()(const DefaultQueueKey& a, const DefaultQueueKey& b) const;
    };
    using DefaultQueueMap = std::map<DefaultQueueKey, std::vector<ScalingOperation>, DefaultQueueLess>;

    // On the process's inference host.
    SRScalingPipeline(std::shared_ptr<Resource> resource, Effect* parent);
    // On the given host (tests give their own).
    SRScalingPipeline(std::shared_ptr<Resource> resource, Effect* parent, ImageAI& host);
    ~SRScalingPipeline() override;

    // A new pipeline with no parent on the process-wide resource.
    static std::shared_ptr<SRScalingPipeline> Create();
    // The process's plan table: made empty at start-up; planning never consults it.
    static DefaultQueueMap& DefaultQueues();

    // ---- effect ----
    std::shared_ptr<Effect> Clone(Effect* parent) override;
    // Runs the committed plan on the first input's image into the output frame (both CVFrames).
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& context,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;
    // The request and the committed passes; the base effect's settings are not written.
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // Checks every member before anything changes; a malformed object throws
    // SerializationException naming the member and changes nothing.
    bool Unserialize(const rapidjson::Value& value) override;
    // Back to the empty pipeline; true when it had an input size.
    bool Reset(const std::shared_ptr<AttributeEvent>& event) override;
    // Takes the request and both plans of another pipeline (false for any other effect).
    bool CopyFrom(const std::shared_ptr<Effect>& other) override;

    // ---- AI effect protocol ----
    const std::string& GetCategory() override;
    // The committed plan for its own input size (the argument is not used), logged.
    RefreshInformation GetRefreshInformation(const PairF& requested) override;
    void ChooseInputSize(const ModelParams& params, const PairF& requested,
                         const std::vector<std::pair<int, int>>& candidates, int platform, int device,
                         const DeviceMemoryInfo& memory, bool flag, int& width, int& height) override;
    std::vector<Operation> CurrentOperations(int device, const DeviceMemoryInfo& memory,
                                             PairF inputSize) override;
    bool SetModels(std::vector<Operation> operations) override;
    void ReleaseModels() override;
    bool IsModelsReady() override;

    // ---- planning ----
    std::set<int> GetSupportedRatios() override;
    std::vector<ScalingOperation> GetModelOperations() override;
    bool Init(PairF inputSize, std::string style, SRSScale target, std::string styleFor2Pass) override;
    // The source for the choice of model, read at the next Init and kept through later ones: a
    // degraded source (SourceCondition: JPEG blocks on the 8x8 grid or noise in its pixels, or a
    // header quality at or below JpegQuality's limit for the first pass's scale) has its first model
    // pass made by the style's variant for degraded sources ("<style>-jpeg") where the catalogue
    // lists one at that scale, unless the 2-pass restorer runs first. Later passes enlarge a
    // network's output and keep the style's own model. The file is measured again only when its
    // size or time changed.
    void SetSourceFile(const std::string& path);
    // The source's estimated JPEG quality (1..100), or -1 for a source that is not a JPEG; the
    // pixel measures are dropped.
    void SetSourceQuality(int quality);
    int GetSourceQuality();
    void SetSourceCondition(const SourceCondition& condition);
    SourceCondition GetSourceCondition();
    // The network of the committed plan's first model pass (the catalogue's file name of its key)
    // and why it was chosen over the style's other one; both empty without a model pass.
    void GetChoice(std::string& network, std::string& because);

    // ---- styles of a catalogue ----
    // The styles that have a network on this machine for every model pass of `factors` (the
    // variants for degraded sources left out), in catalogue order.
    static std::vector<std::string> RunnableStyles(IImageAI& host, const std::string& category,
                                                   const std::vector<int>& factors);
    // The model passes of a target (the input size completes a resolution or custom size); every
    // model scale above 1 when the target cannot be derived.
    static std::vector<int> TargetFactors(IImageAI& host, SRSScale target, PairF inputSize);
    // The catalogue's default style ("defaults"), else its first style with a network at any scale;
    // empty without a catalogue. Where SpeedTable puts that style's networks over the budget on the
    // host's processor and its family's light style has every network here, the light style
    // ("photo" -> "photo-v2"). `because`, when given, receives the table row that decided, and the
    // log says it.
    static std::string DefaultStyle(IImageAI& host, const std::string& category, std::string* because = nullptr);
    bool IsInputSizeValid() override;
    PairF GetInputSize() override;
    PairF GetOutputSize() override;
    std::shared_ptr<SuperResolutionZELQAI> GetSuperResolutionEffect() override;
    std::vector<ScalingOperation> GetPendingOperations() override;
    std::vector<int> GetNextScales() override;
    bool AppendOperation(ScalingOperation operation) override;
    void ClearPendingOperations() override;
    bool IsPlanComplete() override;
    // Whether the plan came from the process's plan table; it never does.
    bool IsUsingDefaultQueue() override;
    std::vector<ScalingOperation> GetOperations() override;
    void GetParameters(std::string& style, SRSScale& target, std::string& styleFor2Pass) override;
    void SetKeepPrecision(bool keep) override;
    bool KeepsPrecision() override;
    cv::Mat TakePreciseOutput() override;
    void SetPreciseSource(cv::Mat source) override;

    // ---- JSON of one plan and of a plan table ----
    static rapidjson::Value SerializePlan(rapidjson::Document& document, const std::string& category,
                                          const std::string& style, const SRSScale& target,
                                          const std::vector<ScalingOperation>& passes, IImageAI& host);
    // Reads into the four outputs, which change only when the whole object was accepted. Returns
    // false when "Category" or "ScalingStyle" is missing (nothing read). Throws
    // SerializationException for a member of the wrong kind or out of range.
    static bool UnserializePlan(const rapidjson::Value& value, std::string& category, std::string& style,
                                SRSScale& target, std::vector<ScalingOperation>& passes, IImageAI& host);
    static rapidjson::Value SerializePlanTable(rapidjson::Document& document, const DefaultQueueMap& table);
    // Keeps the first entry of a repeated key; a refused table leaves `table` unchanged.
    static void UnserializePlanTable(const rapidjson::Value& value, DefaultQueueMap& table);

private:
    // The pass for (style, scale) when its model is listed and on this machine; an empty pass
    // otherwise (a style never runs another style's network in its place).
    ScalingOperation GetOperation(const std::string& style, const std::string& scale);
    // The steps of filter. Whether the plan was made for `image`'s size (else the reason is kept).
    bool PlannedFor(const RefreshInformation& report, const cv::Mat& image);
    // The source's 16-bit colour picture handed over for this run, when it is kept and fits
    // `image`; `keepPrecision` tells whether the run keeps its precision at all.
    cv::Mat TakePreciseSource(const cv::Mat& image, bool& keepPrecision);
    // One model pass from `current` into `target`, carrying the 16-bit picture in `precise`.
    bool RunModelPass(size_t index, const ScalingOperation& pass,
                      const std::shared_ptr<UniversalInfo>& passInfo, const std::shared_ptr<void>& context,
                      const std::shared_ptr<CVFrame>& current, const std::shared_ptr<CVFrame>& target,
                      cv::Mat& precise, bool fromSource, bool keepPrecision);
    // A plain resize pass; `isSource` when `current` is the pipeline's input (kept, not consumed).
    static bool RunResizePass(const std::shared_ptr<CVFrame>& current, bool isSource,
                              const std::shared_ptr<CVFrame>& target, int width, int height,
                              cv::Mat& precise);
    // Unlocked helpers; the caller holds the effect mutex.
    bool NeedsResizeLocked();
    bool IsPlanCompleteLocked();
    std::vector<int> NextScalesLocked();
    void ResetLocked();

    ImageAI& host;
    PairF mInputSize;
    std::string mScalingStyle;
    SRSScale mScale = SRSScale::FromRatio(1);
    std::string mStyleFor2Pass;
    std::vector<ScalingOperation> mPendingOperations;
    std::vector<ScalingOperation> mScalingOperations;
    std::shared_ptr<SuperResolutionZELQAI> mSuperResolution;
    bool mKeepPrecision = false;
    cv::Mat mPreciseOutput;
    cv::Mat mPreciseSource;
    SourceCondition mSource;
    // The file mSource was measured from, with its size and modification time.
    std::string mSourcePath;
    long long mSourceSize = -1;
    long long mSourceTime = 0;
    std::string mChoiceReason;
};
