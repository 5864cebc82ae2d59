/*
 * Plans and runs the enlargement of one picture as a chain of passes: network passes that multiply
 * its size and, where the target needs it, a plain resize. Init derives the chain from size, style
 * and target; CurrentOperations then gives the network passes their model keys, SetModels binds
 * loaded models to them, and filter runs the chain, each pass reading the previous result.
 * mPendingOperations is the list being built, mScalingOperations the one reported and run, taken
 * from the first when it realises the target. A recursive mutex guards this state, since public
 * methods call each other. The request and its passes can also be stored as JSON.
 */
#include "src/ai/effects/SRScalingPipeline.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <tuple>
#include <utility>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/gl/frames/FilteringProgress.h"
#include "src/inference/modelmanager/CustomModelSource.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/inference/imageai/SpeedTable.h"
#include "src/ai/effects/ConsumingResize.h"
#include "src/ai/effects/HiddenColourFill.h"
#include "src/ai/effects/JpegQuality.h"
#include "src/ai/effects/SRScalingPipelineResource.h"
#include "src/ai/effects/SuperResolutionAIZELQResource.h"
#include "src/ai/effects/SuperResolutionZELQAI.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/base/mediahost/AIProcessingEnabled.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SerializationException.h"

namespace {
const char* const kStyleOption = "style";
// A style's variant for degraded sources is listed as "<style>-jpeg"; it is never chosen by name,
// only for a degraded source's first pass.
const char* const kCompressedVariant = "-jpeg";

// The size must be strictly greater than the suffix's, so "-jpeg" alone is an ordinary style, and
// the subtraction in the comparison cannot wrap below zero. "photo-jpeg" is a variant, "photo" is
// not.
bool IsCompressedVariant(const std::string& style) {
    const std::string suffix = kCompressedVariant;
    return style.size() > suffix.size() && style.compare(style.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Splits `remaining` into factors taken from `scales` (descending, all above 1), largest first and
// depth first; a factor may repeat. `factors` receives them on success and is unchanged otherwise.
bool Decompose(int remaining, const std::vector<int>& scales, std::vector<int>& factors) {
    // Nothing is left to split, so 1 succeeds with no factors, even with an empty scale list. The
    // argument must be at least 1: 0 is divisible by every scale and would recurse without end.
    if (remaining == 1) return true;
    for (int scale : scales) {
        if (remaining % scale != 0) continue;
        // Each attempt collects into its own list, so a branch that fails leaves nothing behind.
        // For 12 with scales 6, 4, 3: 6 leaves 2, which no scale divides, so that branch is
        // dropped; 4 leaves 3, which 3 completes, and the result is 4, 3.
        std::vector<int> deeper;
        if (Decompose(remaining / scale, scales, deeper)) {
            factors.push_back(scale);
            factors.insert(factors.end(), deeper.begin(), deeper.end());
            return true;
        }
    }
    return false;
}

// Walking the ordered set backwards gives the descending list Decompose expects: {1, 2, 4} becomes
// 4, 2. The 1 has to go, because it divides every remainder without making it smaller and
// Decompose would never end.
std::vector<int> ScalesAboveOne(const std::set<int>& scales) {
    std::vector<int> result;
    for (auto it = scales.rbegin(); it != scales.rend(); ++it)
        if (*it > 1) result.push_back(*it);
    return result;
}

// The scales a user's style has models for on this machine (a user's model brings one scale, which
// is chained for larger ratios); empty for the catalogue's styles, which keep the plan of every
// model's scales (a missing pass refuses the style).
std::set<int> StyleScales(IImageAI& host, const std::string& category, const std::string& style) {
    std::set<int> scales;
    // A dynamic_cast of a null pointer gives null, so a category without model info and a source
    // of another kind both leave with the empty set here.
    const auto* custom = dynamic_cast<const CustomModelSource*>(host.GetModelInfo(category).get());
    if (custom == nullptr) return scales;
    const auto entries = custom->customEntries();
    if (std::none_of(entries.begin(), entries.end(),
                     [&style](const CustomModelEntry& entry) { return CustomModelEntry::StyleOf(entry.name) == style; }))
        return scales;
    const auto models = host.GetCategory(category);
    if (!models) return scales;
    for (const ModelParams& model : *models) {
        auto found = model.options.find("style");
        // Only models present on this machine count. A user's style that is listed but has no
        // model here ends with an empty set, and Init then plans it from the scales of all listed
        // models and refuses it at the first missing pass.
        if (found != model.options.end() && found->second == style && host.IsModelPresent(model))
            scales.insert(model.GetScale());
    }
    return scales;
}

// The identity under which the host knows a pass's network. GetOperation's presence test and the
// key made in CurrentOperations both use it, so the network found while planning is the one bound
// later.
ModelParams PassParams(const ScalingOperation& pass, const std::string& category) {
    ModelParams params;
    params.category = category;
    params.options = {{"style", pass.style}, {"scale", pass.scale}};
    return params;
}

// Both separators count, so "dir/net.bin" and "dir\net.bin" give "net.bin". A path without a
// separator is returned whole, one that ends in a separator gives an empty name.
std::string LastPathComponent(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---- checked JSON reading ----
[[noreturn]] void Refuse(const std::string& member, const std::string& problem) {
    throw SerializationException("SRScalingPipeline: member \"" + member + "\" " + problem,
                                 BV_ORIGIN("SRScalingPipeline::UnserializePlan"));
}

// The value must already be known to be an object. The result points into the document, so it is
// good only while the document lives; null means the member is absent.
const rapidjson::Value* Find(const rapidjson::Value& object, const char* name) {
    auto member = object.FindMember(name);  // the first occurrence of a repeated name counts
    return member == object.MemberEnd() ? nullptr : &member->value;
}

// The length is passed along, so text with an embedded zero character is kept whole instead of
// ending at it.
std::string ReadText(const rapidjson::Value& value, const char* name) {
    if (!value.IsString()) Refuse(name, "must be a string");
    return std::string(value.GetString(), value.GetStringLength());
}

// A whole number within [low, high], given as any JSON number.
int64_t ReadWhole(const rapidjson::Value& value, const char* name, int64_t low, int64_t high) {
    // All number forms go through a double, so 4 and 4.0 are both accepted as 4 while 4.5 is
    // refused. A double holds whole numbers exactly up to 2^53; the ranges the callers pass fit in
    // 32 bits, so no accepted value is rounded.
    if (!value.IsNumber()) Refuse(name, "must be a number");
    double number = 0;
    if (value.IsInt64()) {
        number = static_cast<double>(value.GetInt64());
    } else if (value.IsUint64()) {
        number = static_cast<double>(value.GetUint64());
    } else {
        number = value.GetDouble();
    }
    if (!std::isfinite(number) || number != std::floor(number)) Refuse(name, "must be a whole number");
    // The range is tested before the cast below, because converting a double that does not fit the
    // integer type is undefined behaviour.
    if (number < static_cast<double>(low) || number > static_cast<double>(high))
        Refuse(name, "is out of range");
    return static_cast<int64_t>(number);
}

// "" or "x" followed by one to three digits.
bool IsScaleText(const std::string& text) {
    // "x2" and "x100" pass; "x", "2x" and "x1000" are refused. The size test also guards the read
    // of the first character.
    if (text.empty()) return true;
    if (text.size() < 2 || text.size() > 4 || text[0] != 'x') return false;
    return std::all_of(text.begin() + 1, text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

SRScalingPipeline::SRScalingPipeline(std::shared_ptr<Resource> resource, Effect* parent)
    : SRScalingPipeline(std::move(resource), parent, static_cast<ImageAI&>(ImageAI::Instance())) {}

// Both constructors end here, the shorter one passing the process's host. A new pipeline has no
// passes, and filter returns false until Init, CopyFrom, Unserialize or appended operations have
// supplied a complete plan.
SRScalingPipeline::SRScalingPipeline(std::shared_ptr<Resource> resource, Effect* parent,
                                     ImageAI& inferenceHost)
    : ISRScalingPipeline(std::move(resource), parent), host(inferenceHost) {
    // The inner effect is this pipeline's own, on a resource of its own, running on the same host.
    auto innerResource = std::make_shared<SuperResolutionAIZELQResource>();
    mSuperResolution = std::make_shared<SuperResolutionZELQAI>(innerResource, nullptr, host);
    CHECK_FATAL(mSuperResolution != nullptr, "Unkonwn");
}

SRScalingPipeline::~SRScalingPipeline() = default;

// All pipelines made here share one resource, built at the first call. The result is owned by a
// shared pointer from the start, which Clone requires.
std::shared_ptr<SRScalingPipeline> SRScalingPipeline::Create() {
    static const std::shared_ptr<SRScalingPipelineResource> shared =
        std::make_shared<SRScalingPipelineResource>();
    return std::make_shared<SRScalingPipeline>(shared, nullptr);
}

// One table for the whole process, built at first use. The language guards only its construction;
// access to the entries takes no lock here, so threads that share the table must agree on one
// themselves.
SRScalingPipeline::DefaultQueueMap& SRScalingPipeline::DefaultQueues() {
    static DefaultQueueMap table;
    return table;
}

// Orders keys by the style's place in the host's style list, then by style name, then by target.
// The list is read at each comparison, so it has to stay the same while a map holds keys, or the
// map's order would no longer match its contents. Keys of different categories have no order and
// are fatal.
bool SRScalingPipeline::DefaultQueueLess::operator()(const DefaultQueueKey& a,
                                                     const DefaultQueueKey& b) const {
    CHECK_FATAL(a.category == b.category, "SRScalingPipeline::DefaultQueueKey category error.");
    auto position = [this](const DefaultQueueKey& key) {
        // GetModelInfo is never fatal, so a key of an unknown category still orders.
        const auto info = host->GetModelInfo(key.category);
        if (!info) return -1;
        const auto& styles = info->getOptionValues(kStyleOption);
        auto found = std::find(styles.begin(), styles.end(), key.style);
        // A style missing from the list gets -1 and sorts before the listed ones. Two missing
        // styles tie here and are then told apart by name.
        return found == styles.end() ? -1 : static_cast<int>(found - styles.begin());
    };
    const int pa = position(a);
    const int pb = position(b);
    if (pa != pb) return pa < pb;
    if (a.style != b.style) return a.style < b.style;
    // The kind of target comes first (ratio 0, resolution 1, custom size 2), then the fields that
    // SRSScale's equality compares. Leaving one out would make two different targets the same key,
    // and a map would drop one of their plans.
    auto order = [](const SRSScale& s) {
        const PairF custom = s.GetCustomSize();
        const PairF input = s.GetInputSize();
        return std::make_tuple(s.HasCustomSize()    ? 2
                               : s.UsesResolution() ? 1
                                                    : 0,
                               s.GetResolution(), s.GetRatio(), custom.x.value, custom.y.value, input.x.value,
                               input.y.value);
    };
    return order(a.target) < order(b.target);
}

// ---------------------------------------------------------------------------------------------
// Planning

const std::string& SRScalingPipeline::GetCategory() {
    return mSuperResolution->GetCategory();
}

void SRScalingPipeline::ChooseInputSize(const ModelParams& params, const PairF& requested,
                                        const std::vector<std::pair<int, int>>& candidates, int platform,
                                        int device, const DeviceMemoryInfo& memory, bool flag, int& width,
                                        int& height) {
    // CurrentOperations hands this pipeline to the host as the chooser of a model's input size.
    // The answer comes from the inner effect, since that is what feeds the picture to the network.
    mSuperResolution->ChooseInputSize(params, requested, candidates, platform, device, memory, flag, width,
                                      height);
}

std::set<int> SRScalingPipeline::GetSupportedRatios() {
    return SRSScale::SupportedRatios(GetModelScales(host));
}

// One entry per listed model in the host's order, whether or not the model is present on this
// machine. An option the model lacks becomes empty text.
std::vector<ScalingOperation> SRScalingPipeline::GetModelOperations() {
    std::vector<ScalingOperation> result;
    if (!host.GetModelInfo(GetCategory())) return result;
    const auto models = host.GetCategory(GetCategory());
    if (!models) return result;
    for (const ModelParams& model : *models) {
        auto style = model.options.find("style");
        auto scale = model.options.find("scale");
        result.emplace_back(style == model.options.end() ? std::string() : style->second,
                            scale == model.options.end() ? std::string() : scale->second);
    }
    return result;
}

// An operation without a network is the resize operation, so "not available" and "resize" are the
// same value and callers test IsResize. Init asks this way for the style's passes, the restorer
// and the "-jpeg" variant; an empty style name, meaning no restorer, gives the same answer.
ScalingOperation SRScalingPipeline::GetOperation(const std::string& style, const std::string& scale) {
    if (style.empty() || scale.empty()) return ScalingOperation();
    ScalingOperation wanted(style, scale);
    if (host.IsModelPresent(PassParams(wanted, GetCategory()))) return wanted;
    return ScalingOperation();
}

// The factors a style needs networks for to reach the target. With model scales 2 and 4, a ratio
// of 8 gives 4, 2. When no ratio can be derived or split, all scales above 1 come back, so only
// styles that cover every scale qualify. The target is a copy: completing it with the picture's
// size does not touch the caller's.
std::vector<int> SRScalingPipeline::TargetFactors(IImageAI& host, SRSScale target, PairF inputSize) {
    std::vector<int> factors;
    const std::vector<int> scales = ScalesAboveOne(GetModelScales(host));
    int ratio = 0;
    try {
        if (target.IsSet()) {
            if (inputSize.x > 0 && inputSize.y > 0) target.SetInputSize(inputSize.ToIntegral());
            ratio = target.GetModelScale(host).ToInt();
        }
    } catch (const std::exception&) {
        ratio = 0;  // a resolution without a picture: no scale can be derived
    }
    // Decompose would answer 1 with an empty list, which RunnableStyles takes to mean that nothing
    // runs. The explicit 1 makes it look for an x1 network instead.
    if (ratio == 1) return {1};
    if (ratio > 1 && Decompose(ratio, scales, factors)) return factors;
    return scales;
}

std::vector<std::string> SRScalingPipeline::RunnableStyles(IImageAI& host, const std::string& category,
                                                           const std::vector<int>& factors) {
    // Styles come out in the order of the host's option list, which matters because DefaultStyle
    // falls back to the first one. An unknown category or an empty factor list gives no styles.
    std::vector<std::string> result;
    const std::vector<std::string> categories = host.GetCategories();
    if (std::find(categories.begin(), categories.end(), category) == categories.end()) return result;
    for (const std::string& style : host.GetCategoryOptions(category, kStyleOption)) {
        if (IsCompressedVariant(style)) continue;
        bool runs = !factors.empty() && std::all_of(factors.begin(), factors.end(), [&](int factor) {
            ModelParams params;
            params.category = category;
            params.options = {{"style", style}, {"scale", "x" + std::to_string(factor)}};
            return host.IsModelPresent(params);
        });
        // A style without every factor still runs when its own scales make up their product (Init
        // plans it so: a user's x2 model runs x2, x2 for x4).
        if (!runs && !factors.empty() && factors != std::vector<int>{1}) {
            // The factors matter here only through their product. For 4, 2 the product is 8: a
            // user's style with only x2 runs it as 2, 2, 2, while one with only x4 fails, as 4
            // leaves 2. The factor list holding just 1 is kept out above, because Decompose
            // accepts 1 without any network and would let a style without an x1 model through.
            int ratio = 1;
            for (int factor : factors) ratio *= factor;
            const std::vector<int> own = ScalesAboveOne(StyleScales(host, category, style));
            std::vector<int> chained;
            runs = !own.empty() && Decompose(ratio, own, chained);
        }
        if (runs) result.push_back(style);
    }
    return result;
}

// Settles the default in three steps: the catalogue's named style, the first runnable style if the
// named one cannot run, then a lighter style if the speed table says so. The result is empty for
// an unknown category and may be a style that does not run when none does.
std::string SRScalingPipeline::DefaultStyle(IImageAI& host, const std::string& category, std::string* because) {
    if (because) because->clear();
    const std::vector<std::string> categories = host.GetCategories();
    if (std::find(categories.begin(), categories.end(), category) == categories.end()) return std::string();
    // A default must serve whichever ratio is picked later, so it is asked to cover every scale
    // above 1, not just those of one target.
    const std::vector<std::string> runnable =
        RunnableStyles(host, category, ScalesAboveOne(GetModelScales(host)));
    const auto info = host.GetModelInfo(category);
    const std::string named = info ? info->getDefaultValue(kStyleOption) : std::string();
    std::string chosen = named;
    if (named.empty() || std::find(runnable.begin(), runnable.end(), named) == runnable.end()) {
        // Nothing runs, so there is nothing to fall back to. The named style is returned as it
        // stands and the reason stays empty.
        if (runnable.empty()) return named;
        if (!named.empty())
            LOG_WARN("The catalogue's default style %s has no network here; %s is the default.",
                     named.c_str(), runnable.front().c_str());
        chosen = runnable.front();
    }
    // The default, never a style the user named, gives way to its family's light style where the
    // measured table puts the full networks over the budget on this processor.
    const ModelPrecision precision = host.Precision();
    const SpeedTable::StyleChoice choice = SpeedTable::ForDefaultStyle(
        chosen, precision.ProcessorClass(), precision.ForcesFloat(), [&](const std::string& light) {
            // The answer handed to the speed table on whether a light style may stand in: it needs
            // networks at both x2 and x4 here, or switching to it would lose a ratio.
            const int factors[] = {2, 4};
            return std::all_of(std::begin(factors), std::end(factors), [&](int factor) {
                ModelParams params;
                params.category = category;
                params.options = {{kStyleOption, light}, {"scale", "x" + std::to_string(factor)}};
                return host.IsModelPresent(params);
            });
        });
    LOG_INFO("Default style %s: %s", choice.style.c_str(), choice.because.c_str());
    if (because) *because = choice.because;
    return choice.style;
}

// The caller holds mEffectMutex. The source's condition is deliberately not among the cleared
// members: Init calls this first and consults mSource further down to choose the first network, so
// clearing it would lose what SetSourceFile found.
void SRScalingPipeline::ResetLocked() {
    mInputSize = PairF();
    mScalingStyle.clear();
    mScale.Clear();
    mStyleFor2Pass.clear();
    mPendingOperations.clear();
    mScalingOperations.clear();
}

// The parameters are values, not references, and must stay so: ReleaseModels passes this object's
// own members, which ResetLocked empties before they are read again. True means the plan was
// committed or the size was empty; false means no plan, with the request still stored if a network
// was missing.
bool SRScalingPipeline::Init(PairF inputSize, std::string style, SRSScale target, std::string styleFor2Pass) {
    // Completed before the reset, so a size this call refuses leaves the previous plan in place.
    // The label logged next already shows the target after the size limits were applied.
    target.SetInputSize(inputSize);
    LOG_INFO("ScalingPipilne Init, Style: %s, Scale: %s", style.c_str(), target.GetLabel().c_str());
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    ResetLocked();
    // A size without area is the empty pipeline (SetInputSize has cleared the target for it).
    if (inputSize.x <= 0 || inputSize.y <= 0) return true;
    mInputSize = inputSize;

    // The style only has to be listed in the category at this point. Whether its networks are
    // present is found out pass by pass below, where the message can name the missing scale.
    CHECK_FATAL(host.FindOptionIndex(GetCategory(), kStyleOption, style) >= 0 && target.IsSet(),
                "SRScalingPipeline::Init Error: Invalid parameters.");
    // The whole number the networks realise together; a resize makes up the difference. With model
    // scales 2 and 4, a picture of 1000x500 asked to fill 4096 needs 4.096. The supported ratios
    // around it are 4 and 8, 4.096 lies in the lower half between them, so the ratio is 4 and
    // 1.024 is left for the resize.
    const int ratio = target.GetModelScale(host).ToInt();
    std::vector<int> factors;
    if (ratio == 1) {
        factors.push_back(1);
    } else {
        // The style's own scales when they make up the ratio, else every model's scales (a style
        // lacking a pass is refused below, naming it).
        const std::vector<int> own = ScalesAboveOne(StyleScales(host, GetCategory(), style));
        if (own.empty() || !Decompose(ratio, own, factors)) {
            factors.clear();
            if (ratio < 1 || !Decompose(ratio, ScalesAboveOne(GetModelScales(host)), factors)) {
                LOG_ERROR("Error Target Ratio.");
                return false;
            }
        }
    }
    // Decompose gives the largest factor first; the plan runs the smallest first. For x8 as 2, 4
    // the picture between the passes is twice as wide as the source, not four times. The order
    // also decides which network meets the source and which one comes last, both used below.
    std::sort(factors.begin(), factors.end());

    mScalingStyle = style;
    mScale = target;
    mStyleFor2Pass = styleFor2Pass;
    for (int factor : factors) {
        ScalingOperation pass = GetOperation(style, "x" + std::to_string(factor));
        if (pass.IsResize()) {
            // No other style's network runs in its place: the caller offers only styles that run.
            mLastError =
                "The style " + style + " has no network at x" + std::to_string(factor) + " on this machine.";
            LOG_WARN("%s", mLastError.c_str());
            // The committed list was emptied by ResetLocked, so after a refusal neither list holds
            // a pass and filter will not run. Size, style and target stay set, so GetParameters
            // still reports the request and CurrentOperations tries to plan it again.
            mPendingOperations.clear();
            return false;
        }
        mPendingOperations.push_back(std::move(pass));
    }
    // The restorer is the second style's x1 network. It goes in front only if it exists and the
    // plan has no x1 pass of its own; at ratio 1 the style's own pass is already one.
    ScalingOperation prefix = GetOperation(styleFor2Pass, "x1");
    const bool hasUnitPass = std::any_of(mPendingOperations.begin(), mPendingOperations.end(),
                                         [](const ScalingOperation& p) { return p.GetScale() == 1; });
    const bool restorerFirst = !prefix.IsResize() && !hasUnitPass;
    mChoiceReason.clear();
    if (!mPendingOperations.empty()) {
        ScalingOperation& first = mPendingOperations.front();
        // The variant must match the first pass's scale exactly, such as "photo-jpeg" at x2 for
        // "photo" at x2, because it replaces that pass one for one. An x1 pass has no variant.
        ScalingOperation variant = first.GetScale() > 1
                                       ? GetOperation(first.style + kCompressedVariant, first.scale)
                                       : ScalingOperation();
        std::string why;
        // Judged for the first pass's scale, since the limits for a degraded source differ by
        // scale. The explanation is kept for GetChoice even when the ordinary network stays.
        const bool degraded = mSource.IsDegraded(first.GetScale(), &why);
        if (variant.IsResize()) {
            mChoiceReason = "the " + style + " style has one network at " + first.scale;
        } else if (restorerFirst) {
            // The restorer, when it runs first, has already taken the blocks away for the style's
            // own model.
            mChoiceReason = "the restorer runs first";
        } else {
            // Only the first pass meets the source's blocks and noise; later passes enlarge a
            // network's output.
            mChoiceReason = why;
            if (degraded) first = std::move(variant);
        }
    }
    if (restorerFirst) mPendingOperations.insert(mPendingOperations.begin(), prefix);

    // For 1000x500 filling 4096 at ratio 4, the resize goes before the x4 pass: 1024x512, then
    // 4096x2048. For a custom size of 3000x1500 the ratio is the next one up, 4, and the resize
    // comes last: 4000x2000, then 3000x1500.
    if (NeedsResizeLocked()) {
        // A resolution is reached by resizing at the lower size and letting the last model pass
        // produce the final one; a custom size is cut down after the last pass.
        auto at = mScale.UsesResolution() ? mPendingOperations.end() - 1 : mPendingOperations.end();
        mPendingOperations.insert(at, ScalingOperation());
    }
    // The last gate before committing: the factors must multiply to the ratio, and a needed resize
    // must be there. The x1 restorer does not change the product.
    CHECK_FATAL(IsPlanCompleteLocked(), "SRScalingPipeline Error: Building failed");
    mScalingOperations = mPendingOperations;
    return true;
}

// Notes how degraded the source file is, for the choice of the first network. It does not plan
// again: the new condition counts from the next Init. A file that cannot be examined sets the
// condition to unknown.
void SRScalingPipeline::SetSourceFile(const std::string& path) {
    struct stat facts {};
    const bool known = !path.empty() && ::stat(path.c_str(), &facts) == 0;
    const long long size = known ? static_cast<long long>(facts.st_size) : -1;
    const long long time =
        known ? static_cast<long long>(facts.st_mtim.tv_sec) * 1000000000LL + facts.st_mtim.tv_nsec : 0;
    {
        // The preview plans again at every change of the scale: the same file is not decoded again.
        std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
        // Path, size and modification time to the nanosecond together stand for the file's
        // content. An unknown file never matches, so it always overwrites what an earlier file
        // left.
        if (known && path == mSourcePath && size == mSourceSize && time == mSourceTime) return;
    }
    // Decoded before the lock: the picture may be large or on a slow disk.
    const SourceCondition condition = known ? SourceCondition::OfFile(path) : SourceCondition();
    LOG_INFO("Source condition of %s: quality %d, blockiness %.3f, noise %.2f", path.c_str(),
             condition.quality, condition.blockiness, condition.noise);
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    mSource = condition;
    mSourcePath = known ? path : std::string();
    mSourceSize = size;
    mSourceTime = time;
}

// A quality outside 1 to 100 is stored as -1, meaning unknown. The condition is built fresh, so
// setting a quality drops blockiness and noise measured earlier.
void SRScalingPipeline::SetSourceQuality(int quality) {
    SourceCondition condition;
    condition.quality = quality >= 1 && quality <= 100 ? quality : -1;
    SetSourceCondition(condition);
}

void SRScalingPipeline::SetSourceCondition(const SourceCondition& condition) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    mSource = condition;
    if (mSource.quality < 1 || mSource.quality > 100) mSource.quality = -1;
    // The condition no longer belongs to a file. With the path kept, SetSourceFile for the same
    // file would return early and leave this condition in force.
    mSourcePath.clear();
    mSourceSize = -1;
    mSourceTime = 0;
}

int SRScalingPipeline::GetSourceQuality() {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    return mSource.quality;
}

SourceCondition SRScalingPipeline::GetSourceCondition() {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    return mSource;
}

// Names the first pass that enlarges with a network, skipping a restorer and a resize. The
// catalogue's file is looked up under style and scale, as in "photo_x4", and that key itself is
// the answer when no file is listed. Both texts stay empty if no such pass exists.
void SRScalingPipeline::GetChoice(std::string& network, std::string& because) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    network.clear();
    because.clear();
    for (const ScalingOperation& pass : mScalingOperations) {
        if (pass.IsResize() || pass.GetScale() == 1) continue;
        const std::string key = pass.style + "_" + pass.scale;
        const auto info = host.GetModelInfo(GetCategory());
        network = info ? info->getModelFile(key) : std::string();
        if (network.empty()) network = key;
        because = mChoiceReason;
        return;
    }
}

// Called by SetModels, IsModelsReady and GetRefreshInformation while they hold the mutex, which
// works only because it is recursive.
bool SRScalingPipeline::IsInputSizeValid() {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    return mInputSize.IsInteger() && mInputSize.x > 0 && mInputSize.y > 0;
}

PairF SRScalingPipeline::GetInputSize() {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    return mInputSize;
}

// The pointer is set in the constructor and no method here replaces it, so it is read without the
// lock.
std::shared_ptr<SuperResolutionZELQAI> SRScalingPipeline::GetSuperResolutionEffect() {
    return mSuperResolution;
}

std::vector<ScalingOperation> SRScalingPipeline::GetPendingOperations() {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    return mPendingOperations;
}

std::vector<ScalingOperation> SRScalingPipeline::GetOperations() {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    return mScalingOperations;
}

void SRScalingPipeline::GetParameters(std::string& style, SRSScale& target, std::string& styleFor2Pass) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    style = mScalingStyle;
    target = mScale;
    styleFor2Pass = mStyleFor2Pass;
}

bool SRScalingPipeline::NeedsResizeLocked() {
    // Without an input size nothing is derived, and nothing needs resizing.
    if (!(mInputSize.IsInteger() && mInputSize.x > 0 && mInputSize.y > 0)) return false;
    // Asked only once the size is known to be valid, because the target's overall scale is derived
    // from it and a missing size is fatal there.
    return mScale.NeedsResize(host);
}

// Lists what may be appended next: 1 for a unit pass, -1 for the resize, and the scales from which
// the target can still be reached. With target 8, scales 2 and 4 and one x2 pending, 4 is left:
// both 2 (then 2 again) and 4 qualify. The caller holds the mutex.
std::vector<int> SRScalingPipeline::NextScalesLocked() {
    int product = 1;
    bool hasResize = false;
    bool hasUnit = false;
    for (const ScalingOperation& pass : mPendingOperations) {
        if (pass.IsResize()) {
            hasResize = true;
            continue;
        }
        product *= pass.GetScale();
        if (pass.GetScale() == 1) hasUnit = true;
    }
    const std::set<int> scales = GetModelScales(host);
    std::vector<int> result;
    if (!hasUnit && scales.count(1) > 0) result.push_back(1);
    if (!hasResize && NeedsResizeLocked()) result.push_back(-1);
    const int target = mScale.GetModelScale(host).ToInt();
    // If the passes so far do not divide the target, no further pass can reach it. The test for a
    // product of 0 or less must come first, since a remainder by zero is undefined.
    if (product <= 0 || target % product != 0) return result;
    const int rest = target / product;
    const std::vector<int> candidates = ScalesAboveOne(scales);
    // The candidates are descending for Decompose; walking them backwards returns the scales
    // ascending.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        std::vector<int> ignored;
        if (rest % *it == 0 && Decompose(rest / *it, candidates, ignored)) result.push_back(*it);
    }
    return result;
}

std::vector<int> SRScalingPipeline::GetNextScales() {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    return NextScalesLocked();
}

// An operation not among the next scales is refused and changes nothing. Only its scale is
// checked, so the caller answers for the style having a network there. Until the list realises the
// target, the previously committed plan stays the one that runs.
bool SRScalingPipeline::AppendOperation(ScalingOperation operation) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    const int number = operation.IsResize() ? -1 : operation.GetScale();
    const std::vector<int> next = NextScalesLocked();
    if (std::find(next.begin(), next.end(), number) == next.end()) return false;
    mPendingOperations.push_back(std::move(operation));
    if (IsPlanCompleteLocked()) mScalingOperations = mPendingOperations;
    return true;
}

// Only the list under construction is emptied. The committed plan keeps running until
// AppendOperation completes a new one.
void SRScalingPipeline::ClearPendingOperations() {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    mPendingOperations.clear();
}

// The order of the passes plays no part, only their product and whether a needed resize is
// present; a resize that is not needed does no harm. An empty list has the product 1 and so
// realises ratio 1. The product is a double because a long list restored from JSON could overflow
// an int.
bool SRScalingPipeline::IsPlanCompleteLocked() {
    double product = 1;
    bool hasResize = false;
    for (const ScalingOperation& pass : mPendingOperations) {
        if (pass.IsResize())
            hasResize = true;
        else
            product *= pass.GetScale();
    }
    if (!(ValueKey(product) == mScale.GetModelScale(host))) return false;
    return hasResize || !NeedsResizeLocked();
}

bool SRScalingPipeline::IsPlanComplete() {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    return IsPlanCompleteLocked();
}

bool SRScalingPipeline::IsUsingDefaultQueue() {
    return false;
}

// ---------------------------------------------------------------------------------------------
// Report and run

VideoAIEffect::RefreshInformation SRScalingPipeline::GetRefreshInformation(const PairF&) {
    // The argument is not used: the report describes the planned size, and filter compares that
    // with the actual picture. Without passes the output size equals the input size.
    RefreshInformation report;
    report.inputSize = GetInputSize();
    const std::vector<ScalingOperation> passes = GetOperations();
    ValueKey resizeFactor(1.0);
    {
        std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
        const bool hasResize =
            std::any_of(passes.begin(), passes.end(), [](const ScalingOperation& p) { return p.IsResize(); });
        // The factor exists only for a plan with a resize, and deriving it without a valid size
        // would be fatal. For a target scale of 4.096 realised by x4 it is 4.096 / 4 = 1.024.
        if (hasResize && IsInputSizeValid())
            resizeFactor = mScale.GetTargetScale(host) / mScale.GetModelScale(host);
    }
    // Follows the picture's size through the chain, each pass starting from the previous output:
    // 1000x500, resized by 1.024 to 1024x512, then x4 to 4096x2048. filter takes its pass sizes
    // from here.
    PairF cur = report.inputSize;
    for (const ScalingOperation& pass : passes) {
        PassInformation info;
        info.inputSize = cur;
        if (!pass.IsResize()) {
            // A local copy of the pointer, so rebinding it for the report leaves the model bound
            // in the plan as it is.
            std::shared_ptr<ModelSource> model = pass.model;
            host.RebindModelSource(model, pass.key.device);
            info.model = model;
            info.outputSize = cur * ValueKey(pass.GetScale());
            if (model) {
                const std::vector<std::string> paths =
                    model->file ? model->file->getFileNames() : std::vector<std::string>();
                info.name = paths.empty() ? std::string() : LastPathComponent(paths.front());
                info.modelInputSize = PairF(pass.key.width, pass.key.height);
                info.params = pass.key.params;
            } else {
                info.name = "Using Cache";
            }
        } else {
            info.name = "Tradition";
            info.outputSize = (cur * resizeFactor).ToIntegral();
        }
        cur = info.outputSize;
        report.passes.push_back(std::move(info));
    }
    report.outputSize = cur;

    LOG_INFO("Refresh Information:");
    LOG_INFO("Input Size   :%5d x %d", report.inputSize.x.ToInt(), report.inputSize.y.ToInt());
    LOG_INFO("Output Size  :%5d x %d\n", report.outputSize.x.ToInt(), report.outputSize.y.ToInt());
    LOG_INFO("Models Information:");
    for (const PassInformation& info : report.passes) {
        LOG_INFO("Input Size   :%5d x %d", info.inputSize.x.ToInt(), info.inputSize.y.ToInt());
        LOG_INFO("Output Size  :%5d x %d", info.outputSize.x.ToInt(), info.outputSize.y.ToInt());
        LOG_INFO("Model Name   : %s", info.name.c_str());
        for (const auto& [option, value] : info.params.options)
            LOG_INFO("%s  : %s", option.c_str(), value.c_str());
        LOG_INFO("Model Size   : %dx%d\n", info.modelInputSize.x.ToInt(), info.modelInputSize.y.ToInt());
    }
    LOG_INFO("\n");
    return report;
}

PairF SRScalingPipeline::GetOutputSize() {
    // Held across the whole call so that size and passes come from the same plan; the report takes
    // the lock again for each part it reads.
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    return GetRefreshInformation(mInputSize).outputSize;
}

void SRScalingPipeline::SetKeepPrecision(bool keep) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    mKeepPrecision = keep;
    // Switching off frees both 16-bit pictures at once, including a source set for a run that has
    // not started. Switch it on before handing over a source.
    if (!keep) {
        mPreciseOutput.release();
        mPreciseSource.release();
    }
}

