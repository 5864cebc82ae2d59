/*
 * Keeps a block's effects in numbered groups, links them to their attribute and numbers them per
 * resource. Lookups walk the groups in ascending order through one shared visitor, and copies
 * either pair effects with those of another attribute or bring new ones in. Saved data is applied
 * to effects that already exist, so the groups must be filled before it is read. The owner block
 * is a raw pointer that has to be released when the block goes, while effects are shared and can
 * outlive the attribute.
 */
#include "src/model/effectmodel/MediaAttribute.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/EffectResource.h"
#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/Stream.h"
#include "src/model/effectmodel/Attribute/BlockAttribute.h"
#include "src/foundation/utils/Logging.h"

namespace {

// The render chain, in drawing order.
constexpr int32_t kRenderGroups[] = {1, 2, 3, 5};

// Walks depth first: the effect, its mask tree, then its children. A disabled effect is left out
// but still descended into, so an enabled child of a disabled parent is listed.
void CollectEnabledTree(const std::shared_ptr<Effect>& effect, MediaAttribute::EffectList& out) {
    if (!effect) return;
    if (effect->IsEnabled()) out.push_back(effect);
    CollectEnabledTree(effect->GetMaskEffect(), out);
    for (const auto& child : effect->GetChildEffects()) CollectEnabledTree(child, out);
}

}  // namespace

MediaAttribute::MediaAttribute(std::shared_ptr<Resource> resource, std::shared_ptr<Stream> stream,
                               EffectGroups groups, BlockAttribute* owner)
    : resource(std::move(resource)), currentStream(std::move(stream)), owner(owner) {
    // One counter per resource runs across all groups. With a resource twice in group 1 and once
    // in group 3, the numbers are 1, 2 and 3. Null entries use up no number but keep their place
    // in the list.
    std::unordered_map<std::string, uint64_t> counters;
    for (auto& [number, effects] : groups) {
        for (const auto& effect : effects) {
            if (!effect) continue;
            effect->SetOwner(this);
            uint64_t& counter = counters[effect->GetResourceUuid()];
            ++counter;
            effect->AssignChildIndex(counter);
        }
    }
    // The move comes last because the loop above still reads `groups`.
    effectGroups = std::move(groups);
}

MediaAttribute::MediaAttribute(std::shared_ptr<Resource> resource, std::shared_ptr<Stream> stream,
                               const EffectList& effects, BlockAttribute* owner)
    : resource(std::move(resource)), currentStream(std::move(stream)), owner(owner) {
    for (const auto& effect : effects) {
        if (!effect) continue;
        effect->SetOwner(this);
        effect->AssignChildIndex(1);
    }
    effectGroups[1] = effects;
}

// The body runs before the members are destroyed, so the groups can still be walked here.
MediaAttribute::~MediaAttribute() {
    // Effects may be held on by others (panels, presets, commands); their link back goes with this.
    for (auto& [number, effects] : effectGroups) {
        for (const auto& effect : effects) {
            if (effect) effect->ReleaseOwner(this);
        }
    }
}

// Null entries are skipped, so visitors may use the effect unchecked. No lock is taken here;
// callers that need one hold it already. A visitor must not add or remove effects, since that can
// invalidate the iterators in use.
template <typename Visit>
void MediaAttribute::ForEachEffect(Visit&& visit) {
    for (auto& [number, effects] : effectGroups) {
        for (const auto& effect : effects) {
            if (effect) visit(number, effect);
        }
    }
}

rapidjson::Value MediaAttribute::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    // A missing stream and a negative index are both written as kNoStreamIndex.
    const uint32_t index = currentStream && currentStream->index >= 0
                               ? static_cast<uint32_t>(currentStream->index)
                               : kNoStreamIndex;
    object.AddMember("index", rapidjson::Value(index), allocator);
    rapidjson::Value effects(rapidjson::kObjectType);
    ForEachEffect([&](int32_t, const std::shared_ptr<Effect>& effect) {
        // Passing the allocator makes the key a copy of the id, so it stays valid after the string
        // returned by GetId is gone.
        rapidjson::Value key(effect->GetId().c_str(),
                             static_cast<rapidjson::SizeType>(effect->GetId().size()), allocator);
        effects.AddMember(key, effect->Serialize(document), allocator);
    });
    object.AddMember("effects", effects, allocator);
    return object;
}

