/*
 * Draws a title straight onto the incoming picture and passes that texture on as the output. The
 * children are made on first listing from the style item's options: text, layout and position
 * first, then colour, border and shadow layers, then the background. A frame sets the renderer's
 * sizes, lays the text out from the first three children, then draws the children from last to
 * first on one canvas. The renderer and surface are shared state, so rendering, measuring and
 * thumbnails take the effect lock. Controllers read and write the placement through the position
 * child.
 */
#include "src/effects/titles/TextMain/TextMainEffect.h"

#include "src/effects/titles/controls/TextTransformCtrl.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QPainter>

#include "src/model/effectmodel/Resource.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/platform/canvas/SkiaGLSurface.h"
#include "src/platform/canvas/SkiaRasterSurface.h"
#include "src/foundation/log/CLog.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/CurveDynamicPointF.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/titles/TextBaseInfo/TextBaseInfoEffect.h"
#include "src/effects/titles/TextBkgrd/TextBkgrdEffect.h"
#include "src/effects/titles/TextChild/TextChildEffect.h"
#include "src/model/pluginoptions/PluginOptions.h"
#include "src/model/pluginoptions/PluginOptionsTitle.h"
#include "src/model/pluginoptions/PluginOptionsTitleAttr.h"
#include "src/model/pluginoptions/PluginOptionsTitleColors.h"
#include "src/effects/titles/plugin/TextPluginServices.h"
#include "src/effects/titles/plugin/TextResItem.h"
#include "src/effects/titles/plugin/TextResource.h"
#include "src/effects/textrender/TextCanvasRenderer.h"

namespace {

// Option kinds of a text style item.
constexpr int32_t kTitle = 5, kTitleAttr = 6, kTitleCols = 7, kTitleBder = 8, kTitleSdow = 9, kTitleBkgd = 10;
// Order of the child resources (GetTextChildResources).
constexpr size_t kCharRes = 0, kBorderRes = 1, kShadowRes = 2, kBaseRes = 3, kAttrRes = 4, kTransRes = 5,
                 kBkgrdRes = 6;
// A title's sizes are laid out on a canvas whose shorter side is this many units and drawn scaled
// to the picture, so a text keeps its share of the picture whatever the picture's size or upscale
// (the shipped styles were made for 1080-pixel frames).
constexpr double kCanvasShortSide = 1080.0;

// Null entries are skipped and the first match wins. The pointer still belongs to the item; null
// means the style has no such option, and the callers pass that null on to the builders.
const PluginOptions* FirstOption(const TextResItem& item, int32_t kind) {
    for (const auto& option : item.options)
        if (option && option->type == kind) return option.get();
    return nullptr;
}

// A style may hold several colour options, so the first one flagged main supplies the text's
// colours. The cast guards against an entry whose type number and class disagree; null comes back
// if none is flagged.
const PluginOptionsTitleColors* MainColors(const TextResItem& item) {
    for (const auto& option : item.options) {
        if (!option || option->type != kTitleCols) continue;
        auto* colors = dynamic_cast<const PluginOptionsTitleColors*>(option.get());
        if (colors && colors->main) return colors;
    }
    return nullptr;
}

}  // namespace

// Only the child resources are registered here. The children themselves wait for the first
// GetChildEffects call, which builds them with the duration kept here.
TextMainEffect::TextMainEffect(std::shared_ptr<Resource> resource, MediaAttribute* owner, const TimeKey& time)
    : TextEffectBase(std::move(resource), owner),
      duration(time),
      renderer(std::make_unique<TextCanvasRenderer>()),
      surface(std::make_unique<SkiaGLSurface>()) {
    for (const auto& child : GetTextChildResources()) AddChildResource(child);
}

TextMainEffect::~TextMainEffect() = default;

// Makes the next Begin on the surface fail, so a test can reach the branch of filter that gives up
// without swapping textures.
void TextMainEffect::FailNextCanvasForTest() {
    surface->FailNextBeginForTest();
}

