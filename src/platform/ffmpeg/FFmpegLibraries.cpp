/*
 * Defines FFmpeg functions under FFmpeg's own names, so callers use them as usual while the real
 * libraries are opened only when first needed. One macro table generates an index, a name list and
 * a forwarding body for each function. A forwarded call first runs FFmpegLibraries::Load, which
 * fills a shared pointer table once, then goes through its own slot; after a failed load it
 * returns the failure value of its table line. The two log setters do not trigger the load: their
 * values wait in the shared state, under a mutex, until a successful load applies them.
 */
#include "src/platform/ffmpeg/FFmpegLibraries.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/hwcontext.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/rational.h>
#include <libswscale/swscale.h>
}

#include "src/foundation/utils/DynamicLoading.h"

namespace {

// The values index both kPaths and Libraries::files, so the order here, the order of the paths and
// the load order are one and the same. A new library goes before kLibraryCount, which sizes both
// arrays, and after the libraries it depends on.
enum Library { kAvutil, kSwscale, kAvcodec, kAvformat, kAvfilter, kLibraryCount };

// By the names their sonames give, found at configure time; libavutil first, as the others need it.
constexpr std::array<const char*, kLibraryCount> kPaths = {
    PM_FFMPEG_AVUTIL_LIBRARY, PM_FFMPEG_SWSCALE_LIBRARY, PM_FFMPEG_AVCODEC_LIBRARY,
    PM_FFMPEG_AVFORMAT_LIBRARY, PM_FFMPEG_AVFILTER_LIBRARY};

// Serves twice: as the text av_strerror gives when there is no library to ask, and as the start of
// the message LoadOnce stores.
constexpr const char* kNotLoaded = "the media libraries could not be loaded";
// FFmpeg's error for a call that found no library to run in.
constexpr int kUnloaded = AVERROR(ELIBACC);

// Stands in for av_strerror. It returns 0, that function's success value, so a caller that checks
// the result still shows the text instead of falling back to a bare number. The text is cut to fit
// and always terminated: a buffer of 10 bytes receives "the media". A null or zero-sized buffer is
// left alone.
int NotLoadedText(char* buffer, size_t size) {
    if (buffer && size > 0) std::snprintf(buffer, size, "%s", kNotLoaded);
    return 0;
}

// Stands in for av_channel_layout_describe. The call fails with a negative code, but the buffer is
// terminated as well, so a caller that prints it without looking at the result does not read
// uninitialised bytes.
int EmptyText(char* buffer, size_t size) {
    if (buffer && size > 0) buffer[0] = '\0';
    return kUnloaded;
}

// Stands in for av_fourcc_make_string, which returns the buffer it was given. Callers pass that
// result straight on as a string, so it has to be the same pointer with a terminator in it.
char* EmptyString(char* buffer) {
    if (buffer) buffer[0] = '\0';
    return buffer;
}

// Stands in for av_reduce. The outputs become 0/1 rather than staying unset, so a later division
// by the denominator is defined; the result 0 is av_reduce's way of saying that the fraction is
// not exact.
int Unreduced(int* numerator, int* denominator) {
    if (numerator) *numerator = 0;
    if (denominator) *denominator = 1;
    return 0;
}

// The functions the product calls, one line each: library, result, name, parameters, the arguments
// passed on, and what the call gives when the libraries could not be loaded. The parameters are
// written out, and each definition below must match FFmpeg's declaration of the same C function
// (the compiler refuses two C functions of one name with different types), so a signature change
// in FFmpeg is a compile error here, and the call goes through a pointer of the declared type.
#define PM_FFMPEG_FUNCTIONS(X)                                                                        \
    X(kAvutil, AVBufferRef*, av_buffer_ref, (const AVBufferRef* buf), (buf), nullptr)                 \
    X(kAvutil, void, av_buffer_unref, (AVBufferRef** buf), (buf), )                                   \
    X(kAvutil, int, av_channel_layout_copy, (AVChannelLayout* dst, const AVChannelLayout* src),       \
      (dst, src), kUnloaded)                                                                          \
    X(kAvutil, void, av_channel_layout_default, (AVChannelLayout* ch_layout, int nb_channels),        \
      (ch_layout, nb_channels), )                                                                     \
    X(kAvutil, int, av_channel_layout_describe,                                                       \
      (const AVChannelLayout* channel_layout, char* buf, size_t buf_size),                            \
      (channel_layout, buf, buf_size), EmptyText(buf, buf_size))                                      \
    X(kAvutil, void, av_channel_layout_uninit, (AVChannelLayout* channel_layout), (channel_layout), ) \
    X(kAvutil, void, av_dict_free, (AVDictionary** m), (m), )                                         \
    X(kAvutil, AVDictionaryEntry*, av_dict_get,                                                       \
      (const AVDictionary* m, const char* key, const AVDictionaryEntry* prev, int flags),             \
      (m, key, prev, flags), nullptr)                                                                 \
    X(kAvutil, int, av_dict_set, (AVDictionary** pm, const char* key, const char* value, int flags),  \
      (pm, key, value, flags), kUnloaded)                                                             \
    X(kAvutil, int, av_dict_set_int, (AVDictionary** pm, const char* key, int64_t value, int flags),  \
      (pm, key, value, flags), kUnloaded)                                                             \
    X(kAvutil, double, av_display_rotation_get, (const int32_t matrix[9]), (matrix), NAN)             \
    X(kAvutil, char*, av_fourcc_make_string, (char* buf, uint32_t fourcc), (buf, fourcc),             \
      EmptyString(buf))                                                                               \
    X(kAvutil, AVFrame*, av_frame_alloc, (void), (), nullptr)                                         \
    X(kAvutil, int, av_frame_copy_props, (AVFrame* dst, const AVFrame* src), (dst, src), kUnloaded)   \
    X(kAvutil, void, av_frame_free, (AVFrame** frame), (frame), )                                     \
    X(kAvutil, int, av_frame_get_buffer, (AVFrame* frame, int align), (frame, align), kUnloaded)      \
    X(kAvutil, AVFrameSideData*, av_frame_get_side_data,                                              \
      (const AVFrame* frame, enum AVFrameSideDataType type), (frame, type), nullptr)                  \
    X(kAvutil, int, av_frame_ref, (AVFrame* dst, const AVFrame* src), (dst, src), kUnloaded)          \
    X(kAvutil, void, av_frame_unref, (AVFrame* frame), (frame), )                                     \
    X(kAvutil, void, av_free, (void* ptr), (ptr), )                                                   \
    X(kAvutil, const char*, av_get_media_type_string, (enum AVMediaType media_type), (media_type),    \
      nullptr)                                                                                        \
    X(kAvutil, const char*, av_get_pix_fmt_name, (enum AVPixelFormat pix_fmt), (pix_fmt), nullptr)    \
    X(kAvutil, int, av_hwdevice_ctx_create,                                                           \
      (AVBufferRef** device_ctx, enum AVHWDeviceType type, const char* device, AVDictionary* opts,    \
       int flags),                                                                                    \
      (device_ctx, type, device, opts, flags), kUnloaded)                                             \
    X(kAvutil, const char*, av_hwdevice_get_type_name, (enum AVHWDeviceType type), (type), nullptr)   \
    X(kAvutil, int, av_hwframe_transfer_data, (AVFrame* dst, const AVFrame* src, int flags),          \
      (dst, src, flags), kUnloaded)                                                                   \
    X(kAvutil, unsigned, av_int_list_length_for_size, (unsigned elsize, const void* list, uint64_t term), \
      (elsize, list, term), 0)                                                                        \
    X(kAvutil, void*, av_malloc, (size_t size), (size), nullptr)                                      \
    X(kAvutil, void*, av_mallocz, (size_t size), (size), nullptr)                                     \
    X(kAvutil, int, av_opt_set_bin,                                                                   \
      (void* obj, const char* name, const uint8_t* val, int size, int search_flags),                  \
      (obj, name, val, size, search_flags), kUnloaded)                                                \
    X(kAvutil, int, av_opt_set_int, (void* obj, const char* name, int64_t val, int search_flags),     \
      (obj, name, val, search_flags), kUnloaded)                                                      \
    X(kAvutil, const AVPixFmtDescriptor*, av_pix_fmt_desc_get, (enum AVPixelFormat pix_fmt),          \
      (pix_fmt), nullptr)                                                                             \
    X(kAvutil, int, av_reduce, (int* dst_num, int* dst_den, int64_t num, int64_t den, int64_t max),   \
      (dst_num, dst_den, num, den, max), Unreduced(dst_num, dst_den))                                 \
    X(kAvutil, int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq),         \
      AV_NOPTS_VALUE)                                                                                 \
    X(kAvutil, char*, av_strdup, (const char* s), (s), nullptr)                                       \
    X(kAvutil, int, av_strerror, (int errnum, char* errbuf, size_t errbuf_size),                      \
      (errnum, errbuf, errbuf_size), NotLoadedText(errbuf, errbuf_size))                              \
    X(kSwscale, struct SwsContext*, sws_alloc_context, (void), (), nullptr)                           \
    X(kSwscale, void, sws_freeContext, (struct SwsContext * swsContext), (swsContext), )              \
    X(kSwscale, const int*, sws_getCoefficients, (int colorspace), (colorspace), nullptr)             \
    X(kSwscale, int, sws_getColorspaceDetails,                                                        \
      (struct SwsContext * c, int** inv_table, int* srcRange, int** table, int* dstRange,             \
       int* brightness, int* contrast, int* saturation),                                              \
      (c, inv_table, srcRange, table, dstRange, brightness, contrast, saturation), -1)                \
    X(kSwscale, struct SwsContext*, sws_getContext,                                                   \
      (int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH,                          \
       enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter, SwsFilter* dstFilter,           \
       const double* param),                                                                          \
      (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param), nullptr)    \
    X(kSwscale, int, sws_init_context, (struct SwsContext * c, SwsFilter* srcFilter, SwsFilter* dstFilter), \
      (c, srcFilter, dstFilter), kUnloaded)                                                           \
    X(kSwscale, int, sws_isSupportedInput, (enum AVPixelFormat pix_fmt), (pix_fmt), 0)                \
    X(kSwscale, int, sws_scale,                                                                       \
      (struct SwsContext * c, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY,  \
       int srcSliceH, uint8_t* const dst[], const int dstStride[]),                                   \
      (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride), kUnloaded)                      \
    X(kSwscale, int, sws_setColorspaceDetails,                                                        \
      (struct SwsContext * c, const int inv_table[4], int srcRange, const int table[4], int dstRange, \
       int brightness, int contrast, int saturation),                                                 \
      (c, inv_table, srcRange, table, dstRange, brightness, contrast, saturation), -1)                \
    X(kAvcodec, int, av_bsf_alloc, (const AVBitStreamFilter* filter, AVBSFContext** ctx),             \
      (filter, ctx), kUnloaded)                                                                       \
    X(kAvcodec, void, av_bsf_flush, (AVBSFContext* ctx), (ctx), )                                     \
    X(kAvcodec, void, av_bsf_free, (AVBSFContext** ctx), (ctx), )                                     \
    X(kAvcodec, const AVBitStreamFilter*, av_bsf_get_by_name, (const char* name), (name), nullptr)    \
    X(kAvcodec, int, av_bsf_init, (AVBSFContext* ctx), (ctx), kUnloaded)                              \
    X(kAvcodec, int, av_bsf_receive_packet, (AVBSFContext* ctx, AVPacket* pkt), (ctx, pkt), kUnloaded) \
    X(kAvcodec, int, av_bsf_send_packet, (AVBSFContext* ctx, AVPacket* pkt), (ctx, pkt), kUnloaded)  \
    X(kAvcodec, AVPacket*, av_packet_alloc, (void), (), nullptr)                                      \
    X(kAvcodec, void, av_packet_free, (AVPacket** pkt), (pkt), )                                      \
    X(kAvcodec, int, av_packet_from_data, (AVPacket* pkt, uint8_t* data, int size), (pkt, data, size), \
      kUnloaded)                                                                                      \
    X(kAvcodec, int, av_packet_ref, (AVPacket* dst, const AVPacket* src), (dst, src), kUnloaded)      \
    X(kAvcodec, void, av_packet_unref, (AVPacket* pkt), (pkt), )                                      \
    X(kAvcodec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec), nullptr)    \
    X(kAvcodec, const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id), nullptr)             \
    X(kAvcodec, const AVCodec*, avcodec_find_decoder_by_name, (const char* name), (name), nullptr)    \
    X(kAvcodec, void, avcodec_flush_buffers, (AVCodecContext* avctx), (avctx), )                      \
    X(kAvcodec, void, avcodec_free_context, (AVCodecContext** avctx), (avctx), )                      \
    X(kAvcodec, const AVCodecHWConfig*, avcodec_get_hw_config, (const AVCodec* codec, int index),     \
      (codec, index), nullptr)                                                                        \
    X(kAvcodec, int, avcodec_open2, (AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options), \
      (avctx, codec, options), kUnloaded)                                                             \
    X(kAvcodec, AVCodecParameters*, avcodec_parameters_alloc, (void), (), nullptr)                    \
    X(kAvcodec, int, avcodec_parameters_copy, (AVCodecParameters* dst, const AVCodecParameters* src), \
      (dst, src), kUnloaded)                                                                          \
    X(kAvcodec, void, avcodec_parameters_free, (AVCodecParameters** par), (par), )                    \
    X(kAvcodec, int, avcodec_parameters_to_context,                                                   \
      (AVCodecContext* codec, const AVCodecParameters* par), (codec, par), kUnloaded)                 \
    X(kAvcodec, int, avcodec_receive_frame, (AVCodecContext* avctx, AVFrame* frame), (avctx, frame),  \
      kUnloaded)                                                                                      \
    X(kAvcodec, int, avcodec_send_packet, (AVCodecContext* avctx, const AVPacket* avpkt),             \
      (avctx, avpkt), kUnloaded)                                                                      \
    X(kAvformat, int, av_find_best_stream,                                                            \
      (AVFormatContext* ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,          \
       const AVCodec** decoder_ret, int flags),                                                       \
      (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags), kUnloaded)                    \
    X(kAvformat, AVRational, av_guess_frame_rate, (AVFormatContext* ctx, AVStream* stream, AVFrame* frame), \
      (ctx, stream, frame), av_make_q(0, 1))                                                          \
    X(kAvformat, AVRational, av_guess_sample_aspect_ratio,                                            \
      (AVFormatContext* format, AVStream* stream, AVFrame* frame), (format, stream, frame),           \
      av_make_q(0, 1))                                                                                \
    X(kAvformat, int, av_probe_input_buffer2,                                                         \
      (AVIOContext* pb, const AVInputFormat** fmt, const char* url, void* logctx, unsigned int offset, \
       unsigned int max_probe_size),                                                                  \
      (pb, fmt, url, logctx, offset, max_probe_size), kUnloaded)                                      \
    X(kAvformat, int, av_read_frame, (AVFormatContext* s, AVPacket* pkt), (s, pkt), kUnloaded)        \
    X(kAvformat, int, av_seek_frame, (AVFormatContext* s, int stream_index, int64_t timestamp, int flags), \
      (s, stream_index, timestamp, flags), kUnloaded)                                                 \
    X(kAvformat, AVFormatContext*, avformat_alloc_context, (void), (), nullptr)                       \
    X(kAvformat, void, avformat_close_input, (AVFormatContext** s), (s), )                            \
    X(kAvformat, int, avformat_find_stream_info, (AVFormatContext* ic, AVDictionary** options),       \
      (ic, options), kUnloaded)                                                                       \
    X(kAvformat, void, avformat_free_context, (AVFormatContext* s), (s), )                            \
    X(kAvformat, int, avformat_open_input,                                                            \
      (AVFormatContext** ps, const char* url, const AVInputFormat* fmt, AVDictionary** options),      \
      (ps, url, fmt, options), kUnloaded)                                                             \
    X(kAvformat, int, avio_closep, (AVIOContext** s), (s), kUnloaded)                                 \
    X(kAvformat, int, avio_open2,                                                                     \
      (AVIOContext** s, const char* url, int flags, const AVIOInterruptCB* int_cb, AVDictionary** options), \
      (s, url, flags, int_cb, options), kUnloaded)                                                    \
    X(kAvfilter, int, av_buffersink_get_frame, (AVFilterContext* ctx, AVFrame* frame), (ctx, frame),  \
      kUnloaded)                                                                                      \
    X(kAvfilter, int, av_buffersrc_add_frame_flags, (AVFilterContext* buffer_src, AVFrame* frame, int flags), \
      (buffer_src, frame, flags), kUnloaded)                                                          \
    X(kAvfilter, const AVFilter*, avfilter_get_by_name, (const char* name), (name), nullptr)          \
    X(kAvfilter, AVFilterGraph*, avfilter_graph_alloc, (void), (), nullptr)                           \
    X(kAvfilter, int, avfilter_graph_config, (AVFilterGraph* graphctx, void* log_ctx), (graphctx, log_ctx), \
      kUnloaded)                                                                                      \
    X(kAvfilter, int, avfilter_graph_create_filter,                                                   \
      (AVFilterContext** filt_ctx, const AVFilter* filt, const char* name, const char* args,          \
       void* opaque, AVFilterGraph* graph_ctx),                                                       \
      (filt_ctx, filt, name, args, opaque, graph_ctx), kUnloaded)                                     \
    X(kAvfilter, void, avfilter_graph_free, (AVFilterGraph** graph), (graph), )                       \
    X(kAvfilter, int, avfilter_graph_parse_ptr,                                                       \
      (AVFilterGraph* graph, const char* filters, AVFilterInOut** inputs, AVFilterInOut** outputs,    \
       void* log_ctx),                                                                                \
      (graph, filters, inputs, outputs, log_ctx), kUnloaded)                                          \
    X(kAvfilter, AVFilterInOut*, avfilter_inout_alloc, (void), (), nullptr)                           \
    X(kAvfilter, void, avfilter_inout_free, (AVFilterInOut** inout), (inout), )

