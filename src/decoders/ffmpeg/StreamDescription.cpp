/*
 * Fills stream descriptions from an open FFmpeg context without decoding a frame. The video and
 * audio paths work from the codec parameters and the container's header values, and streamInited
 * makes a repeated call return before it overwrites anything; the video path also reads the file
 * separately to look for an ICC profile. The text path instead consumes packets through the
 * context's shared read position and rebuilds its sections on each call. Durations and subtitle
 * times end up in milliseconds.
 */
#include "src/decoders/ffmpeg/StreamDescription.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/version.h>
}
#include <uchardet/uchardet.h>

#include "src/decoders/ffmpeg/AVFramePool.h"
#include "src/decoders/ffmpeg/FFmpegAudioStream.h"
#include "src/decoders/ffmpeg/FFmpegColorParameter.h"
#include "src/decoders/ffmpeg/FFmpegTextStream.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/decoders/ffmpeg/StreamSideData.h"
#include "src/base/imageoutput/ExifMetaData.h"
#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"

namespace {

constexpr int kAnsiArtCodec = 141;
// Largest file searched whole for an embedded ICC profile.
constexpr uint64_t kMaxIccSearchBytes = 256ull << 20;
constexpr int kAttachedPicture = 0x400;

// Milliseconds of the stream, else of the container; `found` tells whether either had one.
double StreamDurationMs(const AVFormatContext* context, const AVStream* stream, bool& found) {
    found = true;
    if (stream->duration != AV_NOPTS_VALUE) {
        // Stream durations count in the stream's own time base: 180000 units at 1/90000 are 2
        // seconds, so 2000.
        return static_cast<double>(stream->duration) * av_q2d(stream->time_base) * 1000.0;
    }
    // The container's duration counts in microseconds whatever the streams use: 2500000 becomes
    // 2500 ms.
    if (context->duration != AV_NOPTS_VALUE) return static_cast<double>(context->duration) * 1000.0 / 1000000.0;
    found = false;
    return 0.0;
}

void SetTimebase(Stream& description, const AVStream* stream) {
    description.timebase.num = stream->time_base.num;
    description.timebase.den = stream->time_base.den;
    description.timebase.value = -1.0;
}

void ReadLanguage(const AVStream* stream, Stream& description) {
    // The suffix flag makes this a prefix match, so a key that only starts with "language" is
    // accepted too. Without a match the description keeps the language it had.
    if (const AVDictionaryEntry* entry = av_dict_get(stream->metadata, "language", nullptr, AV_DICT_IGNORE_SUFFIX)) {
        description.lang = entry->value;
    }
}

double RateValue(const Rational& rate) {
    return static_cast<double>(RationalToValueKey(rate));
}

// Both ends are excluded: a rate of 0 or of 1000 is refused, and the caller moves on to its next
// source.
bool RateUsable(double value) {
    return ValueKey(value) > ValueKey(0.0) && ValueKey(value) < ValueKey(1000.0);
}

// Milliseconds of `pts` in the stream's time base.
double ToMs(int64_t pts, AVRational base) {
    // A time base with a zero or negative part can't be converted, so the raw count is returned
    // instead of dividing by it.
    if (base.num <= 0 || base.den <= 0) return static_cast<double>(pts);
    // The product is formed in double, so a large pts can't overflow an integer. For example 45000
    // at 1/90000 gives 500 ms.
    return static_cast<double>(pts) * base.num * 1000.0 / base.den;
}

}  // namespace

