#pragma once
// Typed access to the native objects of the media file handles; each gives none when the handle is
// not of the named kind or is closed. The caller keeps the handle open while it uses the result.

#include <memory>

#include "src/foundation/isobmff/IsoMediaFile.h"

struct AVCodecParameters;
struct AVFormatContext;
struct AVStream;
class FileHandle;

AVFormatContext* GetFormatContext(const std::shared_ptr<FileHandle>& handle);
AVStream* GetFormatStream(const std::shared_ptr<FileHandle>& handle);
IsoMediaFile* GetMp4File(const std::shared_ptr<FileHandle>& handle);
const IsoMediaFile::VideoTrack* GetMp4Track(const std::shared_ptr<FileHandle>& handle);
// The FFmpeg stream's parameters, or the MP4 handle's own.
AVCodecParameters* GetCodecParameters(const std::shared_ptr<FileHandle>& handle);
