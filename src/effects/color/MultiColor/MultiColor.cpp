/*
 * Turns one input picture into a graded output by running the child editors on it and blending
 * their results, and remembers which child is current. Init registers one shared resource, and a
 * call of GetChildEffects while there are no children builds an editor from it. The methods that
 * count, search or render ask Effect::GetChildEffects instead, so that none of them creates an
 * editor as a side effect. The stored index may point past the end of the list; GetCurrentIndex
 * pulls it back when it is read.
 */
#include "src/effects/color/MultiColor/MultiColor.h"

#include <algorithm>
#include <mutex>

#include "src/gl/frames/VideoFrame.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/color/ColorEditor/ColorEditor.h"
#include "src/effects/color/ColorEditor/ColorEditorResource.h"
#include "src/effects/geometry/FrameTimeForSetting.h"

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

// The function-local static is built on the first call, and the language guarantees a single
// construction even when several threads arrive together.
std::shared_ptr<Resource> MultiColor::SharedEditorResource() {
    static const std::shared_ptr<Resource> resource = std::make_shared<ColorEditorResource>();
    return resource;
}

void MultiColor::Init() {
    AddChildResource(SharedEditorResource());
}

std::shared_ptr<Effect> MultiColor::Clone(Effect* parent) {
    auto self = shared_from_this();  // std::bad_weak_ptr when no shared pointer owns this effect
    auto copy = std::make_shared<MultiColor>(mSpeedCurveDuration, mPlayDuration, GetResource(), parent);
    copy->CopyFrom(self);
    return copy;
}

std::vector<std::shared_ptr<Effect>> MultiColor::GetChildEffects() {
    std::vector<std::shared_ptr<Effect>> children = Effect::GetChildEffects();
    if (!children.empty()) return children;
    const auto resources = GetChildResources();
    if (resources.empty()) return children;
    CreateChildEffect(resources.front(), -1);
    // The list is read again rather than built from the new editor, so a refused creation simply
    // yields an empty list.
    return Effect::GetChildEffects();
}

std::shared_ptr<Effect> MultiColor::CreateChildEffect(const std::shared_ptr<Resource>& resource,
                                                      int32_t index) {
    if (auto child = Effect::CreateChildEffect(resource, index)) return child;
    // Inside a block the base class has the last word: its null is passed on and no editor with
    // this effect's own times is made.
    if (GetBlockDuration()) return nullptr;
    const auto registered = GetChildResources();
    // A resource that was not registered as a child resource, or a null one, is turned down before
    // anything is built.
    if (!resource || std::find(registered.begin(), registered.end(), resource) == registered.end())
        return nullptr;
    // Outside a block the editor takes this effect's own time model, so editors read from JSON (or
    // made on request) are not lost before the effect joins a block.
    auto editor = std::make_shared<ColorEditor>(mSpeedCurveDuration, mPlayDuration, resource,
                                                static_cast<MediaAttribute*>(nullptr));
    if (!InsertChildEffect(editor, index)) return nullptr;
    return editor;
}

bool MultiColor::EraseChildEffect(const std::shared_ptr<Effect>& child) {
    std::lock_guard lock(Mutex());
    if (!Effect::EraseChildEffect(child)) return false;
    const int count = static_cast<int>(Effect::GetChildEffects().size());
    // With index 2 of three children, erasing one leaves a count of 2 and the index becomes 1.
    // Erasing the last child gives -1, stored as 255, which GetCurrentIndex answers with 0 while
    // the list is empty and clamps once there are children again.
    mCurrentIndex = static_cast<uint8_t>(std::min<int>(mCurrentIndex, count - 1));
    return true;
}

bool MultiColor::ApplyChildEffectOrder(const std::vector<std::shared_ptr<Effect>>& order) {
    std::lock_guard lock(Mutex());
    // The current editor is remembered as an object before the order changes, because its index
    // loses its meaning afterwards: with B current in A, B, C, the order C, A, B moves the index
    // from 1 to 2. GetCurrentEditor locks again under this lock, so the mutex has to be recursive.
    const std::shared_ptr<Effect> current = GetCurrentEditor();
    if (!Effect::ApplyChildEffectOrder(order)) return false;
    if (current) {
        const int position = IndexOfEditor(current);
        if (position >= 0) mCurrentIndex = static_cast<uint8_t>(position);
    }
    return true;
}