std::vector<std::shared_ptr<Effect>> TextMainEffect::GetChildEffects() {
    // Until the children are complete, callers wait on the lock of their creation rather than see a
    // list that is still being filled.
    if (!childrenReady.load(std::memory_order_acquire)) CreateChildren();
    // The acquire load above pairs with the release stores in CreateChildren: a thread that sees
    // the flag set also sees the finished list.
    return Effect::GetChildEffects();
}

// Builds the child list once, under the lock. The order made here is a contract: LayOut and
// PositionChild find text, layout and position at indexes 0, 1 and 2, and the drawing order
// follows from it too.
void TextMainEffect::CreateChildren() {
    // Two threads may both find the flag unset. The second waits here and then finds the list
    // filled, so the children are not made twice.
    std::lock_guard guard(lock);
    if (!Effect::GetChildEffects().empty()) {  // made meanwhile, or copied in by a clone or reader
        childrenReady.store(true, std::memory_order_release);
        return;
    }
    auto resource = std::dynamic_pointer_cast<TextResource>(GetResource());
    TextResItem* item = resource ? FindTextStyleItem(resource->GetItemName()) : nullptr;
    // With no style item the flag stays unset, so a later listing looks the item up again.
    if (!item) return;
    const auto& resources = GetTextChildResources();
    auto make = [&](size_t index) { return CreateChildEffect(resources[index], -1); };
    auto text = std::dynamic_pointer_cast<TextBaseInfoEffect>(make(kBaseRes));
    auto layout = std::dynamic_pointer_cast<TextBaseInfoEffect>(make(kAttrRes));
    auto position = std::dynamic_pointer_cast<TextBaseInfoEffect>(make(kTransRes));
    const auto* attr = dynamic_cast<const PluginOptionsTitleAttr*>(FirstOption(*item, kTitleAttr));
    if (text)
        TextBaseInfoEffect::BuildTextSettings(
            *text, dynamic_cast<const PluginOptionsTitle*>(FirstOption(*item, kTitle)), MainColors(*item),
            GetName(), duration);
    if (layout) TextBaseInfoEffect::BuildLayoutSettings(*layout, attr, duration);
    if (position) TextBaseInfoEffect::BuildPositionSettings(*position, attr, duration);
    // Ordinals count from 1 within each option kind: colour, border, colour gives the layers 1, 1
    // and 2. The layers keep the order of the options in the item.
    std::map<int32_t, int> counters;
    for (const auto& option : item->options) {
        if (!option) continue;
        size_t index = 0;
        if (option->type == kTitleCols)
            index = kCharRes;
        else if (option->type == kTitleBder)
            index = kBorderRes;
        else if (option->type == kTitleSdow)
            index = kShadowRes;
        else
            continue;
        auto child = std::dynamic_pointer_cast<TextChildEffect>(make(index));
        if (child) child->InitFromOption(option.get(), duration, ++counters[option->type]);
    }
    // The background is made even when the style has no option for it, since InitFromOption
    // accepts null. It comes last in the list and so is painted first, beneath the other layers.
    if (auto background = std::dynamic_pointer_cast<TextChildEffect>(make(kBkgrdRes)))
        background->InitFromOption(FirstOption(*item, kTitleBkgd), duration, 0);
    // Outside a block nothing could be made; the next listing tries again.
    if (!Effect::GetChildEffects().empty()) childrenReady.store(true, std::memory_order_release);
}

