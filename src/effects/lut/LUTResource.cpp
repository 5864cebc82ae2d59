/*
 * Builds the objects through which a LUT is applied: the effect, its preview image and a complete
 * block around the effect. CreateLUTBlock relies on CreateEffect: it makes a duration, gets the
 * effect for it, stores this resource in the effect's LUT setting and wraps the result in an
 * attribute and a block. That needs a shared pointer owning the resource; without one it returns
 * null.
 */
#include "src/effects/lut/LUTResource.h"

#include "src/model/effectmodel/EffectAttribute.h"
#include "src/model/effectmodel/HostImage.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/effects/lut/LUTInfo.h"
#include "src/effects/lut/VideoLUT.h"
#include "src/foundation/utils/HostServices.h"

LUTResource::LUTResource(int type, const std::string& uuid, const std::string& title, const std::string& path,
                         const std::string& previewPath)
    : mPreviewPath(previewPath) {
    SetType(type);
    SetTitle(title);
    SetPath(path);
    // The effect resource has a fixed identity: the uuid and title passed in give way to
    // "VideoLUT", while the path is kept.
    if (type == kResourceEffect) {
        SetIsMediaSource(false);
        SetUuid("VideoLUT");
        SetTitle("VideoLUT");
    } else {
        SetUuid(uuid);
        SetTitle(title);
    }
    SetDuration(TimeKey(0.0));
    SetName("");
}

LUTResource::~LUTResource() = default;

std::shared_ptr<Effect> LUTResource::CreateEffect(std::shared_ptr<BlockDuration> duration) {
    // Taken without throwing: a resource no shared pointer owns gives an effect without resource.
    std::shared_ptr<Resource> self = weak_from_this().lock();
    TimeKey fileTime(0.0), play(0.0);
    if (duration) {
        // Without a speed curve the file time stays 0; the play duration is passed on in both
        // cases.
        if (duration->HasCurveSpeed()) fileTime = duration->GetDefaultDuration();
        play = duration->GetPlayDuration();
    }
    return std::make_shared<VideoLUT>(fileTime, play, self, nullptr);
}

std::shared_ptr<HostImage> LUTResource::CreateHostImage(std::shared_ptr<HostImage> current) {
    if (!current) current = HostImage::Create(this, mPreviewPath);
    current->Reset(false);
    return current;
}

std::shared_ptr<BlockAttribute> LUTResource::CreateLUTBlock(const std::shared_ptr<Resource>&) {
    std::shared_ptr<Resource> self = weak_from_this().lock();
    if (!self) return nullptr;
    TimeKey duration(5000.0 * 1000.0);
    ResourceDefaultDurationQuery query;
    if (QueryHost("GetResourceDefaultDuration", &query) >= 0) duration = TimeKey(query.trackLut);
    auto block = BlockDuration::Create(duration, false, nullptr);
    // The effect takes its times from the same duration object that goes into the block below, so
    // the two agree.
    auto effect = std::dynamic_pointer_cast<VideoLUT>(CreateEffect(block));
    if (!effect) return nullptr;
    if (auto lut = effect->GetLUTSetting()) lut->SetValue(TimeKey(0.0), LUTInfo(self));
    auto attribute = std::make_shared<EffectAttribute>(self, MediaAttribute::EffectList{effect}, nullptr);
    return BlockAttribute::Create(nullptr, block, BlockAttribute::AttributeList{attribute});
}
