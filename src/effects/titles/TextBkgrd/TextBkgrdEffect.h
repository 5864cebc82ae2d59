#pragma once
// The plate behind a title: a rectangle, rounded when its radius is positive, filled with a solid
// colour, a gradient or an image, following the text's box, scaled on its own, pushed away by a
// distance in a direction and turned with the text. Solid and image plates go under what the canvas
// already holds (destination-over).

#include <memory>
#include <string>

#include <QImage>
#include <QRectF>

#include "src/model/effectmodel/Attribute/Offset.h"
#include "src/model/effectmodel/Attribute/Scale.h"
#include "src/model/effectmodel/Attribute/TitleColor.h"
#include "src/model/effectmodel/Attribute/TitlePattern.h"
#include "src/effects/titles/TextChild/TextHolderEffect.h"

struct TextBkgrdParams {
    TitlePattern pattern;
    float radius = 0;
    float scaleX = 1, scaleY = 1;
    float offsetDistance = 0, offsetAngle = 0;
};

struct TextPresetBkgrdValues {
    std::string color = "#FFFFFFFF";
    std::string image;
    std::string gradient = "[#FFFFFFFF-0.0x0.0,#FF111111-1.0x0.0]";
    int32_t btype = 0;
    float angle = 0, raduis = 0, scalex = 1, scaley = 1, offd = 0, offa = 0;
    bool affecting = true;
};

class TextBkgrdEffect : public TextHolderEffect {
public:
    TextBkgrdEffect(std::shared_ptr<Resource> resource, Effect* parent);
    TextBkgrdEffect(std::shared_ptr<Resource> resource, MediaAttribute* owner);
    ~TextBkgrdEffect() override;

    std::shared_ptr<Effect> Clone(Effect* parent) override;
    bool CopyFrom(const std::shared_ptr<Effect>& other) override;
    bool CopyValuesFrom(const std::shared_ptr<Effect>& other,
                        const std::shared_ptr<BlockDuration>& otherDuration) override;
    void InitFromOption(const PluginOptions* option, const TimeKey& duration, int ordinal) override;
    void Draw(TextDrawContext& context) override;
    bool IsActive() override;
    void SetActive(bool flag, const TimeKey& time) override;

    bool IsEnabledAt(const TimeKey& time);
    TitleColor GetColorAt(const TimeKey& time);
    std::string GetImagePath(const TimeKey& time);
    ValueKey GetRadiusAt(const TimeKey& time);
    Scale GetScaleAt(const TimeKey& time);
    Offset GetOffsetAt(const TimeKey& time);
    void SetOffsetAt(const Offset& offset, const TimeKey& time);
    void ApplyBkgrdPreset(const TextPresetBkgrdValues* preset, const TimeKey& time);
    TextBkgrdParams BuildDrawParams(const TimeKey& time);

    // The plate for a box: size box x scales, centred on the box, moved by the offset turned by
    // theta degrees (offset angle 0 up, 90 right on a y-down canvas).
    static QRectF BackgroundRect(const QRectF& box, const TextBkgrdParams& params, float theta,
                                 QPointF* moved = nullptr);

private:
    void DrawPlate(TextDrawContext& context, const TextBkgrdParams& params, const QRectF& box, int kind);

    struct ImageCache {
        std::string path;
        std::shared_ptr<const QImage> image;
    };
    std::shared_ptr<ImageCache> mImageCache = std::make_shared<ImageCache>();
};