// Reads the text, layout and position values at the time and loads them into the shared renderer.
// filter calls it with the lock held and after setting the sizes and offset. It returns false,
// leaving the renderer untouched, if the first three children are not the expected kind.
bool TextMainEffect::LayOut(const std::vector<std::shared_ptr<Effect>>& children, const TimeKey& t,
                            float aspect) {
    if (children.size() < 3) return false;
    auto text = std::dynamic_pointer_cast<TextBaseInfoEffect>(children[0]);
    auto layout = std::dynamic_pointer_cast<TextBaseInfoEffect>(children[1]);
    auto position = std::dynamic_pointer_cast<TextBaseInfoEffect>(children[2]);
    if (!text || !layout || !position) return false;
    const TitleData data = text->GetTitleData(t);
    const std::string imagePath = text->GetImagePath(t);
    const int direction = layout->GetDirection(t).dir;
    const int alignment = layout->GetAlignment(t);
    const int charSpace = layout->GetCharSpace(t);
    const int lineSpace = layout->GetLineSpace(t);
    const double angle = position->GetAngle(t).value;
    const Scale scale = position->GetScales(t);
    const PairF placement = position->GetPlacementPoint(t, aspect);
    position->SetRenderAspect(aspect);
    // Placement y is measured upward while the canvas runs downward, hence the flip: a placement y
    // of 0.25 becomes 0.75 on the canvas.
    renderer->SetPosition(static_cast<float>(placement.x.value), static_cast<float>(1.0 - placement.y.value));
    renderer->SetRotation(static_cast<float>(angle));
    renderer->SetScale(scale.scalex, scale.scaley);
    renderer->SetText(data.chars, direction, alignment, charSpace, lineSpace);
    // The transforms and layout are refreshed after the setters above, so that they work from this
    // frame's position, scale and text.
    renderer->UpdateTransforms();
    renderer->Update();
    // Skips the text child at 0 and the background at the end: with six children it looks at
    // indexes 1 to 4. The first layer that uses the text's own colours receives them and the
    // search stops, so later layers are not given them.
    for (size_t i = 1; i + 1 < children.size(); ++i) {
        auto child = std::dynamic_pointer_cast<TextChildEffect>(children[i]);
        if (child && child->UsesTextColors()) {
            child->ApplyTextColors(data, imagePath);
            break;
        }
    }
    return true;
}

// Needs video render info, an output frame and a first input that has a texture; otherwise it
// returns false before touching anything. On success the two frames have exchanged textures, and
// on failure each keeps its own.
bool TextMainEffect::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                            const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                            const std::shared_ptr<VideoFrame>& output) {
    auto render = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!render || !output || inputs.empty() || !inputs[0]) return false;
    const std::shared_ptr<VideoFrame>& input = inputs[0];
    Texture2D* a = input->GetTexture();
    if (!a) return false;
    // Listing first makes the children (taking the effect lock) before this render holds it.
    const std::vector<std::shared_ptr<Effect>> children = GetChildEffects();
    std::lock_guard guard(lock);
    const TimeKey t = render->times[3];
    int textureWidth = 0, textureHeight = 0;
    a->GetSize(textureWidth, textureHeight);
    const auto [outW, outH] = render->outputSize;
    const float aspect = outH > 0 ? static_cast<float>(outW) / static_cast<float>(outH) : 1.0f;
    // A scale of zero or less counts as 1, which keeps the divisions below valid. A render size of
    // 960 at scale 0.5 gives a whole picture 1920 wide.
    const double rw = render->scale.x.value > 0 ? render->scale.x.value : 1.0;
    const double rh = render->scale.y.value > 0 ? render->scale.y.value : 1.0;
    const double W = render->renderSize.first / rw, H = render->renderSize.second / rh;
    // W x H is the whole picture at the frame's scale (an export's output, or the preview's picture
    // at its zoom), so one canvas serves the export, the preview and the windows of a large picture.
    const double shortSide = std::min(W, H);
    // A 3840x2160 picture gives 0.5 and a 960x540 one gives 2, so both lay out on 1920x1080 units
    // and break and space the text alike. An empty picture falls back to 1 instead of dividing by
    // zero.
    const double units = shortSide > 0 ? kCanvasShortSide / shortSide : 1.0;
    // The window's corner is its top-left in picture coordinates, which run down like the canvas.
    renderer->SetOffset(static_cast<float>(render->offset.x.value * W),
                        static_cast<float>(render->offset.y.value * H));
    renderer->SetSizes(QSizeF(W * units, H * units), QSizeF(W, H), QSizeF(W, H));
    LayOut(children, t, aspect);

    bool result = true;
    // An empty text needs no framebuffer or canvas; the picture goes straight to the texture
    // exchange below.
    if (!renderer->IsEmpty()) {
        GLPainter* painter = render->device ? render->device->GetPainter() : nullptr;
        FrameBufferObject* fbo = painter ? painter->GetFrameBuffer() : nullptr;
        if (!fbo || !fbo->BindClear(a, false)) {
            CLogLog1(2, "TextMainEffect", __LINE__, "cannot bind the picture for the title; frames kept");
            return false;
        }
        // The canvas format has to match the texture behind the framebuffer. Half-float pictures
        // get the half-float canvas, and every other format is opened as 8-bit RGBA.
        const int format = a->GetFormat() == ImagePixelFormat::RGBA16F ? SkiaGLSurface::kFormatRgba16F
                                                                       : SkiaGLSurface::kFormatRgba8;
        const bool begun = surface->Begin(fbo->GetFramebuffer(), fbo->GetWidth(), fbo->GetHeight(), format);
        if (begun) {
            TextDrawContext context{t, renderer.get(), surface->Canvas()};
            // Reverse order paints the background first and the earlier layers over the later
            // ones. Each child is updated to the frame time just before it draws, because Draw
            // works from the values stored by that update.
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                auto child = std::dynamic_pointer_cast<TextChildEffect>(*it);
                if (!child || !child->IsActive()) continue;
                child->UpdateAtTime(t);
                child->Draw(context);
            }
        }
        // End and Unbind run even when Begin failed, so the framebuffer is released before the
        // failure is returned.
        surface->End();
        fbo->Unbind(true);
        if (!begun) {
            CLogLog1(2, "TextMainEffect", __LINE__, "cannot open the canvas on the picture; title not drawn");
            return false;
        }
    }
    // The title is on the incoming texture: hand it to the output frame without a copy.
    Texture2D* b = output->TakeTexture();
    // Both textures are taken before either is set, so neither frame drops the one the other is
    // about to receive. The input ends up with the output's former texture.
    Texture2D* taken = input->TakeTexture();
    input->SetTexture(b);
    output->SetTexture(taken);
    output->SetSize(textureWidth, textureHeight);
    return result;
}

