/*
 * Saves and restores three examination flags with the audio stream's own data, and sets two of
 * them as the first packet and frame arrive. All three are false in a new stream.
 */
#include "src/decoders/ffmpeg/FFmpegAudioStream.h"

extern "C" {
#include <libavutil/frame.h>
}

#include "src/foundation/utils/SerializationException.h"

FFmpegAudioStream::FFmpegAudioStream() = default;
FFmpegAudioStream::~FFmpegAudioStream() = default;

rapidjson::Value FFmpegAudioStream::Serialize(rapidjson::Document& document) {
    rapidjson::Value object = AudioStream::Serialize(document);
    auto& allocator = document.GetAllocator();
    object.AddMember("streamInited", streamInited, allocator);
    object.AddMember("packetInited", packetInited, allocator);
    object.AddMember("frameInited", frameInited, allocator);
    return object;
}

bool FFmpegAudioStream::Unserialize(const rapidjson::Value& value) {
    const auto flag = [&](const char* key) {
        // Member lookups are only defined on an object: a value of another kind never reaches them.
        if (value.IsObject()) {
            const auto it = value.FindMember(key);
            if (it != value.MemberEnd() && it->value.IsBool()) return it->value.GetBool();
        }
        throw SerializationException("error unserialize ffmpeg audio stream object",
                                     BV_ORIGIN("FFmpegAudioStream::Unserialize"));
    };
    // All three flags are read before the base changes anything, and stored only after the base
    // succeeded, so an exception from either step leaves them as they were.
    const bool stream = flag("streamInited");
    const bool packet = flag("packetInited");
    const bool frame = flag("frameInited");
    AudioStream::Unserialize(value);
    streamInited = stream;
    packetInited = packet;
    frameInited = frame;
    return true;
}

bool FFmpegAudioStream::OnFirstPacket(const AVPacket* packet) {
    (void)packet;
    packetInited = true;
    return true;
}

bool FFmpegAudioStream::OnFirstFrame(const AVFrame* frame) {
    // Later frames change nothing, so the format stays that of the first call; a null frame sets
    // the flag without giving a format.
    if (frameInited) return true;
    frameInited = true;
    if (frame) format = frame->format;
    return true;
}