// Log settings: kept until the load instead of loading (see the header), defined by hand below.
#define PM_FFMPEG_LOG_SETTERS(X)                                                                    \
    X(kAvutil, void, av_log_set_level, (int level), (level), )                                      \
    X(kAvutil, void, av_log_set_callback, (void (*callback)(void*, int, const char*, va_list)),     \
      (callback), )

// Keeps just the name from each table line. The trailing comma lets the lines follow one another
// directly and lets kCount come after the last of them.
#define PM_FFMPEG_INDEX(library, result, name, parameters, arguments, failure) name,
// One index per function, in table order: av_buffer_ref is 0, av_buffer_unref is 1,
// av_channel_layout_copy is 2, and the two log setters come last, just before kCount. The enum is
// scoped because its enumerators carry the names of the C functions, which would otherwise clash
// with FFmpeg's declarations.
enum class Function : int {
    PM_FFMPEG_FUNCTIONS(PM_FFMPEG_INDEX) PM_FFMPEG_LOG_SETTERS(PM_FFMPEG_INDEX) kCount
};
#undef PM_FFMPEG_INDEX

// What LoadOnce needs to find one function: the library to search and the symbol to ask for.
struct Entry {
    Library library;
    const char* name;
};

// Turns the name into a string, which is the exported symbol because these are C functions without
// name mangling. A misspelt name does not get this far, since the forwarding body needs a
// declaration of the same name.
#define PM_FFMPEG_ENTRY(library, result, name, parameters, arguments, failure) {library, #name},
// The tables are expanded in the same order as in Function, so kEntries[i] describes the function
// whose index is i. Swapping the two lists in one place alone would send calls to the wrong
// function.
constexpr Entry kEntries[] = {PM_FFMPEG_FUNCTIONS(PM_FFMPEG_ENTRY) PM_FFMPEG_LOG_SETTERS(PM_FFMPEG_ENTRY)};
#undef PM_FFMPEG_ENTRY
constexpr int kFunctionCount = static_cast<int>(Function::kCount);
// Catches a table line or a whole list that went into the enum but not into the entries, or the
// reverse. It compares counts only; the matching order comes from expanding the same lists in the
// same sequence.
static_assert(std::size(kEntries) == kFunctionCount);

