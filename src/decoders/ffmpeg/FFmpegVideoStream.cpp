/*
 * Saves and restores a video stream's description and refines it from the first packet and the
 * first decoded frame. Both examination steps write the same rotation, colour parameters and HDR
 * flag, so what the frame states replaces what the packet stated. Each step has its own flag,
 * which is saved too, so a restored stream is not examined again. The colour work in both steps
 * needs the colour parameters to be an FFmpegColorParameter, which restoring takes care of.
 */
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
#include <libavutil/mastering_display_metadata.h>
}

#include "src/decoders/ffmpeg/FFmpegColorParameter.h"
#include "src/decoders/ffmpeg/StreamSideData.h"
#include "src/foundation/utils/SerializationException.h"

FFmpegVideoStream::FFmpegVideoStream() = default;
FFmpegVideoStream::~FFmpegVideoStream() = default;

rapidjson::Value FFmpegVideoStream::Serialize(rapidjson::Document& document) {
    rapidjson::Value object = VideoStream::Serialize(document);
    auto& allocator = document.GetAllocator();
    object.AddMember("streamInited", streamInited, allocator);
    object.AddMember("packetInited", packetInited, allocator);
    object.AddMember("frameInited", frameInited, allocator);
    object.AddMember("CodecID", CodecID, allocator);
    object.AddMember("CodecTag", CodecTag, allocator);
    object.AddMember("PixelFormat", PixelFormat, allocator);
    object.AddMember("mirror", mirror, allocator);
    return object;
}

// Everything that can fail runs before the first assignment here: the keys are looked up and
// type-checked, then the base reads its own, and only then are the members set. An exception
// therefore leaves this class's members as they were.
bool FFmpegVideoStream::Unserialize(const rapidjson::Value& value) {
    const auto fail = [] {
        throw SerializationException("error unserialize ffmpeg video stream object",
                                     BV_ORIGIN("FFmpegVideoStream::Unserialize"));
    };
    if (!value.IsObject()) fail();
    const auto find = [&](const char* key) -> const rapidjson::Value& {
        const auto it = value.FindMember(key);
        // fail() throws, so the end iterator is never dereferenced below.
        if (it == value.MemberEnd()) fail();
        return it->value;
    };
    const rapidjson::Value& stream = find("streamInited");
    const rapidjson::Value& packet = find("packetInited");
    const rapidjson::Value& frame = find("frameInited");
    const rapidjson::Value& codec = find("CodecID");
    const rapidjson::Value& tag = find("CodecTag");
    const rapidjson::Value& format = find("PixelFormat");
    if (!stream.IsBool() || !packet.IsBool() || !frame.IsBool() || !codec.IsInt() || !tag.IsUint() ||
        !format.IsInt()) {
        fail();
    }
    // Lists saved before the mirror was kept have no "mirror": such a stream is not mirrored.
    const auto mirrorEntry = value.FindMember("mirror");
    const bool hasMirror = mirrorEntry != value.MemberEnd();
    if (hasMirror && !mirrorEntry->value.IsBool()) fail();
    // The base members are read (and checked) before anything of ours changes.
    VideoStream::Unserialize(value);
    // Restored colour values are FFmpeg's as well.
    if (colorParams && !dynamic_cast<FFmpegColorParameter*>(colorParams.get())) {
        // OnFirstPacket and OnFirstFrame find the colour values by dynamic_cast; with a plain base
        // object they would skip all colour and HDR data.
        colorParams = std::make_unique<FFmpegColorParameter>(*colorParams);
    }
    streamInited = stream.GetBool();
    packetInited = packet.GetBool();
    frameInited = frame.GetBool();
    CodecID = codec.GetInt();
    CodecTag = tag.GetUint();
    PixelFormat = format.GetInt();
    // The iterator may be read only when the key exists, hence the short circuit.
    mirror = hasMirror && mirrorEntry->value.GetBool();
    return true;
}

// Without colour parameters the flag keeps its earlier value.
void FFmpegVideoStream::UpdateHdr() {
    if (colorParams) hdr = IsHdrTransfer(colorParams->colorTransfer);
}