// Reads stored values into settings and children that already exist; it creates none from the
// data. Both members must be present and settings must be an object, or nothing is read and the
// result is false.
bool TextMainEffect::Unserialize(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    auto settingsMember = value.FindMember("settings");
    auto childrenMember = value.FindMember("children");
    if (settingsMember == value.MemberEnd() || childrenMember == value.MemberEnd() ||
        !settingsMember->value.IsObject())
        return false;
    for (auto it = settingsMember->value.MemberBegin(); it != settingsMember->value.MemberEnd(); ++it) {
        if (it->name.GetStringLength() == 0) continue;
        // Settings are found by id, so an id this title does not have is passed over and the rest
        // still load.
        if (auto setting = FindSetting(it->name.GetString())) setting->Unserialize(it->value);
    }
    // A children member that is not an array still counts as success, with the title's own
    // settings loaded.
    if (!childrenMember->value.IsArray()) return true;
    // Listing through GetChildEffects makes the children if needed, so the stored values have
    // somewhere to go.
    const std::vector<std::shared_ptr<Effect>> children = GetChildEffects();
    // The n-th element naming a resource fills the n-th child of that resource.
    std::map<std::string, size_t> seen;
    for (const auto& element : childrenMember->value.GetArray()) {
        if (!element.IsObject()) continue;
        auto resource = element.FindMember("Resource");
        auto effect = element.FindMember("Effect");
        if (resource == element.MemberEnd() || effect == element.MemberEnd() || !resource->value.IsString())
            continue;
        const std::string uuid = resource->value.GetString();
        // The count before the increment is how many matching children to pass over. The second
        // element with one uuid gets 1: the first match lowers it to 0 and the second match is
        // filled. An element with no child left for it is ignored.
        size_t wanted = seen[uuid]++;
        for (const auto& child : children) {
            if (!child->GetResource() || child->GetResource()->GetUuid() != uuid) continue;
            if (wanted-- == 0) {
                child->Unserialize(effect->value);
                break;
            }
        }
    }
    return true;
}

// The argument must point to a TimeKey or be null, since it is cast unchecked; null asks about
// time 0.
bool TextMainEffect::QueryChildById(const std::string& id, void* argument) {
    const TimeKey time = argument ? *static_cast<const TimeKey*>(argument) : TimeKey(0.0);
    return QueryChild(id, time);
}

