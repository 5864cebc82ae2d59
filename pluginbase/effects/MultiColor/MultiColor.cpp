/*
 * Keeps colour editors as child effects and remembers which one is current. The first editor is
 * made on demand in GetChildEffects; the index methods read the base class's list instead and so
 * do not create one. The current index is a byte that may be out of range until GetCurrentIndex
 * pulls it back. Methods holding Mutex() call others that lock it again, so it must be recursive.
 */
#include "pluginbase/effects/MultiColor/MultiColor.h"

#include <algorithm>
#include <mutex>

#include "pluginbase/effects/ColorEditor/ColorEditor.h"
#include "pluginbase/effects/ColorEditor/ColorEditorResource.h"

MultiColor::MultiColor(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
                       std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : IMultiColor(std::move(resource), owner),
      mSpeedCurveDuration(speedCurveDuration),
      mPlayDuration(playDuration) {
    Init();
}

MultiColor::MultiColor(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
                       std::shared_ptr<Resource> resource, Effect* parent)
    : IMultiColor(std::move(resource), parent),
      mSpeedCurveDuration(speedCurveDuration),
      mPlayDuration(playDuration) {
    Init();
}

MultiColor::~MultiColor() = default;

// One resource object serves every MultiColor, so a change to it reaches them all.
std::shared_ptr<Resource> MultiColor::SharedEditorResource() {
    static const std::shared_ptr<Resource> resource = std::make_shared<ColorEditorResource>();
    return resource;
}

void MultiColor::Init() {
    AddChildResource(SharedEditorResource());
}

std::shared_ptr<Effect> MultiColor::Clone(Effect* parent) {
    auto self = shared_from_this();  // std::bad_weak_ptr when no shared pointer owns this effect
    // The copy is built on this effect's resource, and its constructor has already run Init when
    // CopyFrom starts.
    auto copy = std::make_shared<MultiColor>(mSpeedCurveDuration, mPlayDuration, GetResource(), parent);
    copy->CopyFrom(self);
    return copy;
}

std::vector<std::shared_ptr<Effect>> MultiColor::GetChildEffects() {
    std::vector<std::shared_ptr<Effect>> children = Effect::GetChildEffects();
    if (!children.empty()) return children;
    const auto resources = GetChildResources();
    if (resources.empty()) return children;
    if (!CreateChildEffect(resources.front(), -1)) {
        // Outside a block the editor takes this effect's own time model.
        auto editor = std::make_shared<ColorEditor>(mSpeedCurveDuration, mPlayDuration, resources.front(),
                                                    static_cast<MediaAttribute*>(nullptr));
        InsertChildEffect(editor, -1);
    }
    return Effect::GetChildEffects();
}

bool MultiColor::EraseChildEffect(const std::shared_ptr<Effect>& child) {
    std::lock_guard lock(Mutex());
    if (!Effect::EraseChildEffect(child)) return false;
    const int count = static_cast<int>(Effect::GetChildEffects().size());
    // Erasing one of three children with index 2 leaves two and moves the index to 1. Erasing the
    // last child stores -1 as 255; GetCurrentIndex gives 0 while the list is empty and later
    // limits it to the last child.
    mCurrentIndex = static_cast<uint8_t>(std::min<int>(mCurrentIndex, count - 1));
    return true;
}

bool MultiColor::ApplyChildEffectOrder(const std::vector<std::shared_ptr<Effect>>& order) {
    std::lock_guard lock(Mutex());
    // The editor is remembered before the reorder, since the index alone would then point at
    // another one: with B current in A, B, C, the order B, C, A moves the index from 1 to 0.
    const std::shared_ptr<Effect> current = GetCurrentEditor();
    if (!Effect::ApplyChildEffectOrder(order)) return false;
    if (current) {
        const int position = IndexOfEditor(current);
        if (position >= 0) mCurrentIndex = static_cast<uint8_t>(position);
    }
    return true;
}

// Does no drawing of its own and leaves the frames untouched.
bool MultiColor::filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                        const std::vector<std::shared_ptr<VideoFrame>>&, const std::shared_ptr<VideoFrame>&) {
    return false;
}

std::shared_ptr<Effect> MultiColor::GetCurrentEditor() {
    std::lock_guard lock(Mutex());
    const auto children = Effect::GetChildEffects();
    if (children.empty()) return nullptr;
    return children[GetCurrentIndex()];
}

uint8_t MultiColor::GetCurrentIndex() {
    std::lock_guard lock(Mutex());
    const size_t count = Effect::GetChildEffects().size();
    if (count == 0) return 0;
    if (mCurrentIndex >= count) mCurrentIndex = static_cast<uint8_t>(count - 1);
    return mCurrentIndex;
}

int MultiColor::IndexOfEditor(const std::shared_ptr<Effect>& editor) {
    const auto children = Effect::GetChildEffects();
    const auto found = std::find(children.begin(), children.end(), editor);
    return found == children.end() ? -1 : static_cast<int>(found - children.begin());
}

void MultiColor::SelectEditor(const std::shared_ptr<Effect>& editor) {
    const int position = IndexOfEditor(editor);
    // An editor that is not a child leaves the selection as it is.
    if (position >= 0) SetCurrentIndex(position);
}

void MultiColor::SetCurrentIndex(int index) {
    std::lock_guard lock(Mutex());
    // Only the low byte is kept and no range is checked here: -1 becomes 255, which
    // GetCurrentIndex turns into the last child.
    mCurrentIndex = static_cast<uint8_t>(index & 0xff);
}
