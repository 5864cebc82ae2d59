/*
 * Keeps one preset set for the process behind a mutex and moves styling between a title and a
 * preset. Each operation on a title takes one of its children, steps up to the parent title and
 * works through that title's child list. Colour layers, borders and shadows are matched by their
 * order among their own kind, so the capturing loop and the applying loop must include and skip
 * the same children. Saving builds on capturing and needs the set to have been loaded before.
 */
#include "src/effects/titles/plugin/TextPresets.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "src/effects/titles/TextBaseInfo/TextBaseInfoEffect.h"
#include "src/effects/titles/TextBkgrd/TextBkgrdEffect.h"
#include "src/effects/titles/TextBorder/TextBorderEffect.h"
#include "src/effects/titles/TextChar/TextCharEffect.h"
#include "src/effects/titles/TextMain/TextMainEffect.h"
#include "src/effects/titles/TextShadow/TextShadowEffect.h"
#include "src/model/pluginitems/PluginItemSet.h"
#include "src/base/text/StyledText.h"
#include "src/effects/titles/plugin/TextPresetBorder.h"
#include "src/effects/titles/plugin/TextPresetItem.h"
#include "src/effects/titles/plugin/TextPresetItemLoader.h"
#include "src/effects/titles/plugin/TextPresetShadow.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

// Guards presetSet, both while it is being loaded and while the pointer is read.
std::mutex presetMutex;
// Null until GetTextPresetSet has loaded a set; once filled, nothing here replaces it.
std::shared_ptr<PluginItemSet> presetSet;

}  // namespace

std::shared_ptr<PluginItemSet> GetTextPresetSet(const std::string& language, const std::string& builtinFolder,
                                                const std::string& userFolder) {
    // Held through the whole load, so a second caller waits and then receives the same set instead
    // of loading its own.
    std::lock_guard guard(presetMutex);
    if (presetSet) return presetSet;
    // The host may name the presets folder itself rather than its parent.
    const bool named = std::filesystem::path(builtinFolder).filename() == "textpresets";
    // With "/app/textpresets" the folder is used as it stands, while "/app" gives
    // "/app/textpresets".
    const std::string first = named ? builtinFolder : builtinFolder + "/textpresets";
    std::string second;
    // An empty user folder leaves the second path empty, and so does one that cannot be created.
    // The error_code overloads report failure without throwing, and the directory test decides
    // whether the path is kept, so a folder that already existed is accepted too.
    if (!userFolder.empty()) {
        second = userFolder + "/textpresets";
        std::error_code error;
        std::filesystem::create_directories(second, error);
        if (!std::filesystem::is_directory(second, error)) second.clear();
    }
    TextPresetItemLoader loader(language, first, second);
    // Ownership passes from the loader's result to the shared pointer. Had the result been null,
    // the next call would load again, since only a non-null set ends the function early.
    presetSet = std::shared_ptr<PluginItemSet>(loader.LoadAll().release());
    return presetSet;
}

// Never triggers a load: the answer is null until GetTextPresetSet has succeeded, and callers must
// test for that.
std::shared_ptr<PluginItemSet> CachedTextPresetSet() {
    std::lock_guard guard(presetMutex);
    return presetSet;
}

