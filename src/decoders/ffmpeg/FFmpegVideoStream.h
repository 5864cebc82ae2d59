#pragma once
// A picture stream of a file FFmpeg reads: the VideoStream description plus how far the stream has
// been examined (described, first packet, first frame) and the codec identity the decoders need.

#include <cstdint>

#include "src/model/effectmodel/VideoStream.h"

struct AVFrame;
struct AVPacket;

class FFmpegVideoStream : public VideoStream {
public:
    FFmpegVideoStream();
    ~FFmpegVideoStream() override;
    // VideoStream's keys, then "streamInited", "packetInited", "frameInited", "CodecID",
    // "CodecTag", "PixelFormat", "mirror".
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // The first six keys are required ("CodecTag" unsigned), "mirror" is optional (false); else
    // SerializationException "error unserialize ffmpeg video stream object" and the stream is unchanged.
    bool Unserialize(const rapidjson::Value& value) override;
    bool IsDecoderStream() override { return true; }

    int GetCodecId() const { return CodecID; }
    int GetPixelFormat() const { return PixelFormat; }
    // Rotation and HDR colour side data of the stream's first packet; once only. True.
    bool OnFirstPacket(const AVPacket* packet);
    // Rotation, colour values and HDR side data of the first decoded frame; once only. True.
    bool OnFirstFrame(const AVFrame* frame);
    // Re-evaluates the HDR flag from the colour parameters' transfer characteristic.
    void UpdateHdr();

    bool streamInited = false;
    bool packetInited = false;
    bool frameInited = false;
    int CodecID = 0;
    uint32_t CodecTag = 0;
    int PixelFormat = -1;
    // The stored picture is mirrored left to right before `rotate` turns it upright (EXIF
    // orientations 2, 4, 5 and 7 of a JPEG read through FFmpeg).
    bool mirror = false;
};