// Serves one run: the next filter that gets as far as its passes takes the picture, used or not. A
// cv::Mat shares its pixels, so the caller should not write to them after handing them over.
void SRScalingPipeline::SetPreciseSource(cv::Mat source) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    mPreciseSource = std::move(source);
}

bool SRScalingPipeline::KeepsPrecision() {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    return mKeepPrecision;
}

cv::Mat SRScalingPipeline::TakePreciseOutput() {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    // Copying a cv::Mat copies only its header. After the release below the caller's copy is the
    // one that holds the pixels here, and a second call gives an empty picture.
    cv::Mat taken = mPreciseOutput;
    mPreciseOutput.release();
    return taken;
}

// Runs the committed plan on the first input: each pass reads current and writes target, and the
// last one writes straight into the output frame. Plan and report are copies, so the mutex is free
// while the networks run and a plan changed meanwhile counts from the next call. Runs on one
// pipeline must not overlap, as they share the inner effect and its 16-bit state.
bool SRScalingPipeline::filter(const std::shared_ptr<UniversalInfo>& info,
                               const std::shared_ptr<void>& context,
                               const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                               const std::shared_ptr<VideoFrame>& output) {
    if (inputs.empty()) return false;
    auto first = std::dynamic_pointer_cast<CVFrame>(inputs.front());
    if (!first || !first->HasMat()) return false;
    auto outputFrame = std::dynamic_pointer_cast<CVFrame>(output);
    if (!outputFrame) return false;

    const std::shared_ptr<cv::Mat> image = first->GetMat();
    const RefreshInformation report = GetRefreshInformation(PairF(image->cols, image->rows));
    if (report.passes.empty() || !PlannedFor(report, *image)) return false;
    const std::vector<ScalingOperation> passes = GetOperations();
    // Report and passes were read one after the other, so the plan may have changed in between.
    // The loop indexes both lists with one counter, which needs equal lengths.
    if (passes.size() != report.passes.size()) return false;

    int modelPasses = 0;
    for (const ScalingOperation& pass : passes)
        if (!pass.IsResize()) ++modelPasses;
    // Progress is divided among network passes only. A resize does not advance the stage, so it
    // reports under the number of the network pass that follows it.
    FilteringProgress progress(info, modelPasses);
    int stage = 0;
    std::shared_ptr<CVFrame> current = first;
    // The latest pass's result at 16 bits: from the source's own 16-bit picture when it has one
    // (every pass then carries it), else from the latest model pass's values, followed through the
    // plain resizes after it.
    bool keepPrecision = false;
    cv::Mat precise = TakePreciseSource(*image, keepPrecision);
    // Fixed before the loop, because precise is refilled by the passes. Testing it later would
    // mistake one pass's kept values for the source's own 16-bit picture and feed them to the next
    // network.
    const bool fromSource = !precise.empty();
    mSuperResolution->SetKeepWide(keepPrecision);
    for (size_t i = 0; i < passes.size(); ++i) {
        const ScalingOperation& pass = passes[i];
        const PassInformation& planned = report.passes[i];
        std::shared_ptr<VideoUniversalInfo> stageInfo = progress.MakeStageInfo(stage);
        // The global switch is looked at between passes; turning it off ends the run before the
        // next pass starts.
        if (!AIProcessingEnabled.load()) return false;
        const int width = planned.outputSize.x.ToInt();
        const int height = planned.outputSize.y.ToInt();
        if (stageInfo) stageInfo->outputSize = {width, height};
        const bool last = i + 1 == passes.size();
        std::shared_ptr<CVFrame> target = last ? outputFrame : CVFrame::Create();
        if (!pass.IsResize()) {
            ++stage;
            const std::shared_ptr<UniversalInfo> passInfo =
                stageInfo ? std::static_pointer_cast<UniversalInfo>(stageInfo) : info;
            if (!RunModelPass(i, pass, passInfo, context, current, target, precise, fromSource,
                              keepPrecision))
                return false;
        } else if (!RunResizePass(current, current == first, target, width, height, precise)) {
            return false;
        }
        // An intermediate image is freed as soon as the next one exists.
        if (current != first) current->SetMat(nullptr);
        current = target;
    }
    // The 16-bit result is published only if it matches the finished picture in size, so
    // TakePreciseOutput hands out either a picture of the output's size or nothing.
    if (keepPrecision && !precise.empty() && precise.cols == outputFrame->GetMat()->cols &&
        precise.rows == outputFrame->GetMat()->rows) {
        std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
        mPreciseOutput = precise;
    }
    return true;
}

