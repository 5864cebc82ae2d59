/*
 * Manages a still picture as a resource with at most one stream. Load creates that stream from a
 * file and Unserialize from JSON; both get the object from MakeStream, so a derived class decides
 * its type. The stream is kept only once it has opened or been read, and the getters hand out that
 * same object.
 */
#include "common/ImageDecoder/StillImageResource.h"

#include <stdexcept>

#include "Decoder/FileSizeKey.h"
#include "Decoder/HostImage.h"
#include "common/ImageDecoder/StillImageStream.h"
#include "utils/FileOperations.h"

StillImageResource::StillImageResource() = default;

StillImageResource::~StillImageResource() {
    stream.reset();
}

rapidjson::Value StillImageResource::Serialize(rapidjson::Document& document) {
    rapidjson::Value object = Resource::Serialize(document);
    // The member is left out when there is no stream, and Unserialize throws on an object without
    // it.
    if (stream) object.AddMember("stream", stream->Serialize(document), document.GetAllocator());
    return object;
}

bool StillImageResource::Unserialize(const rapidjson::Value& value) {
    Resource::Unserialize(value);
    if (!value.IsObject() || !value.HasMember("stream")) {
        throw std::runtime_error("OpenCVResource unserialize with none stream.");
    }
    // A resource restored from JSON has no stream yet: read into one of its own class.
    std::shared_ptr<StillImageStream> restored = MakeStream();
    // The stream gets its owner before it reads its own values.
    restored->SetResource(this);
    restored->Unserialize(value["stream"]);
    // Stored last: if reading the stream throws, the previous one stays in place.
    stream = std::move(restored);
    return true;
}

bool StillImageResource::LoadFrom(const std::string& /*path*/, const TimeKey& /*start*/) {
    return false;
}

// Fills in the resource's fields first and then opens the picture, so a false result leaves the
// new title, key and path set, while this function has not replaced the stream or the preview.
bool StillImageResource::Load(const std::string& filePath) {
    SetTitle(FileOperations::GetBaseName(filePath));
    SetUuid(MakeFileSizeKey(filePath));
    SetType(kResourceImage);
    SetPath(filePath);
    SetName(std::string());
    SetDuration(TimeKey(0.0));

    std::shared_ptr<StillImageStream> opened = MakeStream();
    opened->SetResource(this);
    std::shared_ptr<HostImage> preview = opened->Open(filePath);
    if (!preview) return false;
    stream = std::move(opened);
    SetHostImage(std::move(preview));
    return true;
}

std::string StillImageResource::ImportNote() const {
    return stream ? stream->importNote : std::string();
}

bool StillImageResource::IsCompatibleWith(const std::shared_ptr<Resource>& /*other*/) {
    return false;
}

std::vector<std::shared_ptr<Stream>> StillImageResource::GetStreams() {
    // Gives an empty list, not a list holding a null pointer.
    if (!stream) return {};
    return {stream};
}

// Null until Load or Unserialize has succeeded.
std::shared_ptr<VideoStream> StillImageResource::GetVideoStream() {
    return stream;
}

std::shared_ptr<BlockAttribute> StillImageResource::CreateDefaultVideoBlock(
    std::shared_ptr<void> /*context*/) {
    return {};
}

std::shared_ptr<BlockAttribute> StillImageResource::CreateDefaultAudioBlock(
    std::shared_ptr<void> /*context*/) {
    return {};
}

std::shared_ptr<BlockAttribute> StillImageResource::CreateDefaultTextBlock(
    std::shared_ptr<void> /*context*/) {
    return {};
}

std::shared_ptr<BlockAttribute> StillImageResource::CreateDefaultEffectBlock(
    std::shared_ptr<void> /*context*/) {
    return {};
}

std::shared_ptr<FileHandle> StillImageResource::CreateFileHandle(int32_t /*streamIndex*/) {
    return {};
}

// No decoder is offered here, just as CreateFileHandle gives no handle; callers must expect null
// from both.
std::shared_ptr<IDecoder> StillImageResource::CreateDecoder() {
    return {};
}

std::shared_ptr<HostImage> StillImageResource::CreateHostImage(std::shared_ptr<HostImage> /*current*/) {
    return {};
}

void StillImageResource::OnHostImageUpdated(const std::shared_ptr<HostImage>& /*image*/) {}