bool MultiColor::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                        const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                        const std::shared_ptr<VideoFrame>& output) {
    auto video = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!video || inputs.empty() || !inputs.front() || !output) return false;
    // The children as they are now (never creating one); edits during the render count next time.
    std::vector<std::shared_ptr<ColorEditor>> kept;
    for (const auto& child : Effect::GetChildEffects()) {
        auto editor = std::dynamic_pointer_cast<ColorEditor>(child);
        if (editor && editor->IsActive(info)) kept.push_back(editor);
    }
    if (kept.empty()) return false;
    // One editor without a mask is enough to change how the composition starts, wherever it stands
    // in the list.
    const bool unmasked =
        std::any_of(kept.begin(), kept.end(), [](const auto& editor) { return !editor->GetMaskEffect(); });

    GLPainter* painter = video->device ? video->device->GetPainter() : nullptr;
    FrameBufferObject* fb = painter ? painter->GetFrameBuffer() : nullptr;
    Texture2D* source = inputs.front()->GetTexture();
    Texture2D* target = output->GetTexture();
    if (!fb || !source || !target) return false;
    int w = 0, h = 0;
    source->GetSize(w, h);
    if (w <= 0 || h <= 0) return false;
    const std::vector<std::shared_ptr<VideoFrame>> editorInputs = {inputs.front()};

    // One unmasked editor renders straight into the output; its blend settings play no part.
    if (kept.size() == 1 && unmasked) return kept.front()->filter(info, auxiliary, editorInputs, output);

    TempFramePool* pool = video->framePool.get();
    if (!pool) return false;
    const PairF noSize(ValueKey(0), ValueKey(0));
    // At most three pooled frames: the editor's own result, the composition so far and a spare
    // that the next blend writes into.
    std::shared_ptr<VideoFrame> work, accumulated, spare;
    // Fills a slot on first need and leaves a filled one alone, so frames are reused between
    // rounds. Frames are requested without a size; a blend destination gets its size just before
    // it is drawn.
    const auto take = [&](std::shared_ptr<VideoFrame>& slot) {
        if (!slot) slot = pool->CreateFrame(noSize);
        return slot && slot->GetTexture();
    };
    // With three editors, one of them unmasked, the first result becomes the composition, the
    // second is blended into the spare frame, which then takes over as the composition, and the
    // third is blended straight into the output, which saves a copy.
    for (size_t i = 0; i < kept.size(); ++i) {
        const std::shared_ptr<ColorEditor>& editor = kept[i];
        if (!work) std::swap(work, spare);
        if (!take(work)) return false;
        // The work frame stays in its slot after a failure and serves the next editor.
        if (!editor->filter(info, auxiliary, editorInputs, work)) continue;
        // This holds even if the first result comes from a masked editor; its blend mode and
        // opacity are not read.
        if (!accumulated && unmasked) {
            // With an unmasked editor among them, the first result is the base as it is.
            accumulated = std::move(work);
            continue;
        }
        const bool last = i + 1 == kept.size();
        std::shared_ptr<VideoFrame> destination = last ? output : (take(spare) ? spare : nullptr);
        if (!destination) return false;
        destination->GetTexture()->ResizeMultisample(w, h, 0);
        destination->SetSize(w, h);
        // A failed bind drops this editor's result and keeps the composition. On the last round
        // the loop then ends and the copy below fills the output.
        if (!fb->Bind(destination->GetTexture())) continue;
        auto modeSetting = editor->GetBlendModeSetting();
        auto opacitySetting = editor->GetBlendOpacitySetting();
        const int mode = modeSetting ? modeSetting->GetValue(FrameTimeForSetting(info, modeSetting)) : 0;
        const ValueKey opacity = opacitySetting
                                     ? opacitySetting->GetValue(FrameTimeForSetting(info, opacitySetting))
                                     : ValueKey(1.0);
        // Before anything is composed the editor's result lies over the source.
        Texture2D* base = accumulated ? accumulated->GetTexture() : source;
        // A mode outside 0 to 23 is drawn as mode 0, which also stands in for a missing setting.
        painter->Blend(base, work->GetTexture(), mode >= 0 && mode <= 23 ? mode : 0, opacity);
        fb->Unbind(true);
        if (last) return true;
        // The old composition becomes the next target, so a blend does not read the texture it is
        // writing. After a first blend over the source there is no old composition, and the next
        // round takes a new frame.
        std::swap(accumulated, spare);
    }
    // No result was composed, so the output is left unresized and the caller gets false.
    if (!accumulated) return false;
    // A later editor rendered nothing: the composition so far still reaches the output.
    target->ResizeMultisample(w, h, 0);
    output->SetSize(w, h);
    fb->CopyTexture(accumulated->GetTexture(), target);
    return true;
}

std::shared_ptr<Effect> MultiColor::GetCurrentEditor() {
    // The lock spans both the list and the index, so the clamped index fits the list it is applied
    // to.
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
    if (position >= 0) SetCurrentIndex(position);
}

void MultiColor::SetCurrentIndex(int index) {
    std::lock_guard lock(Mutex());
    // The value wraps instead of being refused: 256 is stored as 0 and -1 as 255, which the next
    // read clamps to the last child.
    mCurrentIndex = static_cast<uint8_t>(index & 0xff);
}