bool SRScalingPipeline::PlannedFor(const RefreshInformation& report, const cv::Mat& image) {
    if (report.inputSize == PairF(image.cols, image.rows)) return true;
    // The pass sizes belong to the planned size; another image would come out at a size nobody
    // asked for.
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    mLastError = "The image is " + std::to_string(image.cols) + "x" + std::to_string(image.rows) +
                 " but the plan was made for " + std::to_string(report.inputSize.x.ToInt()) + "x" +
                 std::to_string(report.inputSize.y.ToInt()) + ".";
    LOG_WARN("%s", mLastError.c_str());
    return false;
}

cv::Mat SRScalingPipeline::TakePreciseSource(const cv::Mat& image, bool& keepPrecision) {
    cv::Mat precise;
    {
        // The previous run's output is dropped here, so a run that fails from now on cannot leave
        // an older picture to be taken as its own. The source is moved out even when precision is
        // off, so it cannot reach a later, different picture.
        std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
        keepPrecision = mKeepPrecision;
        mPreciseOutput.release();
        precise = std::move(mPreciseSource);
        mPreciseSource.release();
    }
    if (!keepPrecision || precise.empty()) return cv::Mat();
    // A 16-bit picture that does not fit is no error: the run goes on from the 8-bit image and
    // only the extra precision is lost.
    const bool fits = precise.depth() == CV_16U && (precise.channels() == 3 || precise.channels() == 4) &&
                      precise.cols == image.cols && precise.rows == image.rows;
    if (!fits) {
        LOG_WARN("The 16-bit source (%dx%d type %d) is not the %dx%d picture: its precision is not used.",
                 precise.cols, precise.rows, precise.type(), image.cols, image.rows);
        return cv::Mat();
    }
    if (precise.channels() == 3) return precise;
    // The model enlarges colour; the file's alpha is the finished picture's. The colour under its
    // fully transparent pixels is filled first, as the byte run's is.
    cv::Mat colour;
    cv::Mat alpha;
    // The conversion writes a new three-channel picture, so filling the hidden colour below does
    // not alter the pixels the caller handed over. The alpha is needed only for that fill and is
    // not returned.
    cv::cvtColor(precise, colour, cv::COLOR_RGBA2RGB);
    cv::extractChannel(precise, alpha, 3);
    HiddenColourFill::Fill(colour, alpha);
    return colour;
}

