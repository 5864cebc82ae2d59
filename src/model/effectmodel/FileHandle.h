#pragma once
// One view of a media file for one of its streams. The decoders open it (keeping the media engine's
// file object in it), clone it for further decoders and record on it which decoder kinds they met
// on the file. The base's getters and setters take no lock: a handle belongs to one user at a time
// and other threads work on clones. Subclasses guard their native object with the recursive mutex.

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class Stream;
class VideoStream;
class AudioStream;

class FileHandle : public std::enable_shared_from_this<FileHandle> {
public:
    // What the handle's stream holds.
    enum MediaKind : int32_t { Video = 0, StillImage = 1, Audio = 2, Text = 3 };
    // Software decoding: every decoder can fall back to it, so it is never recorded.
    static constexpr int32_t kSoftwareDecoderKind = 4;

    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    // The native object is not the base's: a subclass closes it in its own destructor.
    virtual ~FileHandle();

    // Opens the file when the handle has no native object yet; true when it has one afterwards.
    virtual bool Open() = 0;
    // Closes the file and forgets the native object.
    virtual void Close() = 0;
    // The media engine's object for this handle's stream; null while closed.
    virtual void* GetNativeStream() = 0;
    // Takes path, stream (shared), media kind and the recorded decoder kinds of `other`; the
    // native object and the opened flag stay this handle's own. Empty or this handle: no change.
    virtual void CopyFrom(const std::shared_ptr<FileHandle>& other);
    // A closed handle of the same kind filled by CopyFrom from this one.
    virtual std::shared_ptr<FileHandle> Clone() = 0;

    // Stores path and stream and takes the media kind from the stream's kind (unchanged for a
    // stream of no known kind, or none).
    void Attach(const std::string& path, const std::shared_ptr<Stream>& stream);

    std::string GetPath() const { return path; }
    std::shared_ptr<Stream> GetStream() const { return stream; }
    // The stream when it is of that kind, else empty.
    std::shared_ptr<VideoStream> GetVideoStream() const;
    std::shared_ptr<AudioStream> GetAudioStream() const;
    // The stream's index; -1 without a stream.
    int32_t GetStreamIndex() const;
    // The stream's packet positions; 0 when there is no stream or it does not know the value.
    int64_t GetFirstPacket() const;
    int64_t GetStartPacket() const;
    int64_t GetStartFrame() const;

    int32_t GetMediaKind() const { return mediaKind; }
    bool IsVideo() const { return mediaKind == Video; }
    bool IsStillImage() const { return mediaKind == StillImage; }
    bool IsAudio() const { return mediaKind == Audio; }

    void* GetNativeHandle() const { return nativeHandle; }
    void SetNativeHandle(void* handle) { nativeHandle = handle; }

    void SetOpened() { opened = 1; }
    bool IsNotOpened() const { return opened == 0; }

    // Records a decoder kind (the software kind is never recorded).
    void AddDecoderKind(int32_t kind);
    bool HasDecoderKind(int32_t kind) const { return decoderKinds.count(kind) != 0; }

protected:
    FileHandle();

    // Guards the native object in the subclasses' open, close and stream operations; recursive so
    // that an operation may call another under it.
    mutable std::recursive_mutex mutex;

private:
    std::string path;
    std::shared_ptr<Stream> stream;
    int32_t mediaKind = Video;
    void* nativeHandle = nullptr;
    std::set<int32_t> decoderKinds;
    uint8_t opened = 0;
};