bool MediaAttribute::Unserialize(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    auto index = value.FindMember("index");
    // The "no stream" value 4294967295 does not fit a signed int, so IsInt fails and the current
    // stream stays. An index that matches no stream changes nothing either.
    if (index != value.MemberEnd() && index->value.IsInt()) {
        const int32_t wanted = index->value.GetInt();
        for (const auto& stream : streams) {
            if (stream && stream->index == wanted) currentStream = stream;
        }
    }
    auto effects = value.FindMember("effects");
    if (effects != value.MemberEnd() && effects->value.IsObject()) {
        for (const auto& member : effects->value.GetObject()) {
            std::string effectId(member.name.GetString(), member.name.GetStringLength());
            // The lookup covers enabled effects only, masks and children included. An id it does
            // not find is passed over.
            if (auto effect = FindEffectById(effectId)) effect->Unserialize(member.value);
        }
    }
    return true;
}

bool MediaAttribute::CopyFrom(const std::shared_ptr<MediaAttribute>& other) {
    if (!other) return false;
    if (other.get() == this) return true;
    // The resource is checked before anything is taken over, so a refused copy changes nothing.
    if (resource && resource != other->resource) {
        LOG_ERROR("MediaAttribute copy from another wich has different resource.");
        return false;
    }
    id = other->id;
    if (!resource) resource = other->resource;
    currentStream = other->currentStream;
    cache.reset();

    // This is a copy of the lists, taken under the other's lock, so the loops below do not depend
    // on its groups staying unchanged. The effects themselves are still shared.
    EffectGroups theirs = other->GetEffectGroups();
    for (auto& [number, sourceEffects] : theirs) {
        if (number == kAddedGroup) continue;
        EffectList& mine = effectGroups[number];
        // Pairs up to the shorter group; the other's further effects are cloned in.
        const size_t paired = std::min(mine.size(), sourceEffects.size());
        for (size_t i = 0; i < paired; ++i) {
            if (mine[i] && sourceEffects[i]) mine[i]->CopyFrom(sourceEffects[i]);
        }
        for (size_t i = paired; i < sourceEffects.size(); ++i) {
            if (!sourceEffects[i]) continue;
            std::shared_ptr<Effect> copy = sourceEffects[i]->Clone(nullptr);
            if (!copy) continue;
            copy->SetOwner(this);
            mine.push_back(copy);
        }
    }

    EffectList& added = effectGroups[kAddedGroup];
    const EffectList& theirAdded = theirs[kAddedGroup];
    // Group 2 can differ in content and order, so position says nothing and effects are matched by
    // id. If an id occurs twice, the first effect keeps it.
    std::unordered_map<std::string, std::shared_ptr<Effect>> byId;
    for (const auto& effect : added) {
        if (effect) byId.emplace(effect->GetId(), effect);
    }
    // The new list follows the other's order. With a and b here and b and c there, the result is
    // the existing b, then a clone of c, and a leaves the group. Reusing b keeps outside
    // references to it valid.
    EffectList rebuilt;
    for (const auto& source : theirAdded) {
        if (!source) continue;
        auto found = byId.find(source->GetId());
        if (found != byId.end()) {
            found->second->CopyFrom(source);
            rebuilt.push_back(found->second);
        } else if (std::shared_ptr<Effect> copy = source->Clone(nullptr)) {
            copy->SetOwner(this);
            rebuilt.push_back(copy);
        }
    }
    added = std::move(rebuilt);
    return true;
}