bool SRScalingPipeline::RunModelPass(size_t index, const ScalingOperation& pass,
                                     const std::shared_ptr<UniversalInfo>& passInfo,
                                     const std::shared_ptr<void>& context,
                                     const std::shared_ptr<CVFrame>& current,
                                     const std::shared_ptr<CVFrame>& target, cv::Mat& precise,
                                     bool fromSource, bool keepPrecision) {
    // On entry precise holds the 16-bit picture for this pass, if any; on success it holds the
    // pass's own 16-bit result when precision is kept, otherwise nothing.
    if (!pass.model) {
        // A pass without its model would only be a blurred enlargement: refuse it.
        std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
        mLastError = "The model of pass " + std::to_string(index + 1) + " (" + pass.style + " " + pass.scale +
                     ") is not set.";
        LOG_WARN("%s", mLastError.c_str());
        return false;
    }
    LOG_INFO("Start loading model: %s", pass.model->key.name.c_str());
    // The load comes before anything is handed to the inner effect, so a failure here leaves it
    // untouched, and the host's message becomes the pipeline's last error.
    if (!host.LoadModel(pass.model)) {
        std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
        mLastError = host.GetLastMessage();
        return false;
    }
    LOG_INFO("Start Super Resolution Filtration.");
    // Moved rather than copied, so this method does not keep the old picture alive during the run.
    // When the 16 bits did not come from the source, the release below just drops an earlier
    // pass's values, which this network does not read.
    if (fromSource && !precise.empty()) mSuperResolution->SetWideSource(std::move(precise));
    precise.release();
    const bool passOk = mSuperResolution->filter(passInfo, context, {current}, target);
    // A pass that ended before it took the 16-bit picture lets it go here.
    mSuperResolution->SetWideSource(cv::Mat());
    if (!passOk) {
        LOG_WARN("Super Resolution Failed.");
        return false;
    }
    LOG_INFO("End Super Resolution Filtration.");
    // Without the source's 16 bits a later model pass starts from the bytes, so only the last one's
    // values are kept.
    if (keepPrecision) precise = mSuperResolution->TakeWide();
    return true;
}