bool FFmpegVideoStream::OnFirstPacket(const AVPacket* packet) {
    if (packetInited) return true;
    // Set before the null check, so a call without a packet also uses up the single examination.
    packetInited = true;
    if (!packet) return true;
    for (int i = 0; i < packet->side_data_elems; ++i) {
        const AVPacketSideData& entry = packet->side_data[i];
        // A display matrix is nine 32-bit integers, 9 * 4 = 36 bytes; a shorter entry is passed
        // over. The first usable matrix decides.
        if (entry.type == AV_PKT_DATA_DISPLAYMATRIX && entry.data && entry.size >= 36) {
            rotate = RotationFromDisplayMatrix(reinterpret_cast<const int32_t*>(entry.data));
            break;
        }
    }
    auto* color = dynamic_cast<FFmpegColorParameter*>(colorParams.get());
    if (!color) return true;
    for (int i = 0; i < packet->side_data_elems; ++i) {
        const AVPacketSideData& entry = packet->side_data[i];
        if (!entry.data) continue;
        // The size check comes before the cast because the whole structure is read from the
        // entry's bytes.
        if (entry.type == AV_PKT_DATA_MASTERING_DISPLAY_METADATA &&
            entry.size >= sizeof(AVMasteringDisplayMetadata)) {
            ApplyMasteringDisplay(*reinterpret_cast<const AVMasteringDisplayMetadata*>(entry.data), *color);
        } else if (entry.type == AV_PKT_DATA_CONTENT_LIGHT_LEVEL && entry.size >= sizeof(AVContentLightMetadata)) {
            ApplyContentLight(*reinterpret_cast<const AVContentLightMetadata*>(entry.data), *color);
        }
    }
    // Runs last, once the colour parameters are final for this step.
    UpdateHdr();
    return true;
}

bool FFmpegVideoStream::OnFirstFrame(const AVFrame* frame) {
    if (frameInited) return true;
    frameInited = true;
    if (!frame) return true;
    // The frame's own metadata comes first and is the one source here that can set the mirror.
    // Side data is searched only when that metadata yields no rotation; if neither has one, the
    // rotation found earlier stays.
    if (!ReadRotation(frame->metadata, nullptr, 0, rotate, &mirror)) {
        for (int i = 0; i < frame->nb_side_data; ++i) {
            const AVFrameSideData* entry = frame->side_data[i];
            if (!entry || !entry->data || entry->size == 0) continue;
            // Within one entry, its metadata is tried before its matrix, and the first hit ends
            // the search.
            if (ReadRotation(entry->metadata, nullptr, 0, rotate)) break;
            if (entry->type == AV_FRAME_DATA_DISPLAYMATRIX && entry->size >= 36) {
                rotate = RotationFromDisplayMatrix(reinterpret_cast<const int32_t*>(entry->data));
                break;
            }
        }
    }
    auto* color = dynamic_cast<FFmpegColorParameter*>(colorParams.get());
    if (!color) return true;
    // An unspecified value in the frame must not erase one already known, so each of the four is
    // taken over separately.
    if (frame->color_range != AVCOL_RANGE_UNSPECIFIED) color->colorRange = frame->color_range;
    if (frame->colorspace != AVCOL_SPC_UNSPECIFIED) color->colorSpace = frame->colorspace;
    if (frame->color_primaries != AVCOL_PRI_UNSPECIFIED) color->colorPrimaries = frame->color_primaries;
    if (frame->color_trc != AVCOL_TRC_UNSPECIFIED) color->colorTransfer = frame->color_trc;
    if (const AVFrameSideData* entry = av_frame_get_side_data(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA)) {
        if (entry->data && entry->size >= sizeof(AVMasteringDisplayMetadata)) {
            ApplyMasteringDisplay(*reinterpret_cast<const AVMasteringDisplayMetadata*>(entry->data), *color);
        }
    }
    if (const AVFrameSideData* entry = av_frame_get_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL)) {
        if (entry->data && entry->size >= sizeof(AVContentLightMetadata)) {
            ApplyContentLight(*reinterpret_cast<const AVContentLightMetadata*>(entry->data), *color);
        }
    }
    // The frame may have changed the transfer characteristic, from which the HDR flag is derived.
    UpdateHdr();
    return true;
}