bool MediaAttribute::CopyValuesFrom(const std::shared_ptr<MediaAttribute>& other,
                                    const std::shared_ptr<BlockDuration>& otherDuration) {
    if (!other) return false;
    bool changed = false;
    EffectList mineFixed = GetFixedEffects();
    EffectList theirFixed = other->GetFixedEffects();
    for (const auto& effect : mineFixed) {
        // The first fixed effect of the same resource is the source, and it can serve several
        // effects here because nothing is removed from the list.
        auto match =
            std::find_if(theirFixed.begin(), theirFixed.end(), [&](const std::shared_ptr<Effect>& f) {
                return f->GetResourceUuid() == effect->GetResourceUuid();
            });
        if (match != theirFixed.end() && effect->CopyValuesFrom(*match, otherDuration)) changed = true;
    }

    // The other's mutex is held only while its list is copied, not during the value copies that
    // follow.
    EffectList remaining;
    {
        std::lock_guard lock(other->mutex);
        remaining = other->effectGroups[kAddedGroup];
    }
    EffectList mineAdded = effectGroups[kAddedGroup];
    for (const auto& effect : mineAdded) {
        if (!effect) continue;
        auto match = std::find_if(remaining.begin(), remaining.end(), [&](const std::shared_ptr<Effect>& f) {
            return f && f->GetResourceUuid() == effect->GetResourceUuid();
        });
        if (match == remaining.end()) continue;
        effect->CopyValuesFrom(*match, otherDuration);
        // A used source is taken out, so two added effects of one resource pair first with first
        // and second with second. What remains has no partner here.
        remaining.erase(match);
    }

    // Unpaired sources are made anew from their effect resource with this block's duration, not
    // the other's. Without an owner block or a duration, none are created.
    std::shared_ptr<BlockDuration> ownDuration = owner != nullptr ? owner->GetBlockDuration() : nullptr;
    if (ownDuration) {
        for (const auto& source : remaining) {
            if (!source) continue;
            auto effectResource = std::dynamic_pointer_cast<EffectResource>(source->GetResource());
            if (!effectResource) continue;
            if (std::shared_ptr<Effect> created = effectResource->CreateEffect(ownDuration))
                AddEffect(created);
        }
    }
    return changed;
}

bool MediaAttribute::ApplyPreset(AttributePreset*, const TimeKey&, const TimeKey&,
                                 const std::shared_ptr<AttributeEvent>&) {
    return false;
}

bool MediaAttribute::SelectStream(const std::shared_ptr<Stream>& stream) {
    if (!stream) return false;
    if (std::find(streams.begin(), streams.end(), stream) == streams.end()) return false;
    currentStream = stream;
    return true;
}

void MediaAttribute::SetOwnerBlock(BlockAttribute* block) {
    // A later call is ignored while an owner is set; only after ReleaseOwnerBlock can another
    // block take its place.
    if (owner == nullptr) owner = block;
}

void MediaAttribute::ReleaseOwnerBlock(const BlockAttribute* block) {
    // The comparison keeps a block that is not the owner from detaching the attribute from its
    // real one.
    if (owner == block) owner = nullptr;
}

std::shared_ptr<BlockAttribute> MediaAttribute::GetBlockAttribute() const {
    if (owner == nullptr) return nullptr;
    // The owner must itself be held by a shared pointer at this moment, since the result shares
    // that ownership.
    return owner->shared_from_this();
}

std::shared_ptr<EventManagerSender> MediaAttribute::GetEventManager() const {
    if (owner == nullptr) return nullptr;
    return owner->GetEventManager();
}

// Groups 0 and 4 are left out. Null entries are passed along, so callers have to check each
// pointer. The lock matters even for this lookup, because indexing the map inserts a missing
// group.
MediaAttribute::EffectList MediaAttribute::GetRenderEffects() {
    std::lock_guard lock(mutex);
    EffectList result;
    for (int32_t number : kRenderGroups) {
        const EffectList& group = effectGroups[number];
        result.insert(result.end(), group.begin(), group.end());
    }
    return result;
}

MediaAttribute::EffectList MediaAttribute::GetEnabledEffects() {
    std::lock_guard lock(mutex);
    EffectList result;
    ForEachEffect([&](int32_t, const std::shared_ptr<Effect>& effect) {
        if (effect->IsEnabled()) result.push_back(effect);
    });
    return result;
}

MediaAttribute::EffectList MediaAttribute::GetEnabledEffectTree() {
    std::lock_guard lock(mutex);
    EffectList result;
    ForEachEffect(
        [&](int32_t, const std::shared_ptr<Effect>& effect) { CollectEnabledTree(effect, result); });
    return result;
}