using LogCallback = void (*)(void*, int, const char*, va_list);

// The state shared by the loader, the forwarding functions and the log setters. LoadOnce alone
// writes error, files and functions, within the call_once; other threads read the function
// pointers only after seeing ready as true, so those reads need no lock. The two log settings are
// guarded by logMutex instead.
struct Libraries {
    std::once_flag once;
    // Set last, and only on success. It stays false after a failed load, so it means that the
    // pointers can be called, not that loading has been tried.
    std::atomic<bool> ready{false};
    // Written only by a failed load; read it after Load has returned, as Error does.
    std::string error;
    std::array<DynamicLoading, kLibraryCount> files;
    // Indexed by Function. The pointers are untyped here and get their type back in Resolved; they
    // are null before the load and again after a failed one.
    std::array<void*, kFunctionCount> functions{};
    // Log settings made before the load, applied by it.
    std::mutex logMutex;
    // Optional, so that a setting nobody made is told apart from any value somebody chose. Without
    // a call to the setter the library keeps its own default, while a null callback that was
    // passed in is still handed on.
    std::optional<int> logLevel;
    std::optional<LogCallback> logCallback;
};

// Never destroyed: the libraries stay in the process until it ends, as linked ones would, since a
// decoder thread may still run in them while static objects are destroyed.
Libraries& State() {
    // A function-local static is initialised once even when several threads arrive together, and
    // on first use, so static initialisers in other source files may already call FFmpeg
    // functions.
    static Libraries* const state = new Libraries;
    return *state;
}