// Decides from the format number alone, so a picture whose pixels are all opaque still counts as
// having alpha if its format is listed.
bool PixelFormatHasAlpha(int format) {
    switch (format) {
        // Palette pictures are listed because FFmpeg's palette entries are 32-bit colours with an
        // alpha byte.
        case AV_PIX_FMT_PAL8:
        case AV_PIX_FMT_ARGB:
        case AV_PIX_FMT_RGBA:
        case AV_PIX_FMT_ABGR:
        case AV_PIX_FMT_BGRA:
        case AV_PIX_FMT_YA8:
        case AV_PIX_FMT_YA16BE:
        case AV_PIX_FMT_YA16LE:
        case AV_PIX_FMT_YUVA422P:
        case AV_PIX_FMT_YUVA444P:
        case AV_PIX_FMT_YUVA420P9BE:
        case AV_PIX_FMT_YUVA420P9LE:
        case AV_PIX_FMT_YUVA422P9BE:
        case AV_PIX_FMT_YUVA422P9LE:
        case AV_PIX_FMT_YUVA444P9BE:
        case AV_PIX_FMT_YUVA444P9LE:
        case AV_PIX_FMT_YUVA420P10BE:
        case AV_PIX_FMT_YUVA420P10LE:
        case AV_PIX_FMT_YUVA422P10BE:
        case AV_PIX_FMT_YUVA422P10LE:
        case AV_PIX_FMT_YUVA444P10BE:
        case AV_PIX_FMT_YUVA444P10LE:
        case AV_PIX_FMT_YUVA420P16BE:
        case AV_PIX_FMT_YUVA420P16LE:
        case AV_PIX_FMT_YUVA422P16BE:
        case AV_PIX_FMT_YUVA422P16LE:
        case AV_PIX_FMT_YUVA444P16BE:
        case AV_PIX_FMT_YUVA444P16LE:
        case AV_PIX_FMT_YUVA422P12BE:
        case AV_PIX_FMT_YUVA422P12LE:
        case AV_PIX_FMT_YUVA444P12BE:
        case AV_PIX_FMT_YUVA444P12LE:
        case AV_PIX_FMT_RGBA64BE:
        case AV_PIX_FMT_RGBA64LE:
        case AV_PIX_FMT_BGRA64BE:
        case AV_PIX_FMT_BGRA64LE:
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 36, 100)
        // These names exist only from the libavutil version tested above; using them without the
        // test would break the build against an older one.
        case AV_PIX_FMT_RGBAF16BE:
        case AV_PIX_FMT_RGBAF16LE:
#endif
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 37, 100)
        case AV_PIX_FMT_RGBAF32BE:
        case AV_PIX_FMT_RGBAF32LE:
#endif
            return true;
        default:
            return false;
    }
}

// A profile is optional: a null address, a file above the limit, a read failure, an empty file or
// a file without a profile all leave `color` as it was, and the caller isn't told which happened.
void ReadIccProfile(const char* url, ColorParameter& color) {
    if (!url) return;
    std::unique_ptr<char[]> bytes;
    uint64_t size = 0;
    // Exceptions from the file calls stop here, so an unreadable file costs only the profile and
    // InitVideoStream carries on.
    try {
        // Profiles live in pictures; a large movie is not read into memory for one.
        if (FileOperations::Size(url) > kMaxIccSearchBytes) return;
        FileOperations::File file;
        file.Open(url, "rb");
        bytes = file.ReadAll(&size);
        file.Close();
    } catch (const std::exception&) {
        LOG_INFO("FileOpen failed.");
        return;
    }
    if (!bytes || size == 0) return;
    const std::vector<uint8_t> profile =
        ExifMetaData::readIccProfile(reinterpret_cast<const uint8_t*>(bytes.get()), size, url);
    if (!profile.empty()) color.ParseIccProfile(profile.data(), profile.size());
}

