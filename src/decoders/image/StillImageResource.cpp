/*
 * Holds what still-image resources share: the stream, the preview and a stamp of the file's state.
 * A resource is filled by Load from a file or by Unserialize from JSON; both get a new stream from
 * the derived class's MakeStream, attach this resource to it and keep it only once it has been
 * read. Serialize saves the stamp that Load took, and CheckUnchanged later compares it with the
 * file on disk. The block, decoder and file handle factories here return empty pointers.
 */
#include "src/decoders/image/StillImageResource.h"

#include <stdexcept>

#include "src/model/effectmodel/FileSizeKey.h"
#include "src/model/effectmodel/HostImage.h"
#include "src/model/effectmodel/PictureRefusal.h"
#include "src/decoders/image/StillImageStream.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"

StillImageResource::StillImageResource() = default;

StillImageResource::~StillImageResource() {
    // The stream was given a pointer to this resource, so this hold on it is dropped before the
    // members and base class are destroyed.
    stream.reset();
}

rapidjson::Value StillImageResource::Serialize(rapidjson::Document& document) {
    rapidjson::Value object = Resource::Serialize(document);
    if (stream) object.AddMember("stream", stream->Serialize(document), document.GetAllocator());
    // Without a set stamp no "file" member is written, and the resource restored from that JSON
    // skips the comparison in CheckUnchanged.
    if (stream && fileStamp.IsSet()) {
        auto& allocator = document.GetAllocator();
        rapidjson::Value file(rapidjson::kObjectType);
        file.AddMember("size", fileStamp.size, allocator);
        file.AddMember("modified", fileStamp.modifiedNs, allocator);
        file.AddMember("inode", fileStamp.inode, allocator);
        file.AddMember("device", fileStamp.device, allocator);
        object.AddMember("file", file, allocator);
    }
    return object;
}

bool StillImageResource::Unserialize(const rapidjson::Value& value) {
    Resource::Unserialize(value);
    if (!value.IsObject() || !value.HasMember("stream")) {
        // StillImageDecoderPlugin::LoadResource catches this, logs the text and returns no
        // resource.
        throw std::runtime_error("OpenCVResource unserialize with none stream.");
    }
    // A resource restored from JSON has no stream yet: read into one of its own class.
    std::shared_ptr<StillImageStream> restored = MakeStream();
    restored->SetResource(this);
    restored->Unserialize(value["stream"]);
    // Assigned after the stream has been read, so an exception above leaves the earlier stream in
    // place.
    stream = std::move(restored);
    // Cleared first, so a stamp from an earlier load is not compared against the restored file.
    fileStamp = FileStamp();
    if (value.HasMember("file")) {
        const rapidjson::Value& file = value["file"];
        // rapidjson's getters require the matching type, so each type is tested before its value
        // is read. All four fields are checked before the first assignment, so the stamp is not
        // left half filled: a size of -1, for example, leads to the warning with the stamp still
        // unset.
        if (file.IsObject() && file.HasMember("size") && file["size"].IsInt64() &&
            file["size"].GetInt64() >= 0 && file.HasMember("modified") && file["modified"].IsInt64() &&
            file.HasMember("inode") && file["inode"].IsUint64() && file.HasMember("device") &&
            file["device"].IsUint64()) {
            fileStamp.size = file["size"].GetInt64();
            fileStamp.modifiedNs = file["modified"].GetInt64();
            fileStamp.inode = file["inode"].GetUint64();
            fileStamp.device = file["device"].GetUint64();
        } else {
            LOG_WARN("StillImageResource: the saved state of %s is malformed; the file is not compared",
                     GetFullPath().c_str());
        }
    }
    return true;
}

bool StillImageResource::LoadFrom(const std::string& /*path*/, const TimeKey& /*start*/) {
    return false;
}

bool StillImageResource::Load(const std::string& filePath) {
    SetTitle(FileOperations::GetBaseName(filePath));
    SetUuid(MakeFileSizeKey(filePath));
    SetType(kResourceImage);
    SetPath(filePath);
    SetName(std::string());
    SetDuration(TimeKey(0.0));
    // Stamped before it is read: a file rewritten while it is opened no longer matches.
    fileStamp = FileStamp();
    // A failed stamp is logged but does not stop the load.
    if (!FileStamp::Read(filePath, fileStamp))
        LOG_WARN("StillImageResource: no state of %s", filePath.c_str());

    std::shared_ptr<StillImageStream> opened = MakeStream();
    opened->SetResource(this);
    std::shared_ptr<HostImage> preview = opened->Open(filePath);
    // The earlier stream and preview stay on failure, but title, path and stamp already belong to
    // the new file. StillImageDecoderPlugin::OpenResource drops such a resource.
    if (!preview) return false;
    stream = std::move(opened);
    SetHostImage(std::move(preview));
    return true;
}

// Throws PictureRefusal when the file differs from its stamp, and returns quietly when there is
// nothing to compare.
void StillImageResource::CheckUnchanged() const {
    if (!fileStamp.IsSet()) return;
    const std::string path = GetFullPath();
    FileStamp now;
    // A file whose state cannot be read now is not reported as changed.
    if (!FileStamp::Read(path, now)) return;
    const std::string difference = fileStamp.DifferenceTo(now);
    if (!difference.empty())
        throw PictureRefusal(PictureRefusal::Changed, path,
                             "the file has changed since it was added (" + difference + ")");
}

// An empty text means either no stream or a stream without a note; ExportRefusal follows the same
// rule.
std::string StillImageResource::ImportNote() const {
    return stream ? stream->importNote : std::string();
}

std::string StillImageResource::ExportRefusal() const {
    return stream ? stream->exportRefusal : std::string();
}

bool StillImageResource::IsCompatibleWith(const std::shared_ptr<Resource>& /*other*/) {
    return false;
}

std::vector<std::shared_ptr<Stream>> StillImageResource::GetStreams() {
    if (!stream) return {};
    return {stream};
}

// Empty until Load or Unserialize has succeeded once, so callers must test the result.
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

// Callers must expect an empty pointer. Full pictures come from a derived class's own function,
// such as HEICResource::DecodeImage.
std::shared_ptr<IDecoder> StillImageResource::CreateDecoder() {
    return {};
}

std::shared_ptr<HostImage> StillImageResource::CreateHostImage(std::shared_ptr<HostImage> /*current*/) {
    return {};
}

void StillImageResource::OnHostImageUpdated(const std::shared_ptr<HostImage>& /*image*/) {}
