/*
 * Holds one part of a title (its characters, its layout or its position) as a list of settings
 * read and written by index. A builder calls StartRole, which empties the list and puts the role
 * at index 0, and then adds the other settings in the order the index constants expect. The same
 * index means different things in different roles, so an accessor is only meaningful on a child
 * built for its role. Interactive edits go through ReferenceNow, which supplies the snapshot taken
 * by BeginEditReference or, without one, values at time 0. The anchor is stored relative to the
 * centre, and the methods that take or return an anchor point convert it.
 */
#include "src/effects/titles/TextBaseInfo/TextBaseInfoEffect.h"

#include <cmath>
#include <exception>

#include "src/foundation/log/CLog.h"
#include "src/model/effectmodel/Attribute/CurveDynamicPointF.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/model/effectmodel/Attribute/Segments.h"
#include "src/model/effectmodel/Attribute/SettingResource.h"
#include "src/model/effectmodel/Attribute/TitleColor.h"
#include "src/effects/titles/TextMain/TextMainEffect.h"
#include "src/model/pluginoptions/PluginOptionsTitle.h"
#include "src/model/pluginoptions/PluginOptionsTitleAttr.h"
#include "src/model/pluginoptions/PluginOptionsTitleColors.h"
#include "src/base/text/FontList.h"
#include "src/base/text/StyledText.h"
#include "src/effects/titles/plugin/TextPluginServices.h"

namespace {

// These indices mirror the order of the AddNamedSetting calls in the builders. Inserting or
// reordering a setting there shifts what every later index refers to, so both must change
// together.
constexpr int kChars = 1, kTexture = 2;
constexpr int kDirection = 1, kAlignment = 2, kCharSpace = 3, kLineSpace = 4;
// Indices 2 and 5 are the two "Lock Aspect" switches, which are added by the builder but not read
// in this code.
constexpr int kResizeCenter = 1, kWidthScale = 3, kHeightScale = 4, kAngle = 6, kCenter = 7, kAnchorAngle = 8,
              kAnchorPos = 9;

// An empty lookup result falls back to the English text, so a setting does not end up with a blank
// name.
std::string Label(const char* english) {
    std::string text = GetTextPluginText("text_traditional", english);
    return text.empty() ? english : text;
}

template <typename S, typename V>
std::shared_ptr<S> Make(const TimeKey& duration, V value) {
    return std::make_shared<S>(1, duration, std::move(value));
}

template <typename S, typename V>
std::shared_ptr<S> MakeRanged(const TimeKey& duration, V value, std::shared_ptr<V> min,
                              std::shared_ptr<V> max, std::shared_ptr<V> step) {
    return std::make_shared<S>(1, duration, std::move(value), std::move(min), std::move(max),
                               std::move(step));
}

// The single-precision 0.001 the position settings step by.
const double kStep = static_cast<double>(0.001f);

// x' = cx + (px - cx) cos a + (py - cy) sin a, y' = cy - (px - cx) sin a + (py - cy) cos a.
void Turn(double px, double py, double cx, double cy, double degrees, double& x, double& y) {
    // With y pointing up, a positive angle turns clockwise: (1, 0) about (0, 0) by 90 degrees goes
    // to (0, -1).
    const double r = degrees * 0.017453292;
    x = cx + (px - cx) * std::cos(r) + (py - cy) * std::sin(r);
    y = cy - (px - cx) * std::sin(r) + (py - cy) * std::cos(r);
}

// Splits at codes 10 and 13 and leaves the break itself out of both ranges: "ab", break, "cd"
// gives [0, 2) and [3, 5). Each break code ends a line, so a 13, 10 pair yields an empty line in
// between. The result has at least one entry, [0, 0) for an empty text, which ApplyCharsPreset
// relies on when it takes source.size() - 1.
std::vector<std::pair<size_t, size_t>> Lines(const brevanti::StyledText& text) {
    std::vector<std::pair<size_t, size_t>> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        // The end test has to come first, because text[i] does not exist when i equals the size.
        if (i == text.size() || text[i].code == 10 || text[i].code == 13) {
            lines.emplace_back(start, i);  // [start, i)
            start = i + 1;
        }
    }
    return lines;
}

}  // namespace