// GetEnabledEffectTree locks the same mutex again, which works only because it is recursive. The
// first match in walking order wins, and null means that no enabled effect has the id.
std::shared_ptr<Effect> MediaAttribute::FindEffectById(const std::string& effectId) {
    std::lock_guard lock(mutex);
    for (const auto& effect : GetEnabledEffectTree()) {
        if (effect->GetId() == effectId) return effect;
    }
    return nullptr;
}

MediaAttribute::EffectList MediaAttribute::GetEnabledEffectsOfResource(const std::string& resourceUuid) {
    std::lock_guard lock(mutex);
    EffectList result;
    ForEachEffect([&](int32_t, const std::shared_ptr<Effect>& effect) {
        if (effect->IsEnabled() && effect->GetResourceUuid() == resourceUuid) result.push_back(effect);
    });
    return result;
}

// Resource and number are both needed, as one resource can occur several times. This also relies
// on the recursive mutex.
std::shared_ptr<Effect> MediaAttribute::FindEnabledEffectByResource(const std::string& resourceUuid,
                                                                    uint64_t childIndex) {
    std::lock_guard lock(mutex);
    for (const auto& effect : GetEnabledEffectsOfResource(resourceUuid)) {
        if (effect->GetChildIndex() == childIndex) return effect;
    }
    return nullptr;
}

// The result has no null entries, which CopyValuesFrom relies on when it uses them unchecked.
MediaAttribute::EffectList MediaAttribute::GetFixedEffects() {
    EffectList result;
    ForEachEffect([&](int32_t number, const std::shared_ptr<Effect>& effect) {
        if (number != kAddedGroup) result.push_back(effect);
    });
    return result;
}

MediaAttribute::EffectGroups MediaAttribute::GetEffectGroups() {
    std::lock_guard lock(mutex);
    return effectGroups;
}

void MediaAttribute::AddEffect(const std::shared_ptr<Effect>& effect) {
    if (!effect) return;
    EffectList& added = effectGroups[kAddedGroup];
    // The new number is one above the highest for this resource in group 2. With 1 and 3 present
    // the next is 4, so the gap is not filled and no number in use there is given twice.
    uint64_t highest = 0;
    for (const auto& present : added) {
        if (present && present->GetResourceUuid() == effect->GetResourceUuid())
            highest = std::max(highest, present->GetChildIndex());
    }
    effect->SetOwner(this);
    effect->AssignChildIndex(highest + 1);
    added.push_back(effect);
}

std::shared_ptr<Effect> MediaAttribute::CreateEffect(const std::shared_ptr<Resource>&,
                                                     const std::shared_ptr<BlockDuration>&,
                                                     const std::string&) {
    return nullptr;
}

bool MediaAttribute::ResetEffects(const std::shared_ptr<AttributeEvent>& event) {
    // Clearing comes first, so the added effects are dropped without being reset and only the
    // fixed ones receive the event.
    effectGroups[kAddedGroup].clear();
    bool changed = false;
    ForEachEffect([&](int32_t, const std::shared_ptr<Effect>& effect) {
        if (effect->Reset(event)) changed = true;
    });
    return changed;
}

// Disabled effects get the cut too, so their timing follows the block while they are off. Only
// top-level effects are called from here.
void MediaAttribute::CutEffects(CutInfo fileRecord, CutInfo blockRecord) {
    std::lock_guard lock(mutex);
    ForEachEffect(
        [&](int32_t, const std::shared_ptr<Effect>& effect) { effect->Cut(fileRecord, blockRecord); });
}

void MediaAttribute::ResetEffectsForDuration(const TimeKey& fileDuration,
                                             const TimeKey& sourceBlockDuration) {
    std::lock_guard lock(mutex);
    ForEachEffect([&](int32_t, const std::shared_ptr<Effect>& effect) {
        effect->ResetForDuration(fileDuration, sourceBlockDuration);
    });
}

void MediaAttribute::StretchEffects(StretchedInfoVec fileRecord, StretchedInfoVec blockRecord) {
    std::lock_guard lock(mutex);
    ForEachEffect(
        [&](int32_t, const std::shared_ptr<Effect>& effect) { effect->Stretch(fileRecord, blockRecord); });
}
