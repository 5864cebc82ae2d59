/*
 * Reaches the native objects behind a generic file handle by testing its concrete type. An empty
 * handle or one of another kind fails the dynamic_cast and gives null, so callers can use these
 * functions to find out which reader they have.
 */
#include "src/decoders/ffmpeg/FileHandleAccess.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "src/decoders/ffmpeg/FFmpegFileHandle.h"
#include "src/decoders/ffmpeg/MP4FileHandle.h"

AVFormatContext* GetFormatContext(const std::shared_ptr<FileHandle>& handle) {
    auto* ffmpeg = dynamic_cast<FFmpegFileHandle*>(handle.get());
    return ffmpeg ? ffmpeg->GetContext() : nullptr;
}

AVStream* GetFormatStream(const std::shared_ptr<FileHandle>& handle) {
    auto* ffmpeg = dynamic_cast<FFmpegFileHandle*>(handle.get());
    // The cast relies on the type test before it: the native stream of an MP4 handle is a
    // VideoTrack instead.
    return ffmpeg ? static_cast<AVStream*>(ffmpeg->GetNativeStream()) : nullptr;
}

IsoMediaFile* GetMp4File(const std::shared_ptr<FileHandle>& handle) {
    auto* mp4 = dynamic_cast<MP4FileHandle*>(handle.get());
    return mp4 ? mp4->GetFile() : nullptr;
}

const IsoMediaFile::VideoTrack* GetMp4Track(const std::shared_ptr<FileHandle>& handle) {
    auto* mp4 = dynamic_cast<MP4FileHandle*>(handle.get());
    return mp4 ? static_cast<const IsoMediaFile::VideoTrack*>(mp4->GetNativeStream()) : nullptr;
}

AVCodecParameters* GetCodecParameters(const std::shared_ptr<FileHandle>& handle) {
    // MP4 handles are answered first, since they have no AVStream to take parameters from.
    if (auto* mp4 = dynamic_cast<MP4FileHandle*>(handle.get())) return mp4->GetParameters();
    AVStream* stream = GetFormatStream(handle);
    return stream ? stream->codecpar : nullptr;
}