// The order of the steps matters: duration and frame rate give the frame count, the frame count
// decides whether the picture is still, and only a moving picture has its width corrected.
// Refusals come before streamInited is set and before any field is written.
bool InitVideoStream(AVFormatContext* context, AVStream* stream, FFmpegVideoStream& description) {
    if (!context || !stream || !stream->codecpar) return false;
    const AVCodecParameters* parameters = stream->codecpar;
    if (parameters->codec_id == kAnsiArtCodec || parameters->width == 0 || parameters->height == 0) return false;
    if (description.streamInited) return true;
    description.streamInited = true;

    description.coverArt = (stream->disposition & kAttachedPicture) != 0;
    description.index = stream->index;
    bool found = false;
    description.duration = StreamDurationMs(context, stream, found);

    // The container's metadata is read first and the stream's second, so a rotation found on the
    // stream wins. The first call passes no side data, as that belongs to the stream.
    ReadRotation(context->metadata, nullptr, 0, description.rotate, &description.mirror);
    // Starts from the container's value because ReadRotation can return true without setting a
    // rotation, for an Orientation outside 1 to 8; the earlier value then survives.
    int32_t rotation = description.rotate;
    if (ReadRotation(stream->metadata, stream->side_data, stream->nb_side_data, rotation,
                     &description.mirror)) {
        description.rotate = rotation;
    }
    description.vflip = true;

    description.framerate.num = stream->avg_frame_rate.num;
    description.framerate.den = stream->avg_frame_rate.den;
    description.framerate.value = -1.0;
    // Three sources in turn: the average rate, FFmpeg's guess, then 25 frames per second. An
    // average of 90000/1, for instance, is refused and replaced by the guess. The frame count
    // below therefore gets a rate from the guess or the default when the average is unusable.
    if (!RateUsable(RateValue(description.framerate))) {
        const AVRational guess = av_guess_frame_rate(context, stream, nullptr);
        description.framerate.num = guess.num;
        description.framerate.den = guess.den;
        if (!RateUsable(RateValue(description.framerate))) {
            description.framerate.num = 25;
            description.framerate.den = 1;
        }
    }

    // Values outside FFmpeg's field orders 1 to 5 are stored as 0, which is its value for unknown.
    const int fieldOrder = parameters->field_order;
    description.fieldOrder = (fieldOrder >= 1 && fieldOrder <= 5) ? fieldOrder : 0;

    // An estimate, not a count: 40 ms at 25 frames per second is 1 frame and so still, 80 ms is 2
    // and so moving. The limit of 1.1 leaves room for a slightly long single frame. A missing
    // duration arrives as 0 and also makes the picture still.
    const double frames = static_cast<double>(description.duration) / 1000.0 * RateValue(description.framerate);
    description.isStatic = description.coverArt || ValueKey(frames) < ValueKey(1.1);

    // The codec size keeps the stored dimensions, while width may be changed below to suit the
    // display.
    description.codecWidth = description.width = parameters->width;
    description.codecHeight = description.height = parameters->height;
    if (!description.isStatic) {
        const AVRational sar = av_guess_sample_aspect_ratio(context, stream, nullptr);
        if (sar.den != 0) {
            int num = 0;
            int den = 0;
            // Turns the pixel shape into a display shape. For 720×576 with 16:15 pixels this is
            // 11520:8640, reduced to 4:3. The 64-bit products avoid overflow before the reduction.
            // An unknown ratio of 0/1 reduces to a zero `num` and leaves the width alone.
            av_reduce(&num, &den, static_cast<int64_t>(sar.num) * parameters->width,
                      static_cast<int64_t>(sar.den) * parameters->height, 1048576);
            // Cross-multiplying compares the shapes without rounding: 3×720 differs from 4×576, so
            // the width becomes 576×4/3 = 768. Square pixels compare equal and keep their exact
            // width. Height is never changed.
            if (num != 0 && den != 0 &&
                static_cast<int64_t>(den) * description.width != static_cast<int64_t>(num) * description.height) {
                description.width = static_cast<int32_t>(static_cast<int64_t>(description.height) * num / den);
            }
        }
    }
    SetTimebase(description, stream);

    auto color = std::make_unique<FFmpegColorParameter>();
    color->colorRange = parameters->color_range;
    color->colorSpace = parameters->color_space;
    color->colorPrimaries = parameters->color_primaries;
    color->colorTransfer = parameters->color_trc;
    for (int i = 0; i < stream->nb_side_data; ++i) {
        const AVPacketSideData& entry = stream->side_data[i];
        if (!entry.data) continue;
        // The size is checked before the cast, since a payload shorter than the structure would be
        // read past its end.
        if (entry.type == AV_PKT_DATA_MASTERING_DISPLAY_METADATA &&
            entry.size >= sizeof(AVMasteringDisplayMetadata)) {
            ApplyMasteringDisplay(*reinterpret_cast<const AVMasteringDisplayMetadata*>(entry.data), *color);
        } else if (entry.type == AV_PKT_DATA_CONTENT_LIGHT_LEVEL && entry.size >= sizeof(AVContentLightMetadata)) {
            ApplyContentLight(*reinterpret_cast<const AVContentLightMetadata*>(entry.data), *color);
        }
    }
    ReadIccProfile(context->url, *color);
    // Ownership moves to the description before UpdateHdr runs, so the colour values are already
    // in place there; `color` is empty from here on.
    description.colorParams = std::move(color);
    description.UpdateHdr();

    description.CodecID = parameters->codec_id;
    description.CodecTag = parameters->codec_tag;
    description.PixelFormat = parameters->format;
    ReadLanguage(stream, description);
    description.alpha = PixelFormatHasAlpha(parameters->format);
    return true;
}