TextBaseInfoEffect::TextBaseInfoEffect(std::shared_ptr<Resource> resource, Effect* parent)
    : TextHolderEffect(std::move(resource), parent) {}
TextBaseInfoEffect::TextBaseInfoEffect(std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : TextHolderEffect(std::move(resource), owner) {}
TextBaseInfoEffect::~TextBaseInfoEffect() = default;

bool TextBaseInfoEffect::RoleIs(int role) {
    // An empty list or a role setting of another type is no role.
    auto setting = GetSetting<int>(0);
    return setting && setting->GetValue(TimeKey(0.0)) == role;
}
bool TextBaseInfoEffect::IsTextRole() {
    return RoleIs(kRoleText);
}
bool TextBaseInfoEffect::IsLayoutRole() {
    return RoleIs(kRoleLayout);
}
bool TextBaseInfoEffect::IsPositionRole() {
    return RoleIs(kRolePosition);
}

// Broader than IsTextRole: any role number other than layout and position answers true, while a
// child without a role setting answers false.
bool TextBaseInfoEffect::AnswerQuery(const TimeKey&) {
    auto setting = GetSetting<int>(0);
    if (!setting) return false;
    const int role = setting->GetValue(TimeKey(0.0));
    return role != kRoleLayout && role != kRolePosition;
}

// ---- Text role ----
TitleData TextBaseInfoEffect::GetTitleData(const TimeKey& time) {
    return get_value<TitleData>(time, kChars);
}
void TextBaseInfoEffect::SetTitleData(const TitleData& data, const TimeKey& time) {
    set_value<TitleData>(data, time, kChars);
}
std::string TextBaseInfoEffect::GetImagePath(const TimeKey& time) {
    return get_value<SettingResource>(time, kTexture).path;
}
void TextBaseInfoEffect::SetImagePath(const std::string& path, const TimeKey& time) {
    // The stored resource is read first so that its other fields, such as the supported list set
    // by the builder, survive the change of path.
    SettingResource resource = get_value<SettingResource>(time, kTexture);
    resource.path = path;
    // The resource is looked up again along with the path, so that the two stay in step.
    resource.resource = FindAppResource(path);
    set_value<SettingResource>(resource, time, kTexture);
}

bool TextBaseInfoEffect::SetTitleDataText(TitleData& data, const std::string& text) {
    if (text.empty()) return true;
    std::u32string codes;
    try {
        // Decoding happens before data is touched, which is what leaves it unchanged when the text
        // is malformed.
        codes = brevanti::Utf8ToUtf32(text);
    } catch (const std::exception& error) {
        CLogLog1(2, "TextBaseInfoEffect", __LINE__, "title text is not valid UTF-8 (%s); kept as it was",
                 error.what());
        return false;
    }
    if (codes.empty()) return true;
    brevanti::StyledChar style;
    if (!data.chars.empty()) {
        // The last character's style is copied for any characters that resize adds. Replacing
        // three characters by five keeps the styles of the first three and gives the fourth and
        // fifth the style of the third; a shorter text just drops the tail.
        style = data.chars.back();
    } else {
        style.font = brevanti::FontList::Instance().DefaultFont();
        style.size = 100;
        style.color = 0xFFFFFFFF;
        style.lineSize = 5;
    }
    data.chars.resize(codes.size(), style);
    for (size_t i = 0; i < codes.size(); ++i) data.chars[i].code = static_cast<uint32_t>(codes[i]);
    return true;
}

// Works on a copy of the title data and stores it at the end. The fill and the image are replaced
// even when either text is empty and no character style can be copied.
void TextBaseInfoEffect::ApplyCharsPreset(const brevanti::StyledText& chars,
                                          const brevanti::TextPresetAttris& attris) {
    if (!IsTextRole() || SettingCount() == 0) return;
    const TimeKey zero(0.0);
    TitleData data = GetTitleData(zero);
    if (!data.chars.empty() && !chars.empty()) {
        const auto target = Lines(data.chars);
        const auto source = Lines(chars);
        for (size_t i = 0; i < target.size(); ++i) {
            const auto& [ts, te] = target[i];
            // Target lines beyond the preset's last line reuse that last line.
            const auto& [ss, se] = source[std::min(i, source.size() - 1)];
            // An empty source line has no character to copy from, and se - 1 below would point
            // outside it. The target line then keeps its own styles.
            if (ts >= te || ss >= se) continue;
            for (size_t m = 0; ts + m < te; ++m) {
                // A target line longer than its source repeats the last source style: a preset
                // line "AB" applied to "xyz" styles x like A, and both y and z like B.
                const auto& from = chars[std::min(ss + m, se - 1)];
                auto& to = data.chars[ts + m];
                // The assignment overwrites the whole character, so its code is saved and put
                // back; only the styling changes.
                const uint32_t code = to.code;
                to = from;
                to.code = code;
            }
        }
    }
    data.ctype = attris.ctype;
    data.angle = attris.angle;
    data.gradient = ParseGradient(attris.gradient);
    // A preset without gradient stops gets the reset gradient, so the stored list is not simply
    // left as parsed.
    if (data.gradient.empty()) ResetGradient(data.gradient);
    SetImagePath(attris.image, zero);
    SetTitleData(data, zero);
}

// ---- Layout role ----
TitleDirection TextBaseInfoEffect::GetDirection(const TimeKey& time) {
    return get_value<TitleDirection>(time, kDirection);
}
void TextBaseInfoEffect::SetDirection(const TitleDirection& direction, const TimeKey& time) {
    set_value<TitleDirection>(direction, time, kDirection);
}
int TextBaseInfoEffect::GetAlignment(const TimeKey& time) {
    return get_value<Segments>(time, kAlignment).select;
}
void TextBaseInfoEffect::SetAlignment(int value, const TimeKey& time) {
    // The setting is missing when the child was not built as a layout. The write is then made only
    // for its log message, and the read below is never reached.
    if (kAlignment >= SettingCount()) {
        set_value<Segments>(Segments(), time, kAlignment);  // logs
        return;
    }
    // Only the selection changes; the kind and the item list set by the builder are carried over.
    Segments segments = get_value<Segments>(time, kAlignment);
    segments.select = value;
    set_value<Segments>(segments, time, kAlignment);
}
int TextBaseInfoEffect::GetCharSpace(const TimeKey& time) {
    return get_value<int>(time, kCharSpace);
}
int TextBaseInfoEffect::GetLineSpace(const TimeKey& time) {
    return get_value<int>(time, kLineSpace);
}

// ---- Position role ----
ValueKey TextBaseInfoEffect::GetAngle(const TimeKey& time) {
    return get_value<ValueKey>(time, kAngle);
}
void TextBaseInfoEffect::SetAngle(const ValueKey& value, const TimeKey& time) {
    set_value<ValueKey>(value, time, kAngle);
}
// Returns the height scale alone; GetScales gives both axes.
ValueKey TextBaseInfoEffect::GetScale(const TimeKey& time) {
    return get_value<ValueKey>(time, kHeightScale);
}
Scale TextBaseInfoEffect::GetScales(const TimeKey& time) {
    return Scale(static_cast<float>(get_value<ValueKey>(time, kWidthScale).value),
                 static_cast<float>(get_value<ValueKey>(time, kHeightScale).value));
}
// Writes the two scales as they are and leaves the centre alone, unlike SetScale, which may move
// it.
void TextBaseInfoEffect::SetScales(const Scale& scale, const TimeKey& time) {
    set_value<ValueKey>(ValueKey(scale.scalex), time, kWidthScale);
    set_value<ValueKey>(ValueKey(scale.scaley), time, kHeightScale);
}
PairF TextBaseInfoEffect::GetCenter(const TimeKey& time) {
    return get_value<PairF>(time, kCenter);
}
void TextBaseInfoEffect::SetCenter(const PairF& point, const TimeKey& time) {
    set_value<PairF>(point, time, kCenter);
}
ValueKey TextBaseInfoEffect::GetAnchorAngle(const TimeKey& time) {
    return get_value<ValueKey>(time, kAnchorAngle);
}
void TextBaseInfoEffect::SetAnchorAngle(const ValueKey& value, const TimeKey& time) {
    set_value<ValueKey>(value, time, kAnchorAngle);
}
// The setting holds an offset from the centre, so changing the centre through SetCenter takes the
// anchor point along.
PairF TextBaseInfoEffect::GetAnchorPoint(const TimeKey& time) {
    return GetCenter(time) + get_value<PairF>(time, kAnchorPos);
}
// The anchor comes first in the pair, the reverse of the parameter order of SetCenterAndAnchor.
std::pair<PairF, PairF> TextBaseInfoEffect::GetAnchorAndCenter(const TimeKey& time) {
    const PairF center = GetCenter(time);
    return {center + get_value<PairF>(time, kAnchorPos), center};
}
// Takes both points in canvas coordinates and stores the anchor as a difference: centre x 0.5 and
// anchor x 0.7 store an offset of 0.2.
void TextBaseInfoEffect::SetCenterAndAnchor(const PairF& center, const PairF& anchorPoint,
                                            const TimeKey& time) {
    SetCenter(center, time);
    set_value<PairF>(anchorPoint - center, time, kAnchorPos);
}

PairF TextBaseInfoEffect::GetPlacementPoint(const TimeKey& time, float aspect) {
    const PairF c = GetCenter(time);
    const PairF a = GetAnchorPoint(time);
    const double phi = GetAnchorAngle(time).value;
    // Multiplying x by the aspect gives both axes the same unit, without which a rotation would
    // distort the distance. With aspect 2, centre (0.5, 0.5), anchor (0.25, 0.5) and 90 degrees,
    // the point (1, 0.5) turns about (0.5, 0.5) to (0.5, 0), and dividing x by the aspect gives
    // (0.25, 0). The aspect must not be 0.
    const double px = c.x.value * aspect, py = c.y.value;
    const double qx = a.x.value * aspect, qy = a.y.value;
    double rx = px, ry = py;
    // When the centre is within 0.001 of the anchor on both axes, the turn is skipped and the
    // centre is used as it is.
    if (std::fabs(px - qx) >= 0.001 || std::fabs(py - qy) >= 0.001) Turn(px, py, qx, qy, phi, rx, ry);
    return PairF(ValueKey(rx / aspect, 1e-9), ValueKey(ry, 1e-9));
}

// The result is still normalised, not in pixels. Only the ratio of the canvas sides matters, so
// 1920 x 1080 and 1280 x 720 give the same point; the height must not be 0.
PairF TextBaseInfoEffect::GetCanvasPosition(const TimeKey& time, const PairF& canvasSize) {
    return GetPlacementPoint(time, static_cast<float>(canvasSize.x.value / canvasSize.y.value));
}

void TextBaseInfoEffect::BeginEditReference(const PairF& canvasSize, const TimeKey& time) {
    // A canvas without a positive size also cancels an earlier reference, so later edits use the
    // fallback in ReferenceNow.
    hasReference = canvasSize.x.value > 0 && canvasSize.y.value > 0;
    if (!hasReference) return;
    mRefCanvasSize = canvasSize;
    mRefTime = time;
    // Centre and scale are captured as they are at the start of the edit; SetScale measures its
    // ratios against them.
    mRefPoint = GetCenter(time);
    mRefScale = GetScales(time);
}

void TextBaseInfoEffect::ReferenceNow(PairF& canvas, TimeKey& time, PairF& point, Scale& scale) {
    if (hasReference) {
        canvas = mRefCanvasSize;
        time = mRefTime;
        point = mRefPoint;
        scale = mRefScale;
        return;
    }
    // The canvas is given as aspect by 1, so callers that divide width by height get the aspect
    // back without a separate case.
    canvas = PairF(ValueKey(renderAspect), ValueKey(1.0));
    time = TimeKey(0.0);
    point = GetCenter(time);
    scale = GetScales(time);
}

// ReferenceNow fills four values, but only the canvas and the time are used here. The present
// position is read afresh, so a second call with the same point moves nothing further.
void TextBaseInfoEffect::MoveCenterTo(const PairF& point) {
    PairF canvas;
    TimeKey time(0.0);
    PairF refPoint;
    Scale refScale;
    ReferenceNow(canvas, time, refPoint, refScale);
    const float aspect = static_cast<float>(canvas.x.value / canvas.y.value);
    const PairF current = GetPlacementPoint(time, aspect);
    // Shifting centre and anchor by the same amount shifts the turned point by that amount too,
    // whatever the anchor angle. If the text is drawn at (0.25, 0) and should go to (0.35, 0.1),
    // both points move by (0.1, 0.1).
    const PairF d = point - current;
    const auto [anchor, center] = GetAnchorAndCenter(time);
    SetCenterAndAnchor(center + d, anchor + d, time);
}

void TextBaseInfoEffect::SetScale(const ValueKey& width, const ValueKey& height) {
    PairF canvas;
    TimeKey time(0.0);
    PairF refPoint;
    Scale refScale;
    // This has to run before the new scales are written, because without a snapshot it reads the
    // current ones as the reference.
    ReferenceNow(canvas, time, refPoint, refScale);
    // The switch is read at time 0, whatever time the edit applies to.
    const int resizeCenter = get_value<int>(TimeKey(0.0), kResizeCenter);
    // A reference scale of 0 would make the ratios below divide by zero, so in that case only the
    // scales are set and the centre stays.
    if (resizeCenter != 0 && refScale.scalex != 0 && refScale.scaley != 0) {
        const float a = static_cast<float>(canvas.x.value / canvas.y.value);
        const PairF anchor = GetAnchorPoint(time);
        const float rx = static_cast<float>(width.value / refScale.scalex);
        const float ry = static_cast<float>(height.value / refScale.scaley);
        // The distance from the anchor grows by the scale ratio. With reference centre x 0.5,
        // anchor x 0.25, aspect 2 and a width scale going from 1 to 2, this is ((1 - 0.5) * 2 +
        // 0.5) / 2 = 0.75.
        const float x =
            ((static_cast<float>(refPoint.x.value) * a - static_cast<float>(anchor.x.value) * a) * rx +
             static_cast<float>(anchor.x.value) * a) /
            a;
        const float y = (static_cast<float>(refPoint.y.value) - static_cast<float>(anchor.y.value)) * ry +
                        static_cast<float>(anchor.y.value);
        SetCenter(PairF(ValueKey(x), ValueKey(y)), time);
    }
    set_value<ValueKey>(width, time, kWidthScale);
    set_value<ValueKey>(height, time, kHeightScale);
}

// ---- effect operations ----
bool TextBaseInfoEffect::QueryChildById(const std::string& id, void* argument) {
    // The lookup is passed on to the owning text effect; a child with no parent, or with one of
    // another type, answers false.
    auto main = std::dynamic_pointer_cast<TextMainEffect>(GetParent());
    return main ? main->QueryChildById(id, argument) : false;
}

// The object must already be owned by a shared_ptr, as shared_from_this requires. The copy uses
// the same resource but belongs to the parent passed in.
std::shared_ptr<Effect> TextBaseInfoEffect::Clone(Effect* parent) {
    std::shared_ptr<Effect> self = shared_from_this();
    auto copy = std::make_shared<TextBaseInfoEffect>(GetResource(), parent);
    copy->CopyFrom(self);
    return copy;
}

bool TextBaseInfoEffect::CopyFrom(const std::shared_ptr<Effect>& other) {
    const bool result = Effect::CopyFrom(other);
    // The layout flag is a plain member outside the settings, so it is copied separately. The edit
    // reference and render aspect are not taken over here.
    if (auto same = std::dynamic_pointer_cast<TextBaseInfoEffect>(other)) textLayout = same->textLayout;
    return result;
}

// ---- builders ----
void TextBaseInfoEffect::StartRole(const std::string& name, int layoutFlag, int role,
                                   const TimeKey& duration) {
    SetName(name);
    textLayout = layoutFlag;
    // The list must be empty before the role is added, since RoleIs and AnswerQuery expect the
    // role at index 0. This also lets a builder run again on a used child.
    ClearSettings();
    auto setting = Make<EffectSetting<int>>(duration, role);
    setting->SetInfo(kRoleId, kRoleId, kRoleId);
    setting->SetVisible(false);
    AddSetting(setting);
}

// The style string supplies fonts and colours, and the separate text then replaces its characters.
// Without a title record the default style string is used.
void TextBaseInfoEffect::BuildTextSettings(TextBaseInfoEffect& effect, const PluginOptionsTitle* title,
                                           const PluginOptionsTitleColors* mainColors,
                                           const std::string& text, const TimeKey& duration) {
    effect.StartRole("Text", 1, kRoleText, duration);
    TitleData data;
    const std::string styled = title ? title->value : std::string(kDefaultStyledText);
    try {
        data.chars = brevanti::ParseStyledText(styled);
    } catch (const std::exception& error) {
        // A broken style file must not stop the render thread that creates the children.
        CLogLog1(2, "TextBaseInfoEffect", __LINE__,
                 "style text is not valid UTF-8 (%s); using the default text", error.what());
        data.chars = brevanti::ParseStyledText(std::string(kDefaultStyledText));
    }
    // The colours go through MakeTitleColor by way of a preset record. Without them the data keeps
    // its default fill, subject to the stop check below.
    if (mainColors) {
        brevanti::TextPresetAttris record;
        record.ctype = mainColors->ctype;
        record.angle = mainColors->angle;
        record.gradient = mainColors->gradient;
        record.color = mainColors->color;
        record.image = mainColors->image;
        const TitleColor fill = MakeTitleColor(record);
        data.ctype = fill.ctype;
        data.gradient = fill.gradient;
        data.angle = fill.angle;
        data.lbl = fill.lbl;
    }
    // A gradient needs two stops to run between, so a shorter list is replaced by the reset one.
    if (data.gradient.size() < 2) ResetGradient(data.gradient);
    // Runs after parsing so that the new characters inherit the parsed styles. An empty or
    // malformed text leaves the characters of the style string in place, which is why the result
    // is not checked.
    SetTitleDataText(data, text);
    auto chars = Make<EffectSetting<TitleData>>(duration, data);
    chars->SetAffectGLCtrlGraph(true);
    effect.AddNamedSetting(chars, kCharsId, "Chars");
    SettingResource texture;
    texture.supported = {2};
    auto image = Make<EffectSetting<SettingResource>>(duration, texture);
    image->SetAffectDataOrgnization(true);
    effect.AddNamedSetting(image, "baseinfo-char-texture", Label("Image"));
}

// Adds direction, alignment, character space and line space in exactly this order, to match
// indices 1 to 4.
void TextBaseInfoEffect::BuildLayoutSettings(TextBaseInfoEffect& effect, const PluginOptionsTitleAttr* attr,
                                             const TimeKey& duration) {
    effect.StartRole("Layout", 0, kRoleLayout, duration);
    // Without a layout record the text runs left to right, aligned at the start, without spacing.
    const int dir = attr ? attr->dir : 0;
    effect.AddNamedSetting(Make<EffectSetting<TitleDirection>>(duration, TitleDirection(dir)),
                           "text-direction-option-dd3703d51a1c", Label("Direction"));
    Segments alignment;
    alignment.select = attr ? attr->align : 0;
    alignment.ctype = Segments::kTextAlign;
    alignment.list = std::make_shared<std::vector<SegmentItem>>();
    effect.AddNamedSetting(Make<EffectSetting<Segments>>(duration, alignment),
                           "text-alignment-option-2ecba03dfa0a", Label("Alignment"));
    // The order of the tuples matters: character space must land at index 3 and line space at
    // index 4.
    for (auto [id, name, value] :
         {std::tuple{"text-charspace-option-44087a44e478", "Char Space", attr ? attr->cs : 0},
          std::tuple{"text-linespace-option-1b3d3702ab52", "Line Space", attr ? attr->ls : 0}}) {
        // Both spacings range from -20 to 500 in steps of 1. The record's value is passed on
        // without being clamped here.
        auto setting =
            MakeRanged<LinearDynamicSetting<int>, int>(duration, value, std::make_shared<int>(-20),
                                                       std::make_shared<int>(500), std::make_shared<int>(1));
        setting->SetAffectGLCtrlGraph(true);
        effect.AddNamedSetting(setting, id, Label(name));
    }
}

void TextBaseInfoEffect::BuildPositionSettings(TextBaseInfoEffect& effect, const PluginOptionsTitleAttr* attr,
                                               const TimeKey& duration) {
    effect.StartRole("Position", 0, kRolePosition, duration);
    // A value other than 0 makes SetScale move the centre about the anchor point as well as change
    // the scales.
    effect.AddNamedSetting(Make<EffectSetting<int>>(duration, ZoomModeIsZero() ? 0 : 1),
                           "text-center-base-option-45690asd9fgef03a", Label("Resize Center"));
    effect.AddNamedSetting(Make<EffectSetting<bool>>(duration, true), "text-angle-lock-option-456as34653246a",
                           Label("Lock Aspect"));
    const auto step = std::make_shared<ValueKey>(kStep);
    // Width comes before height, to match indices 3 and 4. Both scales range from 0.02 to 10 and
    // are handed the same step object.
    for (auto [id, name, value] :
         {std::tuple{"text-hscale-option-23458sdfor3qw", "Width Scale", attr ? attr->scalex : 1.0f},
          std::tuple{"text-vscale-option-asdfx0q5isdfg", "Height Scale", attr ? attr->scaley : 1.0f}}) {
        auto setting = MakeRanged<LinearDynamicSetting<ValueKey>, ValueKey>(
            duration, ValueKey(value), std::make_shared<ValueKey>(0.02), std::make_shared<ValueKey>(10.0),
            step);
        setting->SetAffectGLCtrlGraph(true);
        effect.AddNamedSetting(setting, id, Label(name));
    }
    effect.AddNamedSetting(Make<EffectSetting<bool>>(duration, true),
                           "text-scale-keepaspect-option-s34653sdo8f7", Label("Lock Aspect"));
    // The angle is given no minimum or maximum, only a step, and so is the anchor angle below.
    auto angle = MakeRanged<LinearDynamicSetting<ValueKey>, ValueKey>(
        duration, ValueKey(attr ? attr->angle : 0.0f), nullptr, nullptr, step);
    angle->SetAffectGLCtrlGraph(true);
    effect.AddNamedSetting(angle, "text-angle-option-d6d31b94391a", Label("Angle"));
    const PairF centre = attr ? PairF(ValueKey(attr->posx), ValueKey(attr->posy)) : PairF();
    auto center = std::make_shared<CurveDynamicPointF>(1, duration, centre);
    center->SetAffectGLCtrlGraph(true);
    effect.AddNamedSetting(center, kCenterId, Label("Center"));
    // The anchor angle starts at 0, so the text is drawn at its centre until the angle is changed.
    auto anchorAngle =
        MakeRanged<LinearDynamicSetting<ValueKey>, ValueKey>(duration, ValueKey(0.0), nullptr, nullptr, step);
    anchorAngle->SetAffectGLCtrlGraph(true);
    effect.AddNamedSetting(anchorAngle, "text-anchor-option-a6a33p64tr914", Label("Anchor Angle"));
    // This value is an offset from the centre, not a canvas position; GetAnchorPoint adds the
    // centre to it.
    auto anchor = Make<LinearDynamicSetting<PairF>>(duration, PairF());
    anchor->SetAffectGLCtrlGraph(true);
    effect.AddNamedSetting(anchor, "text-anchor-pos-option-0d2dda45011d", Label("Anchor Position"));
}