// Reads the title's state at one moment into a new preset. Text values come from the first child,
// and the loop then adds one object per colour layer, border and shadow in child order, the order
// ApplyTextPreset counts by.
std::shared_ptr<TextPresetItem> CreateTextPreset(const std::shared_ptr<Effect>& child, const TimeKey& time) {
    // A null child and a child whose parent is not a title both end up as a null main here.
    auto main = child ? std::dynamic_pointer_cast<TextMainEffect>(child->GetParent()) : nullptr;
    if (!main) return nullptr;
    const auto children = main->GetChildEffects();
    auto preset = std::make_shared<TextPresetItem>();
    preset->uuid = CreateGuidString();
    preset->isUser = true;
    // The first child supplies characters only when it has the text role; otherwise the preset
    // keeps its default text attributes.
    if (!children.empty()) {
        if (auto text = std::dynamic_pointer_cast<TextBaseInfoEffect>(children[0]);
            text && text->IsTextRole()) {
            const TitleData data = text->GetTitleData(time);
            preset->chars.chars = data.chars;
            auto& attris = preset->attris.attris;
            attris.ctype = data.ctype;
            attris.angle = data.angle;
            // One colour has to stand for the whole text, so the last entry of chars supplies it;
            // an empty text gives opaque white, 0xFFFFFFFF.
            attris.color =
                brevanti::ColorToHexString(data.chars.empty() ? 0xFFFFFFFF : data.chars.back().color);
            attris.gradient = FormatGradient(data.gradient);
            attris.image = text->GetImagePath(time);
        }
    }
    for (const auto& effect : children) {
        // The preset has a single background record, so if a title had several plates the last one
        // would overwrite the earlier ones.
        if (auto plate = std::dynamic_pointer_cast<TextBkgrdEffect>(effect)) {
            const TitleColor color = plate->GetColorAt(time);
            auto& b = preset->bkgrd.values;
            b.btype = color.ctype;
            b.color = brevanti::ColorToHexString(color.color);
            b.image = plate->GetImagePath(time);
            b.gradient = FormatGradient(color.gradient);
            b.angle = color.angle;
            b.raduis = static_cast<float>(plate->GetRadiusAt(time).value);
            const Scale scale = plate->GetScaleAt(time);
            b.scalex = scale.scalex;
            b.scaley = scale.scaley;
            const Offset offset = plate->GetOffsetAt(time);
            b.offd = offset.dist;
            b.offa = offset.angle;
            b.affecting = plate->IsEnabledAt(time);
            continue;
        }
        // Direction and alignment belong to the layout child, not to the text child read above,
        // yet both land in the same attribute record.
        if (auto info = std::dynamic_pointer_cast<TextBaseInfoEffect>(effect); info && info->IsLayoutRole()) {
            preset->attris.attris.dir = info->GetDirection(time).dir;
            preset->attris.attris.align = info->GetAlignment(time);
        }
        // Layers that take their colours from the text are left out, because the characters
        // already carry those colours. ApplyTextPreset skips them by the same test; if the two
        // tests differed, later layers would receive the wrong object.
        if (auto layer = std::dynamic_pointer_cast<TextCharEffect>(effect);
            layer && !layer->UsesTextColors()) {
            const TitlePattern pattern = layer->GetPatternAt(time);
            auto colours = std::make_unique<TextPresetColors>();
            colours->attris.ctype = pattern.ctype;
            colours->attris.angle = pattern.angle;
            colours->attris.color = brevanti::ColorToHexString(pattern.color);
            colours->attris.gradient = FormatGradient(pattern.gradient);
            preset->objects.push_back(std::move(colours));
        } else if (auto border = std::dynamic_pointer_cast<TextBorderEffect>(effect)) {
            auto object = std::make_unique<TextPresetBorder>();
            // An inactive border is still stored, with enabled false. Dropping it would move each
            // later border up by one place when the preset is applied.
            object->values.enabled = border->IsActive();
            object->values.color = brevanti::ColorToHexString(border->GetColorAt(time));
            object->values.size = border->GetSizeAt(time);
            preset->objects.push_back(std::move(object));
        } else if (auto shadow = std::dynamic_pointer_cast<TextShadowEffect>(effect)) {
            // Stored even when inactive, for the same reason as borders: its place among the
            // shadows is what identifies it.
            auto object = std::make_unique<TextPresetShadow>();
            object->values.enabled = shadow->IsActive();
            object->values.color = brevanti::ColorToHexString(shadow->GetColorAt(time));
            object->values.blur = static_cast<float>(shadow->GetBlurAt(time));
            const Offset offset = shadow->GetOffsetAt(time);
            object->values.offd = offset.dist;
            object->values.offa = offset.angle;
            object->values.expand = static_cast<float>(shadow->GetStrengthAt(time));
            preset->objects.push_back(std::move(object));
        }
    }
    return preset;
}

namespace {

// Finds the object with zero-based index n among those of type T, ignoring other kinds. For a
// colour, border, shadow, border list, asking for border 1 skips the first border, lowers n to 0
// and returns the fourth object. Returns null when there are too few. The pointer belongs to the
// preset and must not outlive it.
template <typename T>
const T* NthOfKind(const TextPresetItem& preset, size_t n) {
    for (const auto& object : preset.objects) {
        if (auto* typed = dynamic_cast<const T*>(object.get())) {
            if (n == 0) return typed;
            --n;
        }
    }
    return nullptr;
}

}  // namespace

