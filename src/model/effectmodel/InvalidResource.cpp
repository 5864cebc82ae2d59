/*
 * Answers every request made of a missing file's resource with a refusal or an empty pointer. Only
 * the type stored at construction carries information, and the compatibility check compares it.
 * Callers must therefore test the streams, blocks, handles and decoders they get for null.
 */
#include "src/model/effectmodel/InvalidResource.h"

InvalidResource::InvalidResource(ResourceType resourceType) {
    isMediaSource = false;
    type = resourceType;
}

InvalidResource::~InvalidResource() = default;

bool InvalidResource::Load(const std::string& /*path*/) {
    return false;
}

// The cast gives null for a null `other` as well as for another class, so the type is read only
// from an existing invalid resource.
bool InvalidResource::IsCompatibleWith(const std::shared_ptr<Resource>& other) {
    return std::dynamic_pointer_cast<InvalidResource>(other) != nullptr && other->GetType() == type;
}

std::shared_ptr<VideoStream> InvalidResource::GetVideoStream() {
    return {};
}

std::shared_ptr<AudioStream> InvalidResource::GetAudioStream() {
    return {};
}

std::shared_ptr<BlockAttribute> InvalidResource::CreateDefaultVideoBlock(std::shared_ptr<void> /*context*/) {
    return {};
}

std::shared_ptr<BlockAttribute> InvalidResource::CreateDefaultAudioBlock(std::shared_ptr<void> /*context*/) {
    return {};
}

std::shared_ptr<BlockAttribute> InvalidResource::CreateDefaultTextBlock(std::shared_ptr<void> /*context*/) {
    return {};
}

std::shared_ptr<BlockAttribute> InvalidResource::CreateDefaultEffectBlock(std::shared_ptr<void> /*context*/) {
    return {};
}

std::shared_ptr<FileHandle> InvalidResource::CreateFileHandle(int32_t /*streamIndex*/) {
    return {};
}

std::shared_ptr<IDecoder> InvalidResource::CreateDecoder() {
    return {};
}

// The caller's image comes back unchanged, and null stays null.
std::shared_ptr<HostImage> InvalidResource::CreateHostImage(std::shared_ptr<HostImage> current) {
    return current;
}

void InvalidResource::OnHostImageUpdated(const std::shared_ptr<HostImage>& /*image*/) {}
