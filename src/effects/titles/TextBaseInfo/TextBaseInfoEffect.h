#pragma once
// The child effect that says what a title is and where it stands. One class, three roles, chosen by
// the invisible integer setting at index 0: Text (the styled characters and a texture image),
// Layout (direction, alignment, spacing) and Position (scales, angle, centre, anchor). Positions are
// normalised to the canvas (x from the left in widths, y from the bottom in heights); rotations
// multiply x by the canvas aspect first.

#include <memory>
#include <string>

#include "src/model/effectmodel/Attribute/Scale.h"
#include "src/model/effectmodel/Attribute/TitleData.h"
#include "src/model/effectmodel/Attribute/TitleDirection.h"
#include "src/effects/titles/TextChild/TextHolderEffect.h"
#include "src/base/text/TextPresetAttris.h"
#include "src/foundation/utils/PairF.h"

class PluginOptionsTitle;
class PluginOptionsTitleAttr;
class PluginOptionsTitleColors;

class TextBaseInfoEffect : public TextHolderEffect {
public:
    static constexpr int kRoleText = 0;
    static constexpr int kRoleLayout = 1;
    static constexpr int kRolePosition = 2;
    static constexpr const char* kRoleId = "hidden-effect-type-option-d4ac9e6ef03a";
    static constexpr const char* kCharsId = "baseinfo-char-data-cce60a7f2f14";
    static constexpr const char* kCenterId = "text-position-option-f91785e7deab";
    // The text of a title whose item names none.
    static constexpr const char* kDefaultStyledText = "@{\\fnArial\\fs300\\fc#FF000000}Text Here";

    TextBaseInfoEffect(std::shared_ptr<Resource> resource, Effect* parent);
    TextBaseInfoEffect(std::shared_ptr<Resource> resource, MediaAttribute* owner);
    ~TextBaseInfoEffect() override;

    // ---- roles ----
    bool IsTextRole();
    bool IsLayoutRole();
    bool IsPositionRole();
    bool IsPositionChild() override { return IsPositionRole(); }
    bool AnswerQuery(const TimeKey& time) override;
    int TextLayoutFlag() const { return textLayout; }

    // ---- Text role ----
    TitleData GetTitleData(const TimeKey& time);
    void SetTitleData(const TitleData& data, const TimeKey& time);
    std::string GetImagePath(const TimeKey& time);
    void SetImagePath(const std::string& path, const TimeKey& time);
    // Replaces the characters by the code points of UTF-8 text, keeping the styles (added characters
    // take the last one's). False, data unchanged, for text that is not valid UTF-8; an empty text
    // changes nothing.
    static bool SetTitleDataText(TitleData& data, const std::string& text);
    // Copies the preset characters' styles line by line and the preset fill, at time 0.
    void ApplyCharsPreset(const brevanti::StyledText& chars, const brevanti::TextPresetAttris& attris);

    // ---- Layout role ----
    TitleDirection GetDirection(const TimeKey& time);
    void SetDirection(const TitleDirection& direction, const TimeKey& time);
    int GetAlignment(const TimeKey& time);
    void SetAlignment(int value, const TimeKey& time);
    int GetCharSpace(const TimeKey& time);
    int GetLineSpace(const TimeKey& time);

    // ---- Position role ----
    ValueKey GetAngle(const TimeKey& time);
    void SetAngle(const ValueKey& value, const TimeKey& time);
    ValueKey GetScale(const TimeKey& time);
    Scale GetScales(const TimeKey& time);
    void SetScales(const Scale& scale, const TimeKey& time);
    PairF GetCenter(const TimeKey& time);
    void SetCenter(const PairF& point, const TimeKey& time);
    ValueKey GetAnchorAngle(const TimeKey& time);
    void SetAnchorAngle(const ValueKey& value, const TimeKey& time);
    PairF GetAnchorPoint(const TimeKey& time);
    // (anchor point, centre).
    std::pair<PairF, PairF> GetAnchorAndCenter(const TimeKey& time);
    void SetCenterAndAnchor(const PairF& center, const PairF& anchorPoint, const TimeKey& time);
    // Where the text's centre is drawn: the centre turned about the anchor point by the anchor
    // angle, x scaled by the aspect (width / height) while turning.
    PairF GetPlacementPoint(const TimeKey& time, float aspect);
    PairF GetCanvasPosition(const TimeKey& time, const PairF& canvasSize);

    // The edit reference of MoveCenterTo and SetScale: canvas size, time, centre and scale, taken
    // when an edit starts (the text panel calls it). Without one, edits work at time 0 with the
    // aspect of the last render.
    void BeginEditReference(const PairF& canvasSize, const TimeKey& time);
    void EndEditReference() { hasReference = false; }
    void SetRenderAspect(float aspect) { renderAspect = aspect > 0 ? aspect : renderAspect; }
    // Moves the text so that its placement point lands on the point; the anchor moves with it.
    void MoveCenterTo(const PairF& point);
    // Sets both scales; with "Resize Center" not 0 the centre is scaled about the anchor point.
    void SetScale(const ValueKey& width, const ValueKey& height);

    // ---- effect operations ----
    bool QueryChildById(const std::string& id, void* argument) override;
    std::shared_ptr<Effect> Clone(Effect* parent) override;
    bool CopyFrom(const std::shared_ptr<Effect>& other) override;

    // ---- builders (the main effect calls one on each fresh child) ----
    static void BuildTextSettings(TextBaseInfoEffect& effect, const PluginOptionsTitle* title,
                                  const PluginOptionsTitleColors* mainColors, const std::string& text,
                                  const TimeKey& duration);
    static void BuildLayoutSettings(TextBaseInfoEffect& effect, const PluginOptionsTitleAttr* attr,
                                    const TimeKey& duration);
    static void BuildPositionSettings(TextBaseInfoEffect& effect, const PluginOptionsTitleAttr* attr,
                                      const TimeKey& duration);

private:
    bool RoleIs(int role);
    void StartRole(const std::string& name, int layoutFlag, int role, const TimeKey& duration);
    // The reference in effect: the snapshot, or time 0 with the last render's aspect.
    void ReferenceNow(PairF& canvas, TimeKey& time, PairF& point, Scale& scale);

    int textLayout = 0;
    bool hasReference = false;
    PairF mRefCanvasSize{ValueKey(-1.0), ValueKey(-1.0)};
    TimeKey mRefTime{0.0};
    PairF mRefPoint{ValueKey(0.0), ValueKey(0.0)};
    Scale mRefScale{1.0f, 1.0f};
    float renderAspect = 16.0f / 9.0f;
};
