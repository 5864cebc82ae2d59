/*
 * Sets up a LUT resource in one of two forms, chosen by type, and makes from it the effect, which
 * receives the resource itself, and the preview image.
 */
#include "pluginbase/effects/LUT/LUTResource.h"

#include "Decoder/HostImage.h"
#include "pluginbase/Attribute/BlockAttribute/BlockDuration.h"
#include "pluginbase/effects/LUT/VideoLUT.h"

LUTResource::LUTResource(int type, const std::string& uuid, const std::string& title, const std::string& path,
                         const std::string& previewPath)
    : mPreviewPath(previewPath) {
    SetType(type);
    SetTitle(title);
    SetPath(path);
    // The effect type ignores the caller's uuid and title, so all its resources share one fixed
    // uuid.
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
        // Without a speed curve fileTime stays 0; without a duration both times do.
        if (duration->HasCurveSpeed()) fileTime = duration->GetDefaultDuration();
        play = duration->GetPlayDuration();
    }
    return std::make_shared<VideoLUT>(fileTime, play, self, nullptr);
}

std::shared_ptr<HostImage> LUTResource::CreateHostImage(std::shared_ptr<HostImage> current) {
    if (!current) current = HostImage::Create(this, mPreviewPath);
    // Runs for a passed-in image too, which is reset in place and returned.
    current->Reset(false);
    return current;
}