// Gives a slot its real function type. Nothing is checked here: the caller must have seen ready as
// true, or be LoadOnce after its second loop, otherwise the pointer may be null. Pointer has to be
// the declared type of the same function that the index names, which is why callers write
// decltype(&::name) next to Function::name.
template <typename Pointer>
Pointer Resolved(Function function) {
    return reinterpret_cast<Pointer>(State().functions[static_cast<int>(function)]);
}

// Opens every library, then looks up every function, and takes all or nothing: a single missing
// symbol makes the whole load fail, so no forwarding function ever has to deal with a slot that is
// empty on its own. Exceptions derived from std::exception end here and become text, because the
// callers are C functions that report failure by value.
void LoadOnce(Libraries& state) {
    std::string step;
    try {
        // All files are opened before any symbol is looked up, in the order of the enum, so
        // libavutil is already in the process when the others are opened.
        for (int i = 0; i < kLibraryCount; ++i) {
            // Noted before the attempt, so that the handler can tell which file was being opened
            // when the exception came.
            step = kPaths[i];
            state.files[i].Load(kPaths[i]);
        }
        for (int i = 0; i < kFunctionCount; ++i) {
            // From here on the step names the function too, in the form "path (av_frame_alloc)",
            // which tells a library that lacks a symbol from one that could not be opened.
            step = std::string(kPaths[kEntries[i].library]) + " (" + kEntries[i].name + ")";
            state.functions[i] = state.files[kEntries[i].library].GetFunction(kEntries[i].name);
        }
    } catch (const std::exception& e) {
        // Reads as general text, step, then cause, separated by colons. The cause is passed
        // through OneLine before it joins the message.
        state.error = std::string(kNotLoaded) + ": " + step + ": " + DynamicLoading::OneLine(e.what());
        // The pointers gathered so far lead into libraries that are about to be freed, so they are
        // dropped first. Files opened before the failing step are released too, and ready stays
        // false.
        state.functions.fill(nullptr);
        for (DynamicLoading& file : state.files) file.Free();
        return;
    }
    // Held until ready is set. A log setter running at the same time therefore either stores its
    // value before it is read below, or waits and then finds ready true and calls the library
    // itself. Without the lock a value could be stored just after this point and never be applied.
    std::lock_guard lock(state.logMutex);
    // Goes through the pointer, not through av_log_set_level itself: that function would lock
    // logMutex again on this thread and deadlock. For the same reason nothing in LoadOnce may call
    // a forwarding function, which would enter Load and wait on the call_once that is still
    // running.
    if (state.logLevel) Resolved<decltype(&::av_log_set_level)>(Function::av_log_set_level)(*state.logLevel);
    if (state.logCallback) {
        Resolved<decltype(&::av_log_set_callback)>(Function::av_log_set_callback)(*state.logCallback);
    }
    // The release pairs with the acquire loads elsewhere: a thread that reads true also sees every
    // pointer written above.
    state.ready.store(true, std::memory_order_release);
}

}  // namespace

