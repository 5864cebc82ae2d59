/*
 * Answers the Resource interface for a resource with no file behind it, so code that walks
 * resources can ask the usual questions and get empty pointers or false. Only CreateEffect is left
 * to the subclass.
 */
#include "src/model/effectmodel/EffectResource.h"

EffectResource::EffectResource() {
    // Set in the body because the flag is inherited and cannot be named in this constructor's
    // initializer list.
    isMediaSource = false;
}

EffectResource::~EffectResource() = default;

rapidjson::Value EffectResource::Serialize(rapidjson::Document& /*document*/) {
    return rapidjson::Value(rapidjson::kNullType);
}

// Accepts whatever it is given without reading it, so the null written by Serialize reads back as
// success, whereas Load reports failure.
bool EffectResource::Unserialize(const rapidjson::Value& /*value*/) {
    return true;
}

bool EffectResource::Load(const std::string& /*path*/) {
    return false;
}

bool EffectResource::IsCompatibleWith(const std::shared_ptr<Resource>& /*other*/) {
    return false;
}

std::shared_ptr<VideoStream> EffectResource::GetVideoStream() {
    return {};
}

std::shared_ptr<AudioStream> EffectResource::GetAudioStream() {
    return {};
}

std::shared_ptr<BlockAttribute> EffectResource::CreateDefaultVideoBlock(std::shared_ptr<void> /*context*/) {
    return {};
}

std::shared_ptr<BlockAttribute> EffectResource::CreateDefaultAudioBlock(std::shared_ptr<void> /*context*/) {
    return {};
}

std::shared_ptr<BlockAttribute> EffectResource::CreateDefaultTextBlock(std::shared_ptr<void> /*context*/) {
    return {};
}

std::shared_ptr<BlockAttribute> EffectResource::CreateDefaultEffectBlock(std::shared_ptr<void> /*context*/) {
    return {};
}

std::shared_ptr<FileHandle> EffectResource::CreateFileHandle(int32_t /*streamIndex*/) {
    return {};
}

std::shared_ptr<IDecoder> EffectResource::CreateDecoder() {
    return {};
}

std::shared_ptr<HostImage> EffectResource::CreateHostImage(std::shared_ptr<HostImage> /*current*/) {
    return {};
}

// HostImage::NotifyOwner ends up here when such a resource owns the image; there is nothing to
// refresh.
void EffectResource::OnHostImageUpdated(const std::shared_ptr<HostImage>& /*image*/) {}
