#pragma once
// The makers of the effect resources a media resource puts into its default effect chain, by the
// effect resource's class name. Each effect library registers its own maker (the media library
// cannot link every effect); a chain built while a maker is missing leaves that effect out with a
// warning naming it. The subtitle effect, which needs the media resource and a length, has its own
// maker.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/foundation/utils/TimeKey.h"

class Effect;
class EffectResource;
class Resource;

class EffectResourceMakers {
public:
    using Maker = std::function<std::shared_ptr<EffectResource>()>;
    // (media resource, play length) → a subtitle effect, named by the caller.
    using SubtitleMaker = std::function<std::shared_ptr<Effect>(std::shared_ptr<Resource>, const TimeKey&)>;

    // Replaces an earlier maker of the same name; an empty maker removes it.
    static void Register(const std::string& name, Maker maker);
    static void RegisterSubtitle(SubtitleMaker maker);
    static bool Has(const std::string& name);
    // The names that have a maker, in name order.
    static std::vector<std::string> Names();
    // A new resource, or empty (with a WARN naming the class) when no maker is registered or it made none.
    static std::shared_ptr<EffectResource> Make(const std::string& name);
    // The names Make was asked for in this process and made nothing for, each once, in the order
    // first asked: what the default chains left out.
    static std::vector<std::string> Missed();
    // Empty, with a WARN, without a subtitle maker.
    static std::shared_ptr<Effect> MakeSubtitle(std::shared_ptr<Resource> media, const TimeKey& playLength);
};
