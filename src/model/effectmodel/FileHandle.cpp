/*
 * Holds the part of a file handle that does not depend on the media engine: path, stream, media
 * kind and the decoder kinds met so far. Attach sets up a handle from a stream and CopyFrom
 * carries that state to a clone, which then opens its own native object.
 */
#include "src/model/effectmodel/FileHandle.h"

#include "src/model/effectmodel/AudioStream.h"
#include "src/model/effectmodel/Stream.h"
#include "src/model/effectmodel/TextStream.h"
#include "src/model/effectmodel/VideoStream.h"

namespace {

// An unknown position and a real position of 0 look the same to the caller.
int64_t ValueOrZero(const std::shared_ptr<int64_t>& value) {
    return value ? *value : 0;
}

}  // namespace

FileHandle::FileHandle() = default;

FileHandle::~FileHandle() = default;

void FileHandle::CopyFrom(const std::shared_ptr<FileHandle>& other) {
    if (!other || other.get() == this) return;
    path = other->path;
    stream = other->stream;
    // The kind is copied, not derived again from the stream, so one that Attach left unchanged
    // carries over too.
    mediaKind = other->mediaKind;
    // Replaces this handle's own record; the two sets are not merged.
    decoderKinds = other->decoderKinds;
}

void FileHandle::Attach(const std::string& newPath, const std::shared_ptr<Stream>& newStream) {
    path = newPath;
    stream = newStream;
    // A null stream fails each of these casts, so path and stream are replaced while the previous
    // media kind stays.
    if (const auto* video = dynamic_cast<const VideoStream*>(newStream.get())) {
        mediaKind = video->isStatic ? StillImage : Video;
    } else if (dynamic_cast<const AudioStream*>(newStream.get()) != nullptr) {
        mediaKind = Audio;
    } else if (dynamic_cast<const TextStream*>(newStream.get()) != nullptr) {
        mediaKind = Text;
    }
}

std::shared_ptr<VideoStream> FileHandle::GetVideoStream() const {
    return std::dynamic_pointer_cast<VideoStream>(stream);
}

std::shared_ptr<AudioStream> FileHandle::GetAudioStream() const {
    return std::dynamic_pointer_cast<AudioStream>(stream);
}

int32_t FileHandle::GetStreamIndex() const {
    // Uses -1 because 0 can be a real stream index.
    return stream ? stream->index : -1;
}

int64_t FileHandle::GetFirstPacket() const {
    return stream ? ValueOrZero(stream->firstPacket) : 0;
}

int64_t FileHandle::GetStartPacket() const {
    return stream ? ValueOrZero(stream->startPacket) : 0;
}

int64_t FileHandle::GetStartFrame() const {
    return stream ? ValueOrZero(stream->startFrame) : 0;
}

void FileHandle::AddDecoderKind(int32_t kind) {
    if (kind == kSoftwareDecoderKind) return;
    decoderKinds.insert(kind);
}
