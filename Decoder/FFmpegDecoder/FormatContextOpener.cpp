/*
 * Opens a media file in two passes. A probe first names the format and turns down those that
 * reference other files; the real open is then forced to that same format, so it cannot settle on
 * another one. Both passes use the same restricting options. A context that is returned belongs to
 * the caller and goes back through CloseFormatContext.
 */
#include "Decoder/FFmpegDecoder/FormatContextOpener.h"

#include <cctype>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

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
        // A substring match, because FFmpeg format names can be comma-separated lists of aliases.
        if (std::strstr(format->name, name)) return true;
    }
    return false;
}

AVDictionary* MakeOptions() {
    AVDictionary* options = nullptr;
    // With pattern matching off, a name such as "img%03d.png" means that one file, not a numbered
    // sequence.
    av_dict_set(&options, "pattern_type", "none", 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    return options;
}

// The format FFmpeg would pick for the file, found through the file protocol alone.
int ProbeFormat(const std::string& path, const AVInputFormat** format) {
    AVIOContext* io = nullptr;
    AVDictionary* options = MakeOptions();
    int result = avio_open2(&io, path.c_str(), AVIO_FLAG_READ, nullptr, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    if (result < 0) return result;
    result = av_probe_input_buffer2(io, format, path.c_str(), nullptr, 0, 0);
    avio_closep(&io);
    return result;
}

}  // namespace

AVFormatContext* OpenFormatContext(const std::string& path) {
    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
        std::fprintf(stderr, "avformat_alloc_context failed: %s!\n", "");
        return nullptr;
    }
    const AVInputFormat* format = nullptr;
    int result = ProbeFormat(path, &format);
    // Turns a successful probe into an error, so a refused format takes the same cleanup path as
    // an unreadable file.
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
    result = avformat_find_stream_info(context, nullptr);
    if (result < 0) {
        std::fprintf(stderr, "Stream check error: %s!\n", ErrorText(result).c_str());
        // The input is open by now, so the context has to be closed; freeing it alone, as after a
        // failed probe, would leave the file open.
        avformat_close_input(&context);
        return nullptr;
    }
    return context;
}

void CloseFormatContext(AVFormatContext** context) {
    if (context && *context) avformat_close_input(context);
}

bool UsesByteSeek(const AVFormatContext* context) {
    if (!context || !context->iformat) return false;
    const int flags = context->iformat->flags;
    // These flags win over everything below, including the timestamp flags that would otherwise
    // select byte seeking.
    if (flags & (AVFMT_SEEK_TO_PTS | AVFMT_NO_BYTE_SEEK)) return false;
    std::string name = context->iformat->name ? context->iformat->name : "";
    // The cast matters: std::tolower is undefined for negative char values.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "mpegts") return true;
    return (flags & (AVFMT_TS_DISCONT | AVFMT_TS_NONSTRICT | AVFMT_TS_NEGATIVE)) != 0;
}