// The first child with the id decides the answer. An unknown id, or a child that is not a text
// child, gives false.
bool TextMainEffect::QueryChild(const std::string& id, const TimeKey& time) {
    for (const auto& child : GetChildEffects()) {
        if (child->GetId() != id) continue;
        auto typed = std::dynamic_pointer_cast<TextChildEffect>(child);
        return typed && typed->AnswerQuery(time);
    }
    return false;
}

// The copy starts without an owner; the parent argument is not used.
std::shared_ptr<Effect> TextMainEffect::Clone(Effect*) {
    std::shared_ptr<Effect> self = shared_from_this();
    TimeKey d = duration;
    // Asks the base list, so this lookup does not itself create children. When there are some, the
    // first child's first setting supplies the duration, in place of the one given at
    // construction.
    const auto children = Effect::GetChildEffects();
    if (!children.empty())
        if (auto first = children[0]->GetSettingAt(0)) d = first->GetDuration();
    auto copy = std::make_shared<TextMainEffect>(GetResource(), nullptr, d);
    copy->CopyFrom(self);
    return copy;
}

// Copies values between titles of the same resource and refuses any other. Settings pair up by id
// and children by position, so surplus children on either side are left alone. The result tells
// whether one of the title's own settings took a value; the mask and children do not affect it.
bool TextMainEffect::CopyValuesFrom(const std::shared_ptr<Effect>& other,
                                    const std::shared_ptr<BlockDuration>& otherDuration) {
    if (!other || !other->GetResource() || !GetResource() ||
        other->GetResource()->GetUuid() != GetResource()->GetUuid())
        return false;
    bool result = false;
    for (const auto& theirs : other->GetSettings())
        if (auto mine = FindSetting(theirs->GetId()))
            result = mine->CopyValueFrom(theirs, otherDuration) || result;
    const auto mask = other->GetMaskEffect();
    // A source without a mask clears this one's mask. Otherwise values go into a mask already
    // present here.
    if (!mask) {
        SetMaskEffect(nullptr);
    } else if (auto own = GetMaskEffect()) {
        own->CopyValuesFrom(mask, otherDuration);
    }
    const auto mine = GetChildEffects();
    const auto theirs = other->GetChildEffects();
    for (size_t i = 0; i < theirs.size() && i < mine.size(); ++i)
        mine[i]->CopyValuesFrom(theirs[i], otherDuration);
    return result;
}

// Uses the base list, so it never triggers creation: before the children exist it returns null,
// and the control methods below then do nothing or return null.
std::shared_ptr<TextBaseInfoEffect> TextMainEffect::PositionChild() {
    const auto children = Effect::GetChildEffects();
    if (children.size() < 3) return nullptr;
    return std::dynamic_pointer_cast<TextBaseInfoEffect>(children[2]);
}

// Opens one continuous edit on the position child, so the changes of a drag belong together until
// EndControl closes it.
void TextMainEffect::BeginControl() {
    if (auto position = PositionChild()) position->BeginContinuousSetting("__text_control__");
}

// Closes the edit opened by BeginControl and returns the position child's command for it, or null
// without that child.
std::shared_ptr<EffectCopyCmd> TextMainEffect::EndControl(bool keep) {
    auto position = PositionChild();
    return position ? position->EndContinuousSetting(keep) : nullptr;
}

// Gives the unscaled text box as a share of the canvas: a box 480 wide on a base of 1920 gives
// 0.25. It takes the lock because filter changes the renderer, and it reflects the latest layout.
// An empty base returns a default pair instead of dividing by zero.
PairF TextMainEffect::TextBoxSize() {
    std::lock_guard guard(lock);
    const QRectF rect = renderer->TextRect();
    QSizeF base = renderer->ReferenceSize();
    if (renderer->ViewSize() != renderer->TargetSize()) base = renderer->ViewSize();
    if (base.width() <= 0 || base.height() <= 0) return PairF();
    return PairF(ValueKey(rect.width() / base.width()), ValueKey(rect.height() / base.height()));
}