// Counterpart of CreateTextPreset: the text child is served first, then the remaining children in
// order, each taking the values of its kind. Does nothing when the child is null, its parent is no
// title, the preset is null or the title has no children.
void ApplyTextPreset(const std::shared_ptr<Effect>& child, const TextPresetItem* preset,
                     const TimeKey& time) {
    auto main = child ? std::dynamic_pointer_cast<TextMainEffect>(child->GetParent()) : nullptr;
    if (!main || !preset) return;
    const auto children = main->GetChildEffects();
    if (children.empty()) return;
    if (auto text = std::dynamic_pointer_cast<TextBaseInfoEffect>(children[0]); text && text->IsTextRole())
        text->ApplyCharsPreset(preset->chars.chars, preset->attris.attris);
    // One counter per kind, advanced for each matching child whether or not the preset has an
    // object for it. With three borders and a preset holding two, the third border is passed null.
    size_t colours = 0, borders = 0, shadows = 0;
    // Starts at 1 because child 0 is the text child's place and was handled above.
    for (size_t i = 1; i < children.size(); ++i) {
        const auto& effect = children[i];
        if (auto layer = std::dynamic_pointer_cast<TextCharEffect>(effect);
            layer && !layer->UsesTextColors()) {
            // The counter moves only for layers with colours of their own, mirroring the capture.
            const auto* object = NthOfKind<TextPresetColors>(*preset, colours++);
            layer->ApplyPreset(object ? &object->attris : nullptr);
            continue;
        }
        if (auto info = std::dynamic_pointer_cast<TextBaseInfoEffect>(effect); info && info->IsLayoutRole()) {
            info->SetDirection(TitleDirection(preset->attris.attris.dir), time);
            info->SetAlignment(preset->attris.attris.align, time);
        }
        if (auto border = std::dynamic_pointer_cast<TextBorderEffect>(effect)) {
            const auto* object = NthOfKind<TextPresetBorder>(*preset, borders++);
            border->ApplyPreset(object ? &object->values : nullptr, time);
        } else if (auto shadow = std::dynamic_pointer_cast<TextShadowEffect>(effect)) {
            const auto* object = NthOfKind<TextPresetShadow>(*preset, shadows++);
            shadow->ApplyPreset(object ? &object->values : nullptr, time);
        } else if (auto plate = std::dynamic_pointer_cast<TextBkgrdEffect>(effect)) {
            // There is one background record per preset, so no counter is needed and the pointer
            // is never null.
            plate->ApplyBkgrdPreset(&preset->bkgrd.values, time);
        }
    }
}

// Runs as a chain in which each failing step returns false: capture, placing in the set, storing
// the files, then writing the arrangement. The preset set must already be loaded, as this function
// does not load it.
bool SaveTextPreset(const std::shared_ptr<Effect>& child, const std::string& name,
                    const std::string& category, const std::string& group) {
    auto text = std::dynamic_pointer_cast<TextBaseInfoEffect>(child);
    auto set = CachedTextPresetSet();
    if (!text || !text->IsTextRole() || !set) return false;
    // The title is captured at time 0, and the thumbnail below is rendered at the same time so
    // that the picture matches the stored values.
    auto preset = CreateTextPreset(child, TimeKey(0.0));
    if (!preset) return false;
    preset->name = name;
    // With both names empty the path is "root.custom.user_group"; a category "news" with an empty
    // group gives "root.news.user_group".
    const std::string path = "root." + (category.empty() ? std::string("custom") : category) + "." +
                             (group.empty() ? std::string("user_group") : group);
    if (!set->AddItem(preset, path, true)) return false;
    if (!preset->StoreFiles()) return false;
    // The thumbnail has no say in the result; only the arrangement written below still decides it.
    if (auto main = std::dynamic_pointer_cast<TextMainEffect>(child->GetParent()))
        main->RenderThumbnail(TimeKey(0.0), preset->icon);
    return set->SaveConfigure(set->GetUserFolder(), true, false, true);
}
