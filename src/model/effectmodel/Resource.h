#pragma once
// Something a timeline block or an effect is made from: an image or media file a decoder opened,
// or one kind of effect. Gives every resource the same identity, duration, host-memory picture and
// JSON form, and the operations through which the system asks it for streams, blocks, file handles,
// a decoder and (for effect resources) an effect. Always owned by a shared pointer; streams, host
// images and effects take shared pointers to it from the resource itself.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/TimeKey.h"

class AudioStream;
class BlockAttribute;
class FileHandle;
class HostImage;
class IDecoder;
class Stream;
class VideoStream;

// Resource kinds, also the codes stored in "type".
using ResourceType = int32_t;
enum : ResourceType {
    kResourceVideo = 0,
    kResourceAudio = 1,
    kResourceImage = 2,
    kResourceText = 3,
    kResourceEffect = 4,
    kResourceBinary = 5,
    kResourceTransition = 6,
    kResourceTrackLut = 7,
    kResourceBlockLut = 8,
};

// "VIDEO", "AUDIO", "IMAGE", "TEXT", "EFFECT", "BINARY", "TRANSITION", "TRACK_LUT", "BLOCK_LUT";
// an empty text for any other code.
std::string ResourceTypeName(ResourceType type);
// The code of an exact (case-sensitive) name, or -1.
ResourceType ResourceTypeFromName(const std::string& name);

// The record of the host service "GetResourceDefaultDuration": the default durations of a still
// image and of a track LUT, in milliseconds.
struct ResourceDefaultDurationQuery {
    double image = 0.0;
    double trackLut = 0.0;
};

class Resource : public SerializationBase, public std::enable_shared_from_this<Resource> {
public:
    Resource();
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;
    ~Resource() override;

    // {"type", "uuid", "title", "path", "duration"}, in this order.
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // Reads the object above: the first four members must be strings and "duration" a
    // floating-point number, else SerializationException "failed to unserialize resource" and the
    // resource is unchanged. An unknown type name reads as -1. A resource without a host image gets
    // an empty one that has no owner.
    bool Unserialize(const rapidjson::Value& value) override;

    // Opens the file, reads its streams from `start` and closes it again; true when it opened.
    virtual bool LoadFrom(const std::string& path, const TimeKey& start);
    virtual bool Load(const std::string& path) = 0;
    virtual bool IsCompatibleWith(const std::shared_ptr<Resource>& other) = 0;
    // What the import report says of the file besides adding it (a still animation of which only
    // the first frame is used); empty for most. Not saved: it concerns the import only.
    virtual std::string ImportNote() const { return std::string(); }
    // Why the file, although added, cannot be enhanced or exported (a camera RAW LibRaw cannot
    // develop, which only its thumbnail stands for); empty for most. Not saved.
    virtual std::string ExportRefusal() const { return std::string(); }
    // Still images and track LUTs take their duration from the host's service "GetResourceDefaultDuration"
    // (0 without a host) and keep it as their duration; other kinds answer their duration.
    virtual TimeKey GetDefaultDuration();
    virtual TimeKey GetReservedTime1() { return TimeKey(-1.0); }
    virtual TimeKey GetReservedTime2() { return TimeKey(-1.0); }
    virtual std::vector<std::shared_ptr<Stream>> GetStreams() { return {}; }
    virtual bool HasVideoAndAudio() { return false; }
    virtual bool HasVideo() = 0;
    virtual bool HasAudio() = 0;
    virtual bool HasText() = 0;
    virtual bool IsLut() = 0;
    virtual bool GetReservedFlag() { return false; }
    virtual std::shared_ptr<VideoStream> GetVideoStream() = 0;
    virtual std::shared_ptr<AudioStream> GetAudioStream() = 0;
    // Block factories. The "default" forms take a caller's context, which they pass on or release.
    virtual std::shared_ptr<BlockAttribute> CreateVideoBlock(const TimeKey& duration, bool withCurveSpeed,
                                                             bool withoutAudio);
    virtual std::shared_ptr<BlockAttribute> CreateDefaultVideoBlock(std::shared_ptr<void> context) = 0;
    virtual std::shared_ptr<BlockAttribute> CreateAudioBlock(const TimeKey& duration, bool withCurveSpeed);
    virtual std::shared_ptr<BlockAttribute> CreateDefaultAudioBlock(std::shared_ptr<void> context) = 0;
    virtual std::shared_ptr<BlockAttribute> CreateTextBlock(const TimeKey& duration, bool withCurveSpeed);
    virtual std::shared_ptr<BlockAttribute> CreateDefaultTextBlock(std::shared_ptr<void> context) = 0;
    virtual std::shared_ptr<BlockAttribute> CreateEffectBlock(const TimeKey& duration, bool withCurveSpeed);
    virtual std::shared_ptr<BlockAttribute> CreateDefaultEffectBlock(std::shared_ptr<void> context) = 0;
    virtual std::shared_ptr<FileHandle> CreateFileHandle(int32_t streamIndex) = 0;
    virtual std::shared_ptr<IDecoder> CreateDecoder() = 0;
    // The host image this resource keeps: `current`, or a new one when it is empty; may be empty.
    virtual std::shared_ptr<HostImage> CreateHostImage(std::shared_ptr<HostImage> current) = 0;
    // Called by the resource's host image when its picture changed.
    virtual void OnHostImageUpdated(const std::shared_ptr<HostImage>& image) = 0;

    const ResourceType& GetType() const { return type; }
    void SetType(ResourceType code) { type = code; }
    const std::string& GetUuid() const { return uuid; }
    // An empty text stores a new braced GUID instead.
    void SetUuid(const std::string& text);
    const std::string& GetTitle() const { return title; }
    void SetTitle(const std::string& text) { title = text; }
    const std::string& GetName() const { return name; }
    void SetName(const std::string& text) { name = text; }
    // Stores the path relative to the resource root; an absolute path is stored as given.
    void SetPath(const std::string& newPath);
    const std::string& GetPath() const { return path; }
    // An absolute stored path as it is; otherwise the resource root, "/" and the path. An empty
    // path (a resource without a file) stays empty.
    std::string GetFullPath() const;
    const TimeKey& GetDuration() const { return duration; }
    // Takes the value only; the stored time keeps its tolerance.
    void SetDuration(const TimeKey& time) { duration = time; }
    bool IsMediaSource() const { return isMediaSource; }
    void SetIsMediaSource(bool flag) { isMediaSource = flag; }
    // The host's settings store, handed over by the decoder that made the resource; not owned.
    void* GetConfigurations() const { return configurations; }
    void SetConfigurations(void* store) { configurations = store; }
    // The kept host image; without one, CreateHostImage is asked for one first (which may give none).
    std::shared_ptr<HostImage> GetHostImage();
    void SetHostImage(std::shared_ptr<HostImage> image);

    // The process-wide folder against which stored paths are relative; empty.
    static const std::string& ResourceRoot();

protected:
    bool isMediaSource = true;
    ResourceType type = -1;
    std::string uuid;
    std::string title;
    std::string path;
    std::string name;
    TimeKey duration;
    std::shared_ptr<HostImage> hostImage;
    void* configurations = nullptr;
};
