#pragma once
// The resource behind every file FFmpeg reads: videos, still images, audio and subtitle files.
// Opening probes the file once: every usable stream is described, the best video, audio and
// subtitle streams are picked, type and duration decided and the first picture taken as the host
// image. No FFmpeg context stays open; the description is saved as JSON, so a restored resource
// needs no file access. Filled once on the opening thread, then only read.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/model/effectmodel/Resource.h"

struct AVFormatContext;
class BlockDuration;
class MediaAttribute;
class TextAttribute;
class VideoAttribute;
class FFmpegAudioStream;
class FFmpegTextStream;
class FFmpegVideoStream;

class FFmpegResource : public Resource {
public:
    FFmpegResource();
    ~FFmpegResource() override;

    // Resource's keys, then "bestvideo", "videostream", "bestaudio", "audiostream", "bestsub",
    // "subtitlestream".
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // All six keys are required (positions integers, streams arrays); else SerializationException
    // "error unserialize ffmpeg resource object". The resource changes only when everything read.
    bool Unserialize(const rapidjson::Value& value) override;
    // Probes the file; a requested duration above 0 becomes the duration. True when it opened and,
    // for video and still pictures, its first picture decoded. A still picture above the pixel
    // budget throws PictureRefusal before it is decoded.
    bool LoadFrom(const std::string& path, const TimeKey& requestedDuration) override;
    bool Load(const std::string& path) override;
    bool IsCompatibleWith(const std::shared_ptr<Resource>& other) override;
    // Video streams, then audio, then subtitle streams.
    std::vector<std::shared_ptr<Stream>> GetStreams() override;
    bool HasVideoAndAudio() override { return HasVideo() && HasAudio(); }
    // A best video stream that is not cover art.
    bool HasVideo() override;
    bool HasAudio() override { return bestAudio != nullptr; }
    bool HasText() override { return bestSubtitle != nullptr; }
    bool IsLut() override { return false; }
    std::shared_ptr<VideoStream> GetVideoStream() override;
    std::shared_ptr<AudioStream> GetAudioStream() override;
    // The first block forms: a block of the given length without resource. The audio form carries no
    // attribute (no audio attribute exists here).
    std::shared_ptr<BlockAttribute> CreateVideoBlock(const TimeKey& duration, bool withCurveSpeed,
                                                     bool withoutAudio) override;
    std::shared_ptr<BlockAttribute> CreateAudioBlock(const TimeKey& duration, bool withCurveSpeed) override;
    std::shared_ptr<BlockAttribute> CreateTextBlock(const TimeKey& duration, bool withCurveSpeed) override;
    // The second forms, for the owning resource given as context (this one when empty), with this
    // resource's own duration and best stream selected; none without content of their kind. A text
    // block of a file without duration lasts 10 s.
    std::shared_ptr<BlockAttribute> CreateDefaultVideoBlock(std::shared_ptr<void> context) override;
    std::shared_ptr<BlockAttribute> CreateDefaultAudioBlock(std::shared_ptr<void> context) override;
    std::shared_ptr<BlockAttribute> CreateDefaultTextBlock(std::shared_ptr<void> context) override;
    std::shared_ptr<BlockAttribute> CreateDefaultEffectBlock(std::shared_ptr<void> context) override;
    // A closed handle for the stream: an MP4 handle for moving MPEG-4 visual, H.264 or HEVC video
    // in an MP4 or MOV file that the MP4 reader opens, else an FFmpeg handle.
    std::shared_ptr<FileHandle> CreateFileHandle(int32_t streamIndex) override;
    // A new media decoder; the caller configures it, sets its callbacks and asks for ranges.
    std::shared_ptr<IDecoder> CreateDecoder() override;
    // A media resource has a host image only when probing obtained the first picture.
    std::shared_ptr<HostImage> CreateHostImage(std::shared_ptr<HostImage> current) override;
    void OnHostImageUpdated(const std::shared_ptr<HostImage>& image) override;

    // The default effect chain in groups 0, 1, 3 and 5 (the moving-video effects only for a best
    // video stream that is not still), each effect made for `duration`. Needs a shared owner.
    std::shared_ptr<VideoAttribute> CreateVideoAttribute(const std::shared_ptr<BlockDuration>& duration);
    // No audio attribute exists in this program: always empty.
    std::shared_ptr<MediaAttribute> CreateAudioAttribute(const std::shared_ptr<BlockDuration>& duration);
    // The subtitle effect (empty name, the block's play length) in group 1 and a blender in group 5.
    std::shared_ptr<TextAttribute> CreateTextAttribute(const std::shared_ptr<BlockDuration>& duration);

    // The first stream with that FFmpeg index: video, then audio, then subtitle streams.
    std::shared_ptr<Stream> FindStream(int32_t streamIndex) const;
    // The worker behind LoadFrom: an open context for the caller to close, or none.
    AVFormatContext* ProbeFile(const std::string& path, const TimeKey& requestedDuration, bool wantPicture);

    const std::vector<std::shared_ptr<FFmpegVideoStream>>& GetVideoStreams() const { return videoStreams; }
    const std::vector<std::shared_ptr<FFmpegAudioStream>>& GetAudioStreams() const { return audioStreams; }
    const std::vector<std::shared_ptr<FFmpegTextStream>>& GetTextStreams() const { return textStreams; }
    std::shared_ptr<FFmpegVideoStream> GetBestVideoStream() const { return bestVideo; }
    std::shared_ptr<FFmpegAudioStream> GetBestAudioStream() const { return bestAudio; }
    std::shared_ptr<FFmpegTextStream> GetBestTextStream() const { return bestSubtitle; }

    // The preview box of the first picture.
    static constexpr int kPreviewWidth = 300;
    static constexpr int kPreviewHeight = 200;

private:
    std::vector<std::shared_ptr<FFmpegVideoStream>> videoStreams;
    std::vector<std::shared_ptr<FFmpegAudioStream>> audioStreams;
    std::vector<std::shared_ptr<FFmpegTextStream>> textStreams;
    std::shared_ptr<FFmpegVideoStream> bestVideo;
    std::shared_ptr<FFmpegAudioStream> bestAudio;
    std::shared_ptr<FFmpegTextStream> bestSubtitle;
};
