/*
 * Opens an MP4 or MOV file through IsoMediaFile and prepares FFmpeg codec parameters from the
 * parsed track. Open picks the track by the handle's stream index, checks its codec and first
 * sample, then packs the configuration fields into the byte record stored as extradata. The parsed
 * file sits in the inherited native handle and belongs to this object, as do the parameters; Close
 * frees both. Open, Close, GetNativeStream and CopyFrom share one recursive mutex, so Open can
 * call GetNativeStream while it holds the lock.
 */
#include "src/decoders/ffmpeg/MP4FileHandle.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include "src/decoders/ffmpeg/FFmpegVideoStream.h"

namespace {

// Writes the low 16 bits with the high byte first, as the configuration records need: 0x0123
// becomes 01 23.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// The length prefix has 16 bits, so a unit must be shorter than 65536 bytes for the prefix to
// match the bytes that follow.
void PutUnit(std::vector<uint8_t>& out, const std::vector<uint8_t>& unit) {
    Put16(out, static_cast<uint32_t>(unit.size()));
    out.insert(out.end(), unit.begin(), unit.end());
}

// Whether the track's sample description is of the codec FFmpeg found for the stream.
bool SameCodec(IsoMediaFile::CodecKind kind, int codecId) {
    switch (kind) {
        case IsoMediaFile::CodecKind::Avc:
            return codecId == AV_CODEC_ID_H264;
        case IsoMediaFile::CodecKind::Hevc:
            return codecId == AV_CODEC_ID_HEVC;
        case IsoMediaFile::CodecKind::Mpeg4Visual:
            return codecId == AV_CODEC_ID_MPEG4;
        // There is no codec to compare for this kind; Open later accepts such a track without
        // building parameters.
        case IsoMediaFile::CodecKind::Other:
            return true;
    }
    return false;
}

}  // namespace

MP4FileHandle::MP4FileHandle() = default;

MP4FileHandle::~MP4FileHandle() {
    Close();
}

std::vector<uint8_t> MP4FileHandle::BuildAvcRecord(const IsoMediaFile::AvcConfig& config) {
    std::vector<uint8_t> out;
    out.push_back(config.version);
    out.push_back(config.profile);
    out.push_back(config.compatibility);
    out.push_back(config.level);
    // The six upper bits are reserved and set; the lower two hold the NAL length size minus one,
    // so a size of 4 gives 0xFF.
    out.push_back(static_cast<uint8_t>(0xFC | ((config.lengthSize - 1) & 0x03)));
    // Three reserved bits are set above a five-bit count: one sequence parameter set gives 0xE1.
    out.push_back(static_cast<uint8_t>(0xE0 | (config.sequenceParameterSets.size() & 0x1F)));
    for (const auto& sps : config.sequenceParameterSets) PutUnit(out, sps);
    out.push_back(static_cast<uint8_t>(config.pictureParameterSets.size()));
    for (const auto& pps : config.pictureParameterSets) PutUnit(out, pps);
    return out;
}

std::vector<uint8_t> MP4FileHandle::BuildHevcRecord(const IsoMediaFile::HevcConfig& config) {
    std::vector<uint8_t> out;
    out.push_back(config.version);
    // Two bits of profile space, one tier bit and five bits of profile share this byte: space 0,
    // tier set and profile 1 give 0x21.
    out.push_back(static_cast<uint8_t>((config.profileSpace << 6) | (config.tierFlag ? 0x20 : 0) | (config.profile & 0x1F)));
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(config.compatibilityFlags >> shift));
    // The constraint flags are 48 bits wide, so six bytes go out from the highest down; the
    // compatibility flags above take four.
    for (int shift = 40; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(config.constraintFlags >> shift));
    out.push_back(config.level);
    Put16(out, 0xF000u | config.minSpatialSegmentation);
    out.push_back(static_cast<uint8_t>(0xFC | config.parallelismType));
    out.push_back(static_cast<uint8_t>(0xFC | config.chromaFormat));
    // Bit depths are stored as the excess over 8 under five reserved bits: 10 bits give 0xFA.
    out.push_back(static_cast<uint8_t>(0xF8 | ((config.lumaBitDepth - 8) & 0x07)));
    out.push_back(static_cast<uint8_t>(0xF8 | ((config.chromaBitDepth - 8) & 0x07)));
    Put16(out, config.averageFrameRate);
    // Example: constant frame rate 0, one temporal layer, nested ids and a length size of 4 give
    // 0x08 | 0x04 | 0x03 = 0x0F.
    out.push_back(static_cast<uint8_t>((config.constantFrameRate << 6) | ((config.temporalLayers & 0x07) << 3) |
                                       (config.temporalIdNested ? 0x04 : 0) | ((config.lengthSize - 1) & 0x03)));
    out.push_back(static_cast<uint8_t>(config.arrays.size()));
    for (const auto& array : config.arrays) {
        out.push_back(static_cast<uint8_t>((array.completeness ? 0x80 : 0) | (array.nalUnitType & 0x3F)));
        Put16(out, static_cast<uint32_t>(array.units.size()));
        for (const auto& unit : array.units) PutUnit(out, unit);
    }
    return out;
}

