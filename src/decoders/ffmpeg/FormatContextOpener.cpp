#include "src/decoders/ffmpeg/FormatContextOpener.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

#include "src/model/effectmodel/PixelBudget.h"
#include "src/platform/ffmpeg/FFmpegLibraries.h"

namespace {

std::string ErrorText(int code) {
    char text[256] = {};
    av_strerror(code, text, 255);
    return text;
}

// Formats that reference other files or URLs: refused for user files.
bool IsReferencingFormat(const AVInputFormat* format) {
    if (!format || !format->name) return false;
    static const char* const names[] = {"hls", "dash", "concat", "ffconcat"};
    for (const char* name : names) {
        if (std::strstr(format->name, name)) return true;
    }
    return false;
}

AVDictionary* MakeOptions() {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "pattern_type", "none", 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    return options;
}

// The format FFmpeg would pick for the file, found through the file protocol alone.
int ProbeFormat(const std::string& path, const AVInputFormat** format) {
    AVIOContext* io = nullptr;
    AVDictionary* options = MakeOptions();
    int result = avio_open2(&io, path.c_str(), AVIO_FLAG_READ, nullptr, &options);
    av_dict_free(&options);
    if (result < 0) return result;
    result = av_probe_input_buffer2(io, format, path.c_str(), nullptr, 0, 0);
    avio_closep(&io);
    return result;
}

// A picture stream whose stated size is above the budget; false when there is none.
bool FindOversized(const AVFormatContext* context, OversizedPicture& found) {
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* parameters = context->streams[i]->codecpar;
        if (!parameters || parameters->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        if (parameters->width <= 0 || parameters->height <= 0) continue;
        if (PixelBudget::Fits(parameters->width, parameters->height)) continue;
        found.width = parameters->width;
        found.height = parameters->height;
        return true;
    }
    return false;
}

uint32_t Big32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The size a PNG or JPEG picture's header states (the frame header of a JPEG, past its EXIF and
// other segments); false when the bytes do not hold one.
bool StillHeaderSize(const std::vector<uint8_t>& bytes, AVCodecID codec, int64_t& width, int64_t& height) {
    if (codec == AV_CODEC_ID_PNG) {
        static const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        if (bytes.size() < 24 || std::memcmp(bytes.data(), signature, 8) != 0) return false;
        if (std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return false;
        width = Big32(bytes.data() + 16);
        height = Big32(bytes.data() + 20);
        return true;
    }
    if (codec != AV_CODEC_ID_MJPEG || bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
    size_t at = 2;
    while (at + 9 <= bytes.size()) {
        if (bytes[at] != 0xFF) return false;
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        const size_t length = (size_t{bytes[at + 2]} << 8) | bytes[at + 3];
        // Start-of-frame markers, less DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            height = (int64_t{bytes[at + 5]} << 8) | bytes[at + 6];
            width = (int64_t{bytes[at + 7]} << 8) | bytes[at + 8];
            return true;
        }
        if (marker == 0xDA || length < 2) return false;  // scan data before a frame header
        at += 2 + length;
    }
    return false;
}

// The still picture formats whose one packet is the file itself, from its first byte.
bool IsPictureFileFormat(const AVFormatContext* context) {
    if (!context->iformat || !context->iformat->name) return false;
    const std::string name = context->iformat->name;
    return name == "image2" || (name.size() > 5 && name.compare(name.size() - 5, 5, "_pipe") == 0);
}

// A still picture left without a size because its decoder refused it against the budget while
// probing: its header, read from the file, says how large it is.
bool FindOversizedStill(const AVFormatContext* context, const std::string& path, OversizedPicture& found) {
    if (!IsPictureFileFormat(context)) return false;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* parameters = context->streams[i]->codecpar;
        if (!parameters || parameters->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        if (parameters->width > 0 && parameters->height > 0) continue;
        // The frame header comes after the EXIF and other segments, which are at most 64 KiB each.
        std::vector<uint8_t> head(1 << 20);
        std::ifstream file(path, std::ios::binary);
        file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<size_t>(file.gcount()));
        int64_t width = 0;
        int64_t height = 0;
        if (!StillHeaderSize(head, parameters->codec_id, width, height)) continue;
        if (width <= 0 || height <= 0 || PixelBudget::Fits(width, height)) continue;
        found.width = width;
        found.height = height;
        return true;
    }
    return false;
}

// A moving-picture stream no probing decoder gave a frame of (its pixel format still unknown)
// whose first packet's own header states a size above the budget: a container may claim a small
// size for larger frames, which the budget-bound decoder then refuses without saying why. Only
// such streams are looked at, from a second opening that reads packets and decodes nothing.
bool FindOversizedFrames(const AVFormatContext* context, const std::string& path, OversizedPicture& found) {
    if (IsPictureFileFormat(context)) return false;
    std::vector<int> unknown;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* parameters = context->streams[i]->codecpar;
        if (!parameters || parameters->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        if (parameters->format >= 0) continue;
        if (parameters->codec_id != AV_CODEC_ID_PNG && parameters->codec_id != AV_CODEC_ID_MJPEG) continue;
        unknown.push_back(static_cast<int>(i));
    }
    if (unknown.empty()) return false;
    AVFormatContext* second = nullptr;
    AVDictionary* options = MakeOptions();
    const int opened = avformat_open_input(&second, path.c_str(), context->iformat, &options);
    av_dict_free(&options);
    if (opened < 0) return false;
    bool oversized = false;
    AVPacket* packet = av_packet_alloc();
    // The first packets of the file: enough to meet the first of each stream in an interleaved file.
    for (int read = 0; packet && read < 64 && !unknown.empty() && av_read_frame(second, packet) >= 0;
         ++read) {
        const auto at = std::find(unknown.begin(), unknown.end(), packet->stream_index);
        if (at != unknown.end()) {
            const AVCodecID codec = context->streams[packet->stream_index]->codecpar->codec_id;
            // The frame header comes within the first segments, as in a still's file.
            const size_t head = std::min<size_t>(static_cast<size_t>(packet->size), 1 << 20);
            const std::vector<uint8_t> bytes(packet->data, packet->data + head);
            int64_t width = 0;
            int64_t height = 0;
            if (StillHeaderSize(bytes, codec, width, height) && width > 0 && height > 0 &&
                !PixelBudget::Fits(width, height)) {
                found.width = width;
                found.height = height;
                oversized = true;
                av_packet_unref(packet);
                break;
            }
            unknown.erase(at);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&second);
    return oversized;
}

// Refuses the file: the message and the size for the caller.
AVFormatContext* Refuse(AVFormatContext** context, const std::string& path, const OversizedPicture& found,
                        OversizedPicture* oversized) {
    std::fprintf(stderr, "file refused: a %lld x %lld picture is above the pixel budget [%s]\n",
                 static_cast<long long>(found.width), static_cast<long long>(found.height), path.c_str());
    avformat_close_input(context);
    if (oversized) *oversized = found;
    return nullptr;
}

}  // namespace

AVFormatContext* OpenFormatContext(const std::string& path, OversizedPicture* oversized) {
    // FFmpeg is loaded on the first media file; without it no file is opened, with the reason.
    if (!FFmpegLibraries::Load()) {
        std::fprintf(stderr, "file open failed: %s! [%s]\n", FFmpegLibraries::Error().c_str(), path.c_str());
        return nullptr;
    }
    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
        std::fprintf(stderr, "avformat_alloc_context failed: %s!\n", "");
        return nullptr;
    }
    const AVInputFormat* format = nullptr;
    int result = ProbeFormat(path, &format);
    if (result >= 0 && IsReferencingFormat(format)) result = AVERROR_INVALIDDATA;
    if (result < 0) {
        std::fprintf(stderr, "file open failed: %s! [%s]\n", ErrorText(result).c_str(), path.c_str());
        avformat_free_context(context);
        return nullptr;
    }
    AVDictionary* options = MakeOptions();
    result = avformat_open_input(&context, path.c_str(), format, &options);
    av_dict_free(&options);
    if (result < 0) {
        // avformat_open_input frees the context on failure.
        std::fprintf(stderr, "file open failed: %s! [%s]\n", ErrorText(result).c_str(), path.c_str());
        return nullptr;
    }
    OversizedPicture found;
    // The sizes the container declares (a Matroska or MP4 track's) are known before any decoding.
    if (FindOversized(context, found)) return Refuse(&context, path, found, oversized);
    // Probing decodes frames of streams whose parameters are still missing: bounded by the budget,
    // a decoder refuses a larger picture from its header instead of allocating it.
    std::vector<AVDictionary*> codecOptions(context->nb_streams, nullptr);
    for (AVDictionary*& entry : codecOptions) {
        av_dict_set_int(&entry, "max_pixels", PixelBudget::kMaxPixels, 0);
    }
    result = avformat_find_stream_info(context, codecOptions.empty() ? nullptr : codecOptions.data());
    for (AVDictionary*& entry : codecOptions) av_dict_free(&entry);
    if (result < 0) {
        std::fprintf(stderr, "Stream check error: %s!\n", ErrorText(result).c_str());
        avformat_close_input(&context);
        return nullptr;
    }
    if (FindOversized(context, found) || FindOversizedStill(context, path, found) ||
        FindOversizedFrames(context, path, found)) {
        return Refuse(&context, path, found, oversized);
    }
    return context;
}

void CloseFormatContext(AVFormatContext** context) {
    if (context && *context) avformat_close_input(context);
}

bool UsesByteSeek(const AVFormatContext* context) {
    if (!context || !context->iformat) return false;
    const int flags = context->iformat->flags;
    if (flags & (AVFMT_SEEK_TO_PTS | AVFMT_NO_BYTE_SEEK)) return false;
    std::string name = context->iformat->name ? context->iformat->name : "";
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "mpegts") return true;
    return (flags & (AVFMT_TS_DISCONT | AVFMT_TS_NONSTRICT | AVFMT_TS_NEGATIVE)) != 0;
}