bool InitAudioStream(AVFormatContext* context, AVStream* stream, FFmpegAudioStream& description) {
    if (!context || !stream || !stream->codecpar) return false;
    if (description.streamInited) return true;
    description.streamInited = true;
    description.index = stream->index;
    const AVCodecParameters* parameters = stream->codecpar;
    // The decoder is only looked up for its names, not opened; a codec that this FFmpeg build
    // can't decode makes the stream unusable.
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        const char* type = av_get_media_type_string(parameters->codec_type);
        LOG_ERROR("getDisplayWaveFormFromFile: Failed to find %s codec", type ? type : "");
        return false;
    }
    // Building a std::string from a null pointer is undefined, and FFmpeg's long names may be
    // null, so a fixed word stands in.
    const auto text = [](const char* value) { return std::string(value ? value : "unknown"); };
    description.codeName = text(codec->name);
    description.codeLongName = text(codec->long_name);
    description.formatName = text(context->iformat ? context->iformat->name : nullptr);
    description.formatLongName = text(context->iformat ? context->iformat->long_name : nullptr);

    description.sampleRate = parameters->sample_rate;
    description.channels = parameters->ch_layout.nb_channels;
    AVChannelLayout layout{};
    // Only a native layout with a channel mask is taken as it is. Otherwise the default for the
    // channel count is used, so two channels without a usable layout become stereo with mask 3.
    if (parameters->ch_layout.order == AV_CHANNEL_ORDER_NATIVE && parameters->ch_layout.u.mask != 0) {
        av_channel_layout_copy(&layout, &parameters->ch_layout);
    } else {
        av_channel_layout_default(&layout, description.channels);
    }
    // The mask is valid only for native order. A channel count without a default layout ends up in
    // another order, and 0 is stored.
    description.channelLayout =
        layout.order == AV_CHANNEL_ORDER_NATIVE ? static_cast<int32_t>(layout.u.mask) : 0;
    char name[1024] = {};
    if (av_channel_layout_describe(&layout, name, sizeof(name)) >= 0) description.channelLayoutName = name;
    av_channel_layout_uninit(&layout);

    description.bitRate = static_cast<int32_t>(context->bit_rate);
    description.format = parameters->format;
    description.sampleBits = parameters->bits_per_raw_sample;
    SetTimebase(description, stream);
    bool found = false;
    description.duration = StreamDurationMs(context, stream, found);
    // The container's duration is enough, but with neither value the stream is refused, unlike a
    // video stream, which is then treated as a still picture.
    if (!found) {
        LOG_WARN("FFmpegAudioStream:duration error");
        return false;
    }
    ReadLanguage(stream, description);
    return true;
}

