#pragma once
// A sound stream of a file FFmpeg reads: the AudioStream description plus how far it has been
// examined.

#include "src/model/effectmodel/AudioStream.h"

struct AVFrame;
struct AVPacket;

class FFmpegAudioStream : public AudioStream {
public:
    FFmpegAudioStream();
    ~FFmpegAudioStream() override;
    // AudioStream's keys, then "streamInited", "packetInited", "frameInited".
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // The three flags are required booleans; else SerializationException "error unserialize ffmpeg
    // audio stream object" and the stream is unchanged.
    bool Unserialize(const rapidjson::Value& value) override;
    bool IsDecoderStream() override { return true; }
    bool OnFirstPacket(const AVPacket* packet);
    // Takes the frame's sample format; once only.
    bool OnFirstFrame(const AVFrame* frame);

    bool streamInited = false;
    bool packetInited = false;
    bool frameInited = false;
};
