#pragma once
// A resource made from one still image file: one stream of the format's own class that describes
// the picture, and a small preview for the image list. The format classes only say which stream
// class they use; loading, the saved form and the answers to the resource questions are the same
// for every still-image format. The full picture is decoded by each format's DecodeImage.

#include <memory>
#include <string>
#include <vector>

#include "src/model/effectmodel/Resource.h"
#include "src/foundation/utils/FileStamp.h"

class StillImageStream;

class StillImageResource : public Resource {
public:
    StillImageResource();
    ~StillImageResource() override;

    // Resource's object plus "stream" (the stream's object) and "file" ({"size", "modified" in
    // nanoseconds, "inode", "device"}: the file as it was added); a resource without a stream writes
    // the resource's members only.
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // Resource's members (their errors pass), then "stream" (missing: std::runtime_error
    // "OpenCVResource unserialize with none stream."), read into a new stream of the resource's
    // own class, which replaces the old one only when it was read. "file" is optional (lists saved
    // before it have none, and their files are then not compared); a malformed one is ignored
    // with a warning.
    bool Unserialize(const rapidjson::Value& value) override;

    bool LoadFrom(const std::string& path, const TimeKey& start) override;
    // Sets title, uuid (file-size key), type IMAGE, path, an empty name and duration 0, stamps the
    // file, then opens a new stream on it. True when a preview was built; then stream and preview
    // are kept.
    // A missing or unreadable file throws (the size query or the file class).
    bool Load(const std::string& path) override;
    // An animation of which only the first frame is used says so.
    std::string ImportNote() const override;
    std::string ExportRefusal() const override;
    bool IsCompatibleWith(const std::shared_ptr<Resource>& other) override;

    std::vector<std::shared_ptr<Stream>> GetStreams() override;
    bool HasVideo() override { return true; }
    bool HasAudio() override { return false; }
    bool HasText() override { return false; }
    bool IsLut() override { return false; }
    std::shared_ptr<VideoStream> GetVideoStream() override;
    std::shared_ptr<AudioStream> GetAudioStream() override { return {}; }
    std::shared_ptr<BlockAttribute> CreateDefaultVideoBlock(std::shared_ptr<void> context) override;
    std::shared_ptr<BlockAttribute> CreateDefaultAudioBlock(std::shared_ptr<void> context) override;
    std::shared_ptr<BlockAttribute> CreateDefaultTextBlock(std::shared_ptr<void> context) override;
    std::shared_ptr<BlockAttribute> CreateDefaultEffectBlock(std::shared_ptr<void> context) override;
    std::shared_ptr<FileHandle> CreateFileHandle(int32_t streamIndex) override;
    std::shared_ptr<IDecoder> CreateDecoder() override;
    // The preview is set by Load; nothing is made on request.
    std::shared_ptr<HostImage> CreateHostImage(std::shared_ptr<HostImage> current) override;
    void OnHostImageUpdated(const std::shared_ptr<HostImage>& image) override;

    // The stream (empty before Load or Unserialize).
    std::shared_ptr<StillImageStream> GetStillImageStream() const { return stream; }
    // The file as it was when added (unset for lists saved without it).
    const FileStamp& GetFileStamp() const { return fileStamp; }
    // Throws PictureRefusal (Changed) when the file is no longer as it was added: another size,
    // another modification time or another file in its place. Nothing when the resource has no
    // stamp, or the file cannot be read now (the decoder then reports that).
    void CheckUnchanged() const;

protected:
    // A new, unopened stream of the format's class.
    virtual std::shared_ptr<StillImageStream> MakeStream() const = 0;

private:
    std::shared_ptr<StillImageStream> stream;
    FileStamp fileStamp;
};