// Packets of other streams met on the way are read and dropped, and the context is left where
// reading stopped, so whoever reads from it next must seek first.
bool InitTextStream(AVFormatContext* context, AVStream* stream, FFmpegTextStream& description) {
    if (!context || !stream || !stream->codecpar || !context->url) return false;
    description.index = stream->index;
    bool found = false;
    description.duration = StreamDurationMs(context, stream, found);
    SetTimebase(description, stream);

    const AVCodecParameters* parameters = stream->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    // When the codec id has no decoder, the four-character tag is tried as a decoder name in lower
    // case: "TEXT" looks up "text".
    if (!codec) {
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
        av_fourcc_make_string(tag, parameters->codec_tag);
        std::string name(tag);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        codec = avcodec_find_decoder_by_name(name.c_str());
    }
    if (!codec) return false;
    switch (codec->id) {
        case AV_CODEC_ID_SUBRIP: description.format = FFmpegTextStream::SubRip; break;
        case AV_CODEC_ID_ASS: description.format = FFmpegTextStream::Ass; break;
        case AV_CODEC_ID_TEXT: description.format = FFmpegTextStream::PlainText; break;
        case AV_CODEC_ID_WEBVTT: description.format = FFmpegTextStream::WebVtt; break;
        default: description.format = FFmpegTextStream::Other; break;
    }

    // Times follow the stream's own time base (not a fixed multiplier), so any container's
    // subtitle timing comes out in milliseconds.
    const AVRational base = stream->time_base;
    // The detector sees the payloads in reading order and is freed on every return path. If it
    // can't be created, the sections are still read and only the encoding is left unset.
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    AVPacket* packet = AllocPacket("SubtitleStreamInit");
    if (!packet) return false;
    av_seek_frame(context, stream->index, 0, AVSEEK_FLAG_BACKWARD);
    // Dropping the old sections keeps a second call from adding the same subtitles twice.
    description.sections.clear();
    while (av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == stream->index) {
            if (detector && packet->data && packet->size > 0) {
                uchardet_handle_data(detector.get(), reinterpret_cast<const char*>(packet->data),
                                     static_cast<size_t>(packet->size));
            }
            TextStream::Section section;
            // A packet without a timestamp is placed at 0, because the no-value marker is a huge
            // negative number that would otherwise be converted as a time.
            const int64_t pts = packet->pts == AV_NOPTS_VALUE ? 0 : packet->pts;
            // Some demuxers mark an unknown duration with a negative value.
            const int64_t length = packet->duration > 0 ? packet->duration : 0;
            section.start = ToMs(pts, base);
            section.duration = ToMs(length, base);
            // The bytes are copied because the packet's buffer is released at the end of this
            // turn.
            if (packet->data && packet->size > 0) section.content.assign(packet->data, packet->data + packet->size);
            description.sections.push_back(std::move(section));
            // Replaces the container's duration with the end of the latest packet read: start 3000
            // and length 2000 at 1/1000 give 5000 ms. Without packets the earlier value stays.
            description.duration = ToMs(pts + length, base);
        }
        // Needed for skipped packets as well, since av_read_frame fills the packet without
        // releasing what it held.
        av_packet_unref(packet);
    }
    if (detector) {
        // The detector settles on a charset only once it is told that the data has ended, so this
        // must come before the query.
        uchardet_data_end(detector.get());
        const char* charset = uchardet_get_charset(detector.get());
        description.encoding = charset ? charset : "";
    }
    if (description.format == FFmpegTextStream::PlainText && !description.sections.empty()) {
        // The last plain-text section is given 5 seconds on screen, and the total grows by as
        // much: a last line at 10000 ms with no length makes the total 15000.
        description.sections.back().duration = 5000.0;
        description.duration = static_cast<double>(description.duration) + 5000.0;
    }
    FreePacket(&packet);
    return true;
}