bool SRScalingPipeline::RunResizePass(const std::shared_ptr<CVFrame>& current, bool isSource,
                                      const std::shared_ptr<CVFrame>& target, int width, int height,
                                      cv::Mat& precise) {
    std::shared_ptr<cv::Mat> source = current->GetMat();
    if (!source) return false;
    auto resized = std::make_shared<cv::Mat>();
    if (!isSource) {
        // An intermediate picture goes once it is read: its rows are let go while the resize writes
        // the next one, not after.
        *resized = ConsumingResize::Run(*source, cv::Size(width, height));
    } else {
        // The first picture belongs to the caller and must survive the run, so it is read by an
        // ordinary resize into a new picture instead of being consumed.
        cv::resize(*source, *resized, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    }
    target->SetMat(resized);
    // The 16-bit picture goes through the same step to the same size, keeping it aligned with the
    // byte picture. It is written to a separate matrix, as its pixels may still be shared with the
    // caller.
    if (!precise.empty()) {
        cv::Mat resizedPrecise;
        cv::resize(precise, resizedPrecise, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
        precise = resizedPrecise;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Model binding

std::vector<VideoAIEffect::Operation> SRScalingPipeline::CurrentOperations(int device,
                                                                           const DeviceMemoryInfo& memory,
                                                                           PairF inputSize) {
    // Returns one entry per network pass, in plan order, with its key and no model. The caller
    // loads the models and gives the entries back to SetModels in the same order and number.
    // Resizes are left out.
    inputSize = inputSize.ToIntegral();
    bool replan = false;
    std::string style;
    SRSScale target;
    std::string styleFor2Pass;
    {
        std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
        // A plan is valid only for the size it was made for. An empty committed list means that
        // Init refused, the models' plan was never made or a restored one was incomplete, so
        // planning is tried again from the stored request.
        replan = !(inputSize == mInputSize) || mScalingOperations.empty();
        style = mScalingStyle;
        target = mScale;
        styleFor2Pass = mStyleFor2Pass;
    }
    // The result needs no test: a refused plan leaves the committed list empty, and the loop below
    // then returns no operations.
    if (replan) Init(inputSize, style, target, styleFor2Pass);

    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    std::vector<Operation> result;
    PairF cur = inputSize;
    // The pipeline answers the input-size question itself (and hands it to its inner effect); it
    // is only used during MakeModelKey, so a non-owning pointer is enough.
    const std::shared_ptr<InputSizeChooser> chooser(std::shared_ptr<InputSizeChooser>(),
                                                    static_cast<InputSizeChooser*>(this));
    for (ScalingOperation& pass : mScalingOperations) {
        const ModelParams params = PassParams(pass, GetCategory());
        // The key is made for the size of the picture that enters this pass, not the source's.
        // With a resize from 1000x500 to 1024x512 first, the x4 network is keyed for 1024x512. A
        // pass the host does not list, such as a resize, gets an empty key.
        pass.key = host.IsModelListed(params) ? host.MakeModelKey(chooser, params, cur, device, memory, false)
                                              : ModelKey();
        if (!pass.IsResize()) {
            result.push_back({GetCategory(), std::make_shared<ModelKey>(pass.key), nullptr});
            cur = cur * ValueKey(pass.GetScale());
        } else {
            // The same calculation and rounding as in GetRefreshInformation. The two must stay
            // alike, or networks would be keyed for a size other than the one filter gives them.
            cur = (cur * (mScale.GetTargetScale(host) / mScale.GetModelScale(host))).ToIntegral();
        }
    }
    mSuperResolution->SetWarmUpFirstTile(SuperResolutionZELQAI::NeedsWarmUp(device, memory));
    return result;
}

bool SRScalingPipeline::SetModels(std::vector<Operation> operations) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    CHECK_FATAL(IsInputSizeValid(), "UI Error: Pipeline SetModels while it's not inited.");
    // Pointers into the committed list, resizes skipped, so that entry i belongs to the i-th
    // network pass, as CurrentOperations returned them. The list must not change while they are in
    // use, which the lock ensures.
    std::vector<ScalingOperation*> modelPasses;
    for (ScalingOperation& pass : mScalingOperations)
        if (!pass.IsResize()) modelPasses.push_back(&pass);
    CHECK_FATAL(operations.size() == modelPasses.size(), "UI Error: Pipeline Set Wrong Models.");
    for (size_t i = 0; i < operations.size(); ++i) {
        const Operation& entry = operations[i];
        ScalingOperation& pass = *modelPasses[i];
        // Three names have to agree: the entry's key, the loaded model's key and the key this pass
        // got from CurrentOperations. That catches models loaded for an earlier plan or size,
        // whose keys differ, before they can be run.
        const bool matches = entry.key && entry.model && entry.key->name == entry.model->key.name &&
                             entry.key->name == pass.key.name;
        if (!matches) {
            LOG_WARN("SetModels Error: has key: %s, has model: %s, target key: %s",
                     entry.key ? entry.key->name.c_str() : "false",
                     entry.model ? entry.model->key.name.c_str() : "false", pass.key.name.c_str());
            CHECK_FATAL(false, "UI Error: Pipeline Set Wrong Models");
        }
        pass.model = entry.model;
    }
    return true;
}

bool SRScalingPipeline::IsModelsReady() {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    if (!IsInputSizeValid()) return false;
    return std::all_of(mScalingOperations.begin(), mScalingOperations.end(),
                       [](const ScalingOperation& pass) { return pass.IsResize() || pass.model != nullptr; });
}

void SRScalingPipeline::ReleaseModels() {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    // Planning anew from the stored request gives passes without models or keys, which lets the
    // old references go. CurrentOperations and SetModels must follow before the next run. Passes
    // appended by hand or restored from JSON are replaced by Init's own plan.
    Init(mInputSize, mScalingStyle, mScale, mStyleFor2Pass);
}

// ---------------------------------------------------------------------------------------------
// JSON

rapidjson::Value SRScalingPipeline::SerializePlan(rapidjson::Document& document, const std::string& category,
                                                  const std::string& style, const SRSScale& target,
                                                  const std::vector<ScalingOperation>& passes,
                                                  IImageAI& host) {
    // Texts are copied with the document's allocator, so the result does not depend on the
    // arguments' lifetime but must not outlive the document.
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("Category", rapidjson::Value(category.c_str(), allocator), allocator);
    object.AddMember("ScalingStyle", rapidjson::Value(style.c_str(), allocator), allocator);
    // The members written tell the reader the kind of target: two custom sides, or a resolution
    // with a scale. A ratio of 4 is stored as Resolution 0 with ModelScale 4, and "4k" as
    // Resolution 3. The input size is not stored; Unserialize completes the target with the
    // pipeline's own.
    if (target.HasCustomSize()) {
        object.AddMember("CustomSizeX", target.GetCustomSize().x.ToInt(), allocator);
        object.AddMember("CustomSizeY", target.GetCustomSize().y.ToInt(), allocator);
    } else {
        object.AddMember("Resolution", target.UsesResolution() ? target.GetResolution() : 0, allocator);
        // A resolution without an input size derives nothing; its reader ignores the number.
        const PairF input = target.GetInputSize();
        const bool derivable = target.UsesRatio() || (input.IsInteger() && input.x > 0 && input.y > 0);
        const double scale = derivable ? static_cast<double>(target.GetModelScale(host)) : 1.0;
        object.AddMember("ModelScale", rapidjson::Value(scale), allocator);
    }
    rapidjson::Value list(rapidjson::kArrayType);
    for (const ScalingOperation& pass : passes) {
        rapidjson::Value item(rapidjson::kObjectType);
        item.AddMember("ScalingStyle", rapidjson::Value(pass.style.c_str(), allocator), allocator);
        item.AddMember("ScalingScale", rapidjson::Value(pass.scale.c_str(), allocator), allocator);
        list.PushBack(item, allocator);
    }
    object.AddMember("mScalingOperations", list, allocator);
    return object;
}

bool SRScalingPipeline::UnserializePlan(const rapidjson::Value& value, std::string& category,
                                        std::string& style, SRSScale& target,
                                        std::vector<ScalingOperation>& passes, IImageAI& host) {
    // Everything is read into locals and assigned at the end, so a refusal by exception leaves the
    // arguments unchanged. So does a return of false, which means that the category or the style
    // is missing.
    if (!value.IsObject()) Refuse("plan", "must be an object");
    const rapidjson::Value* categoryValue = Find(value, "Category");
    const rapidjson::Value* styleValue = Find(value, "ScalingStyle");
    if (!categoryValue || !styleValue) return false;
    const std::string newCategory = ReadText(*categoryValue, "Category");
    const std::string newStyle = ReadText(*styleValue, "ScalingStyle");

    SRSScale newTarget = target;
    const rapidjson::Value* customX = Find(value, "CustomSizeX");
    const rapidjson::Value* customY = Find(value, "CustomSizeY");
    const rapidjson::Value* resolution = Find(value, "Resolution");
    const rapidjson::Value* modelScale = Find(value, "ModelScale");
    bool targetRead = true;
    // Custom sides win when a plan holds both kinds of target. Each side may be up to the largest
    // 32-bit number here; SetCustomSize brings it into its own limits.
    if (customX && customY) {
        const int64_t x = ReadWhole(*customX, "CustomSizeX", 1, std::numeric_limits<int32_t>::max());
        const int64_t y = ReadWhole(*customY, "CustomSizeY", 1, std::numeric_limits<int32_t>::max());
        newTarget.SetCustomSize(PairF(static_cast<double>(x), static_cast<double>(y)));
    } else if (resolution && modelScale) {
        const int64_t index = ReadWhole(*resolution, "Resolution", std::numeric_limits<int32_t>::min(),
                                        std::numeric_limits<int32_t>::max());
        if (index == 0) {
            const int64_t ratio = ReadWhole(*modelScale, "ModelScale", 1, 64);
            const std::set<int> supported = SRSScale::SupportedRatios(GetModelScales(host));
            // Tested before SetRatio, whose own check is fatal: a ratio this host's models cannot
            // make is a problem of the stored data and is reported as a SerializationException.
            if (supported.count(static_cast<int>(ratio)) == 0)
                Refuse("ModelScale", "is not a supported ratio");
            newTarget.SetRatio(static_cast<int>(ratio), host);
        } else {
            if (!modelScale->IsNumber()) Refuse("ModelScale", "must be a number");
            // A resolution outside 1 to 4 is ignored, and the target keeps the value the caller
            // passed in.
            if (index >= 1 && index <= 4) newTarget.SetResolution(static_cast<int>(index));
        }
    } else {
        // Without a target the passes are not read either.
        targetRead = false;
    }

    std::vector<ScalingOperation> newPasses = passes;
    if (targetRead) {
        const rapidjson::Value* list = Find(value, "mScalingOperations");
        if (!list) {
            // A target stored without a pass list clears the passes, since the caller's belonged
            // to another target.
            newPasses.clear();
        } else {
            if (!list->IsArray()) Refuse("mScalingOperations", "must be an array");
            std::vector<ScalingOperation> read;
            bool complete = true;
            for (const rapidjson::Value& item : list->GetArray()) {
                const rapidjson::Value* passStyle = item.IsObject() ? Find(item, "ScalingStyle") : nullptr;
                const rapidjson::Value* passScale = item.IsObject() ? Find(item, "ScalingScale") : nullptr;
                if (!passStyle || !passScale) {
                    // One incomplete item discards the whole list, as a chain with a gap would
                    // enlarge by the wrong factor; the caller's passes are then kept. The
                    // remaining items are still read, so a malformed one is still refused.
                    complete = false;
                    continue;
                }
                ScalingOperation pass(ReadText(*passStyle, "ScalingStyle"),
                                      ReadText(*passScale, "ScalingScale"));
                if (!IsScaleText(pass.scale)) Refuse("ScalingScale", "is not a scale");
                // "styleIndex" and "scaleIndex" are older writers' extras: read when present, never needed.
                if (const rapidjson::Value* index = Find(item, "styleIndex"); index && !index->IsNumber())
                    Refuse("styleIndex", "must be a number");
                if (const rapidjson::Value* index = Find(item, "scaleIndex"); index && !index->IsNumber())
                    Refuse("scaleIndex", "must be a number");
                read.push_back(std::move(pass));
            }
            if (complete) newPasses = std::move(read);
        }
    }
    category = newCategory;
    style = newStyle;
    target = newTarget;
    passes = std::move(newPasses);
    return true;
}

rapidjson::Value SRScalingPipeline::Serialize(rapidjson::Document& document) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    // The committed passes are stored, not the list under construction, so a half-built plan is
    // never written.
    rapidjson::Value object =
        SerializePlan(document, GetCategory(), mScalingStyle, mScale, mScalingOperations, host);
    object.AddMember("StyleFor2Pass", rapidjson::Value(mStyleFor2Pass.c_str(), document.GetAllocator()),
                     document.GetAllocator());
    // Written only for a source degraded at some scale, so the stored form of every other plan
    // is as before. The flag stays for readers that know no quality.
    if (mSource.IsDegraded(2, nullptr)) {
        object.AddMember("CompressedSource", true, document.GetAllocator());
        // An unknown quality of -1 is left out, because Unserialize refuses numbers outside 1 to
        // 100.
        if (mSource.quality > 0) object.AddMember("SourceQuality", mSource.quality, document.GetAllocator());
        if (mSource.IsMeasured()) {
            object.AddMember("SourceBlockiness", mSource.blockiness, document.GetAllocator());
            object.AddMember("SourceNoise", mSource.noise, document.GetAllocator());
        }
    }
    return object;
}

bool SRScalingPipeline::Unserialize(const rapidjson::Value& value) {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    if (!value.IsObject()) Refuse("pipeline", "must be an object");
    // As in UnserializePlan, all reading goes into locals. Nothing is assigned to the pipeline
    // before the last check has passed, so a refused document leaves it as it was.
    std::string category;
    std::string style = mScalingStyle;
    SRSScale target = mScale;
    std::vector<ScalingOperation> pending = mPendingOperations;
    // Given the current style, target and passes as starting values, so whatever the document
    // leaves out keeps its present state. This also holds when the category or style is missing;
    // the members below are still read.
    UnserializePlan(value, category, style, target, pending, host);
    std::string styleFor2Pass = mStyleFor2Pass;
    if (const rapidjson::Value* second = Find(value, "StyleFor2Pass"))
        styleFor2Pass = ReadText(*second, "StyleFor2Pass");
    SourceCondition source;
    bool compressed = false;
    if (const rapidjson::Value* kind = Find(value, "CompressedSource")) {
        if (!kind->IsBool()) Refuse("CompressedSource", "must be true or false");
        compressed = kind->GetBool();
    }
    if (const rapidjson::Value* stored = Find(value, "SourceQuality")) {
        if (!stored->IsInt() || stored->GetInt() < 1 || stored->GetInt() > 100)
            Refuse("SourceQuality", "must be a whole number from 1 to 100");
        source.quality = stored->GetInt();
    }
    const rapidjson::Value* blockiness = Find(value, "SourceBlockiness");
    const rapidjson::Value* noise = Find(value, "SourceNoise");
    if (blockiness || noise) {
        // The two measurements are meaningful only together, so one without the other is refused,
        // and the message names the absent one.
        if (!blockiness || !noise) Refuse(blockiness ? "SourceNoise" : "SourceBlockiness", "is missing");
        if (!blockiness->IsNumber() || !std::isfinite(blockiness->GetDouble()) || blockiness->GetDouble() < 0)
            Refuse("SourceBlockiness", "must be a number of at least 0");
        if (!noise->IsNumber() || !std::isfinite(noise->GetDouble()) || noise->GetDouble() < 0)
            Refuse("SourceNoise", "must be a number of at least 0");
        source.blockiness = blockiness->GetDouble();
        source.noise = noise->GetDouble();
    }
    // A plan stored before the limits differed by scale counted its source compressed at every
    // scale: the quality of the lowest limit keeps it so.
    if (compressed && source.quality < 0 && !source.IsMeasured())
        source.quality = JpegQuality::kCompressedLimitX4;
    // The input size was accepted before, so completing the target cannot fail.
    target.SetInputSize(mInputSize);

    mScalingStyle = style;
    mScale = target;
    // Passes read from JSON carry only style and scale. They have no keys or models until
    // CurrentOperations and SetModels have supplied them.
    mPendingOperations = std::move(pending);
    mStyleFor2Pass = styleFor2Pass;
    mSource = source;
    // The restored condition does not come from the file examined last. Forgetting the path makes
    // the next SetSourceFile examine its file even if it is the same one.
    mSourcePath.clear();
    mSourceSize = -1;
    // A plan that does not realise the restored request must not run in its place: without a
    // complete plan the next CurrentOperations plans anew.
    if (IsPlanCompleteLocked())
        mScalingOperations = mPendingOperations;
    else
        mScalingOperations.clear();
    return true;
}

rapidjson::Value SRScalingPipeline::SerializePlanTable(rapidjson::Document& document,
                                                       const DefaultQueueMap& table) {
    rapidjson::Value array(rapidjson::kArrayType);
    // Entries are written in the table's own order, and the host used to derive their scales is
    // the one its comparator holds, not necessarily the process's.
    for (const auto& [key, passes] : table) {
        array.PushBack(
            SerializePlan(document, key.category, key.style, key.target, passes, *table.key_comp().host),
            document.GetAllocator());
    }
    return array;
}

void SRScalingPipeline::UnserializePlanTable(const rapidjson::Value& value, DefaultQueueMap& table) {
    if (!value.IsArray()) Refuse("plan table", "must be an array");
    // Filled separately and swapped in at the end, so a refusal halfway leaves the caller's table
    // whole. It takes over the comparator, and with it the host that orders the keys.
    DefaultQueueMap read(table.key_comp());
    std::string tableCategory;
    bool first = true;
    for (const rapidjson::Value& item : value.GetArray()) {
        DefaultQueueKey key;
        std::vector<ScalingOperation> passes;
        if (!UnserializePlan(item, key.category, key.style, key.target, passes, *table.key_comp().host))
            Refuse("Category", "or \"ScalingStyle\" is missing");
        if (first) tableCategory = key.category;
        first = false;
        // Keys of two categories cannot be ordered: refuse the table instead of failing later.
        if (key.category != tableCategory) Refuse("Category", "differs within one table");
        // emplace does not overwrite, so the first of two entries with equal keys counts, as with
        // repeated member names in Find.
        read.emplace(std::move(key), std::move(passes));
    }
    table.swap(read);
}

// ---------------------------------------------------------------------------------------------
// Whole-effect operations

bool SRScalingPipeline::Reset(const std::shared_ptr<AttributeEvent>&) {
    LOG_INFO("SRScalingPipeline::Reset");
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    // Read before the size is cleared: the return value tells whether there was a request to drop.
    const bool had = !(mInputSize == PairF());
    ResetLocked();
    // Unlike ResetLocked alone, a full reset also forgets the source, so its condition has to be
    // set again before the next plan.
    mSource = SourceCondition();
    mSourcePath.clear();
    mSourceSize = -1;
    mChoiceReason.clear();
    return had;
}

bool SRScalingPipeline::CopyFrom(const std::shared_ptr<Effect>& other) {
    auto source = std::dynamic_pointer_cast<SRScalingPipeline>(other);
    if (!source) return false;
    // Copying onto itself skips the transfer and goes straight to the base class.
    if (source.get() != this) {
        // Read the source under its own lock first, so two pipelines copying each other never
        // hold both locks.
        PairF input;
        std::string style;
        SRSScale target;
        std::string styleFor2Pass;
        std::vector<ScalingOperation> pending;
        std::vector<ScalingOperation> committed;
        SourceCondition condition;
        std::string sourcePath;
        long long sourceSize = -1;
        long long sourceTime = 0;
        std::string reason;
        {
            std::lock_guard<std::recursive_mutex> lock(source->mEffectMutex);
            condition = source->mSource;
            sourcePath = source->mSourcePath;
            sourceSize = source->mSourceSize;
            sourceTime = source->mSourceTime;
            reason = source->mChoiceReason;
            input = source->mInputSize;
            style = source->mScalingStyle;
            target = source->mScale;
            styleFor2Pass = source->mStyleFor2Pass;
            pending = source->mPendingOperations;
            // The passes are copied with their keys and model pointers, so the copy uses the
            // models already bound. The 16-bit setting and pictures are not taken over; they
            // remain each pipeline's own.
            committed = source->mScalingOperations;
        }
        Lock();
        mInputSize = input;
        mScalingStyle = style;
        mScale = target;
        mStyleFor2Pass = styleFor2Pass;
        mPendingOperations = std::move(pending);
        mScalingOperations = std::move(committed);
        mSource = condition;
        mSourcePath = sourcePath;
        mSourceSize = sourceSize;
        mSourceTime = sourceTime;
        mChoiceReason = reason;
        Unlock();
    }
    return Effect::CopyFrom(other);
}

std::shared_ptr<Effect> SRScalingPipeline::Clone(Effect* parent) {
    auto self = shared_from_this();  // std::bad_weak_ptr when no shared pointer owns this pipeline
    // Resource and host are shared with the original, while the constructor gives the copy an
    // inner effect of its own, so the 16-bit state kept there is not shared between the two.
    auto copy = std::make_shared<SRScalingPipeline>(GetResource(), parent, host);
    copy->CopyFrom(self);
    return copy;
}