// Can be called from any thread and as often as needed. The first call does the work and the
// others wait for it. A failure is final: LoadOnce returns normally after catching it, so the once
// flag counts as used and later calls return false without trying again.
bool FFmpegLibraries::Load() {
    Libraries& state = State();
    // The usual path once loaded: each forwarded call passes here, so it costs one atomic read and
    // does not touch the once flag.
    if (state.ready.load(std::memory_order_acquire)) return true;
    std::call_once(state.once, [&state] { LoadOnce(state); });
    // Read again, since call_once says only that the attempt is over, not how it ended.
    return state.ready.load(std::memory_order_acquire);
}

// Loads first, so that the answer describes a finished attempt. This also makes the read free of
// races: call_once has completed by then, and nothing writes the text afterwards. After a
// successful load the text is empty.
std::string FFmpegLibraries::Error() {
    Load();
    return State().error;
}

// Asks about the process without starting a load, unlike Error. One library found is enough for
// true, so this does not tell whether the functions can be called; that is what Load answers.
bool FFmpegLibraries::Loaded() {
    return std::any_of(kPaths.begin(), kPaths.end(), [](const char* path) { return DynamicLoading::InProcess(path); });
}

// FFmpeg's functions, under FFmpeg's names.
extern "C" {

// The body of one forwarded function. For av_frame_alloc it returns nullptr if Load fails, and
// otherwise calls slot Function::av_frame_alloc with an empty argument list. For a void function
// the failure field is blank, which leaves a plain return, and returning the void call is valid
// C++. The failure expression is evaluated only on failure and can use the parameters, as
// EmptyText(buf, buf_size) does. The arguments field brings its own parentheses, so it is the
// call's argument list as it stands.
#define PM_FFMPEG_FORWARD(library, result, name, parameters, arguments, failure) \
    result name parameters {                                                      \
        if (!FFmpegLibraries::Load()) return failure;                             \
        return Resolved<decltype(&::name)>(Function::name) arguments;             \
    }
// Only the main table is expanded here. The log setters would otherwise load the libraries on
// their first call and clash with the definitions below.
PM_FFMPEG_FUNCTIONS(PM_FFMPEG_FORWARD)
#undef PM_FFMPEG_FORWARD

void av_log_set_level(int level) {
    Libraries& state = State();
    // Taken before ready is read, so the load cannot finish between the check and the store.
    std::lock_guard lock(state.logMutex);
    if (!state.ready.load(std::memory_order_acquire)) {
        // A later call replaces the earlier value, so the load applies just the last level. If the
        // load has failed, the value is kept and has no effect.
        state.logLevel = level;
        return;
    }
    // Called with the lock still held, so level changes from several threads reach the library one
    // after another.
    Resolved<decltype(&::av_log_set_level)>(Function::av_log_set_level)(level);
}

// Follows the same path as av_log_set_level. The callback must stay valid after this returns,
// because it may be installed much later, by whichever thread makes the first forwarded call.
void av_log_set_callback(void (*callback)(void*, int, const char*, va_list)) {
    Libraries& state = State();
    std::lock_guard lock(state.logMutex);
    if (!state.ready.load(std::memory_order_acquire)) {
        // Until the load there is no library that could log, so no message is missed by waiting.
        state.logCallback = callback;
        return;
    }
    Resolved<decltype(&::av_log_set_callback)>(Function::av_log_set_callback)(callback);
}

}  // extern "C"
