#pragma once
// The scaling pipeline as the processing pipeline and the export code see it: turns a requested
// ratio, resolution or custom size into a plan of model passes and plain resizes, reports it, binds
// its models and runs it. SRScalingPipeline is the one implementation.

#include <set>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "src/ai/effects/SRSScale.h"
#include "src/ai/effects/ScalingOperation.h"
#include "src/ai/effects/VideoAIEffect.h"

class SuperResolutionZELQAI;

class ISRScalingPipeline : public VideoAIEffect {
public:
    using VideoAIEffect::VideoAIEffect;

    virtual std::set<int> GetSupportedRatios() = 0;
    virtual std::vector<ScalingOperation> GetModelOperations() = 0;
    virtual bool Init(PairF inputSize, std::string style, SRSScale target, std::string styleFor2Pass) = 0;
    virtual bool IsInputSizeValid() = 0;
    virtual PairF GetInputSize() = 0;
    virtual PairF GetOutputSize() = 0;
    virtual std::shared_ptr<SuperResolutionZELQAI> GetSuperResolutionEffect() = 0;
    virtual std::vector<ScalingOperation> GetPendingOperations() = 0;
    virtual std::vector<int> GetNextScales() = 0;
    virtual bool AppendOperation(ScalingOperation operation) = 0;
    virtual void ClearPendingOperations() = 0;
    virtual bool IsPlanComplete() = 0;
    virtual bool IsUsingDefaultQueue() = 0;
    virtual std::vector<ScalingOperation> GetOperations() = 0;
    virtual void GetParameters(std::string& style, SRSScale& target, std::string& styleFor2Pass) = 0;
    // Precision for 16-bit exports: while set, a run also keeps its result at 16 bits a sample
    // (three channels, the output's size; colour only) with the model's values as they came out
    // (before they were rounded to bytes), resized with the later plain passes. Off by default.
    // TakePreciseOutput hands over the last run's (empty when the run kept none: no model pass, a
    // failure, or precision off) and forgets it.
    virtual void SetKeepPrecision(bool keep) = 0;
    virtual bool KeepsPrecision() = 0;
    virtual cv::Mat TakePreciseOutput() = 0;
    // The next run's picture as stored at 16 bits a sample (CV_16UC3 or CV_16UC4 in R, G, B (A), the
    // run's input size; alpha is not used), for a source that has them: while precision is kept,
    // the 16-bit result is then carried from it through every pass (each model pass runs the model
    // once more, over the 16-bit picture; each plain resize resizes it) instead of from the bytes,
    // also for a plan without a model pass. Used by one run and let go; one of another size or type
    // is ignored (logged).
    virtual void SetPreciseSource(cv::Mat source) = 0;
};