bool MP4FileHandle::Open() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (GetFile()) return true;
    // The samples and the codec both come from the handle's stream: FFmpeg numbers its streams of
    // an MP4 or MOV file in the order of the movie box's tracks.
    const int32_t streamIndex = GetStreamIndex();
    std::unique_ptr<IsoMediaFile> file =
        IsoMediaFile::Open(GetPath(), streamIndex >= 0 ? streamIndex : IsoMediaFile::kFirstVideoTrack);
    if (!file) return false;
    // The native handle takes over ownership here, and ReleaseFile deletes the file later.
    // GetNativeStream and GetFile below depend on it being set.
    SetNativeHandle(file.release());
    const auto* track = static_cast<const IsoMediaFile::VideoTrack*>(GetNativeStream());
    if (!track) return false;
    auto stream = std::dynamic_pointer_cast<FFmpegVideoStream>(GetStream());
    // Without a video stream there is no codec id to check against, so the track is accepted as it
    // is.
    if (stream && !SameCodec(track->kind, stream->CodecID)) return false;
    std::vector<uint8_t> firstSample;
    if (!GetFile()->ReadSample(0, firstSample)) return false;

    std::vector<uint8_t> record;
    switch (track->kind) {
        case IsoMediaFile::CodecKind::Avc: record = BuildAvcRecord(track->avc); break;
        case IsoMediaFile::CodecKind::Hevc: record = BuildHevcRecord(track->hevc); break;
        case IsoMediaFile::CodecKind::Mpeg4Visual: record = track->decoderSpecificInfo; break;
        case IsoMediaFile::CodecKind::Other: return true;
    }
    AVCodecParameters* built = avcodec_parameters_alloc();
    if (!built) return false;
    // FFmpeg needs zeroed padding behind extradata because its bit readers may run past the end.
    // The memory must come from av_mallocz since avcodec_parameters_free releases it.
    built->extradata = static_cast<uint8_t*>(av_mallocz(record.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!built->extradata) {
        avcodec_parameters_free(&built);
        return false;
    }
    if (!record.empty()) std::memcpy(built->extradata, record.data(), record.size());
    built->extradata_size = static_cast<int>(record.size());
    built->codec_type = AVMEDIA_TYPE_VIDEO;
    if (stream) {
        built->codec_id = static_cast<AVCodecID>(stream->CodecID);
        built->codec_tag = stream->CodecTag;
        built->format = stream->PixelFormat;
        built->width = stream->codecWidth;
        built->height = stream->codecHeight;
    }
    // The old parameters go only once the new set is complete, so a failed allocation above leaves
    // them in place.
    avcodec_parameters_free(&parameters);
    parameters = built;
    return true;
}

void MP4FileHandle::ReleaseFile() {
    // The handle is stored untyped; GetFile casts it back so that the right destructor runs.
    // Clearing it afterwards makes Open parse again.
    delete GetFile();
    SetNativeHandle(nullptr);
}

void MP4FileHandle::Close() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    ReleaseFile();
    avcodec_parameters_free(&parameters);
}

void* MP4FileHandle::GetNativeStream() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    IsoMediaFile* file = GetFile();
    return file ? const_cast<IsoMediaFile::VideoTrack*>(file->GetVideoTrack()) : nullptr;
}

void MP4FileHandle::CopyFrom(const std::shared_ptr<FileHandle>& other) {
    FileHandle::CopyFrom(other);
    auto source = std::dynamic_pointer_cast<MP4FileHandle>(other);
    if (!source || source.get() == this) return;
    // Both mutexes are taken in one step, so two handles copying from each other at the same time
    // cannot deadlock.
    std::scoped_lock lock(mutex, source->mutex);
    if (source->parameters && !parameters) {
        parameters = avcodec_parameters_alloc();
        if (parameters && avcodec_parameters_copy(parameters, source->parameters) < 0) {
            // A failed copy is freed and reset to null, so GetParameters never returns a partly
            // filled set.
            avcodec_parameters_free(&parameters);
        }
    }
}

// Needs a handle owned by a shared_ptr, because of shared_from_this. MediaDecoder works on such a
// clone and opens it itself.
std::shared_ptr<FileHandle> MP4FileHandle::Clone() {
    auto clone = std::make_shared<MP4FileHandle>();
    clone->CopyFrom(shared_from_this());
    return clone;
}