// The reported size is the box share times the scale: a share of 0.25 at scale 2 gives a width of
// 0.5. Without a position child the geometry is left as the caller passed it.
void TextMainEffect::GetTransform(TextGeometry& geometry, const TimeKey& time) {
    auto position = PositionChild();
    if (!position) return;
    const PairF box = TextBoxSize();
    const Scale scale = position->GetScales(time);
    const PairF center = position->GetCenter(time);
    const PairF anchor = position->GetAnchorPoint(time);
    geometry.angle = static_cast<float>(position->GetAngle(time).value);
    geometry.x = static_cast<float>(center.x.value);
    geometry.y = static_cast<float>(center.y.value);
    geometry.width = static_cast<float>(box.x.value) * scale.scalex;
    geometry.height = static_cast<float>(box.y.value) * scale.scaley;
    geometry.anchorAngle = static_cast<float>(position->GetAnchorAngle(time).value);
    geometry.anchorX = static_cast<float>(anchor.x.value);
    geometry.anchorY = static_cast<float>(anchor.y.value);
}

// Reverses GetTransform: a width of 0.5 over a box share of 0.25 stores scale 2.
void TextMainEffect::SetTransform(const TextGeometry& geometry, const TimeKey& time) {
    auto position = PositionChild();
    if (!position) return;
    const PairF box = TextBoxSize();
    // A text with no extent in either direction gives no usable divisor, so the scale stays as it
    // is while angle, centre and anchor are still written.
    if (std::fabs(box.x.value) > 2e-8 && std::fabs(box.y.value) > 2e-8)
        position->SetScales(Scale(static_cast<float>(geometry.width / box.x.value),
                                  static_cast<float>(geometry.height / box.y.value)),
                            time);
    position->SetAngle(ValueKey(geometry.angle), time);
    position->SetAnchorAngle(ValueKey(geometry.anchorAngle), time);
    position->SetCenterAndAnchor(PairF(ValueKey(geometry.x), ValueKey(geometry.y)),
                                 PairF(ValueKey(geometry.anchorX), ValueKey(geometry.anchorY)), time);
}

// The motion path is the curve of the position child's centre setting; null if that setting is
// absent or of another type.
AttributeCurve* TextMainEffect::GetPathCurve() {
    auto position = PositionChild();
    if (!position) return nullptr;
    auto setting =
        std::dynamic_pointer_cast<CurveDynamicPointF>(position->FindSetting(TextBaseInfoEffect::kCenterId));
    return setting ? setting->GetCurve() : nullptr;
}

// A null curve is ignored, so this call cannot be used to remove a path.
void TextMainEffect::SetPathCurve(const AttributeCurve* curve) {
    auto position = PositionChild();
    if (!position || !curve) return;
    auto setting =
        std::dynamic_pointer_cast<CurveDynamicPointF>(position->FindSetting(TextBaseInfoEffect::kCenterId));
    if (setting) setting->SetCurve(const_cast<AttributeCurve*>(curve));
}

// Draws the active layers on a raster canvas and saves a PNG. It does no layout of its own: text,
// sizes and placement are those the renderer already holds, while the layers are updated to the
// given time.
bool TextMainEffect::RenderThumbnail(const TimeKey& time, const std::string& path) {
    // Listed before the lock is taken, as in filter, because creating the children takes the same
    // lock.
    const std::vector<std::shared_ptr<Effect>> children = GetChildEffects();
    std::lock_guard guard(lock);
    SkiaRasterSurface raster;
    const QSizeF view = renderer->ViewSize();
    // Fractions of a pixel are cut off, so a view 1279.6 wide gives a 1279 wide image.
    if (!raster.Create(static_cast<int>(view.width()), static_cast<int>(view.height()))) return false;
    QPainter* canvas = raster.Canvas();
    TextDrawContext context{time, renderer.get(), canvas};
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto child = std::dynamic_pointer_cast<TextChildEffect>(*it);
        if (!child || !child->IsActive()) continue;
        child->UpdateAtTime(time);
        child->Draw(context);
    }
    return raster.SavePng(path);
}

// The name is ignored: every request gets a new transform controller, and the effect keeps no
// pointer to it.
GLCtrlBase* TextMainEffect::CreateCtrl(const std::string&) {
    return new TextTransformCtrl();
}
