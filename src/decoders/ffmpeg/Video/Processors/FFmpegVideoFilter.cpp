/*
 * Runs decoded pictures through a libavfilter graph and puts what comes out back into frames for
 * the next stage. ffmpegVideoTransform compares each picture with the last format, size and colour
 * space; on a change Rebuild writes the filter text and BuildGraph turns it into a graph. Pictures
 * then go in at source and are drained from sink, and a frame the graph swallows without output
 * waits in pendingFrame to carry a later picture. The status is 0 for delivered frames, -1 when no
 * picture was delivered, -3 for the end and -5 for a failure. Configure leaves the old graph
 * standing until the next picture replaces it.
 */
#include "src/decoders/ffmpeg/Video/Processors/FFmpegVideoFilter.h"

#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "src/decoders/ffmpeg/AVFramePool.h"
#include "src/decoders/ffmpeg/FitSizeIntoBox.h"
#include "src/decoders/ffmpeg/Video/FFmpegVideoFrame.h"
#include "src/model/effectmodel/FileHandle.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/foundation/utils/Logging.h"

namespace {

// The formats the texture layer takes directly; every other one is converted to RGBA.
constexpr AVPixelFormat kKeptFormats[] = {
    AV_PIX_FMT_YUV420P,      AV_PIX_FMT_RGB24,        AV_PIX_FMT_BGR24,       AV_PIX_FMT_YUV422P,
    AV_PIX_FMT_YUV444P,      AV_PIX_FMT_YUVJ420P,     AV_PIX_FMT_YUVJ422P,    AV_PIX_FMT_YUVJ444P,
    AV_PIX_FMT_NV12,         AV_PIX_FMT_ARGB,         AV_PIX_FMT_RGBA,        AV_PIX_FMT_ABGR,
    AV_PIX_FMT_BGRA,         AV_PIX_FMT_YUV420P16LE,  AV_PIX_FMT_YUV422P16LE, AV_PIX_FMT_YUV444P16LE,
    AV_PIX_FMT_YUV420P10LE,  AV_PIX_FMT_YUV422P10LE,  AV_PIX_FMT_YUV444P10LE, AV_PIX_FMT_YUVA444P10LE,
    AV_PIX_FMT_YUVA444P16LE, AV_PIX_FMT_YUV420P12LE,  AV_PIX_FMT_YUV422P12LE, AV_PIX_FMT_YUV444P12LE,
    AV_PIX_FMT_P010LE,       AV_PIX_FMT_YUVA444P12LE,
};

bool IsKept(int format) {
    for (AVPixelFormat kept : kKeptFormats) {
        if (kept == format) return true;
    }
    return false;
}

// The YCbCr matrix the scale filter is told to read a picture with when it makes RGB of it: the
// shader's rule for the YUV it converts itself (InputColorTransform::MatrixCode), BT.601 and BT.2020
// only when tagged and BT.709 otherwise, untagged included, where libswscale would take BT.601.
// Null for pictures without chroma (RGB, palette, XYZ, grey), which no matrix applies to. The range
// needs no such help: the filter reads a tagged range, and libswscale's choice for an untagged one
// (limited for YUV, full for the "J" formats) is the shader's.
const char* ScaleInputMatrix(const AVFrame* frame) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    // Grey and grey with alpha fall under the component count; XYZ has three components, so its
    // name has to tell it apart.
    if (!descriptor || (descriptor->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) ||
        descriptor->nb_components < 3 || std::strncmp(descriptor->name, "xyz", 3) == 0) {
        return nullptr;
    }
    switch (frame->colorspace) {
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
            return "bt601";
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
        case AVCOL_SPC_ICTCP:
            return "bt2020";
        default:
            return "bt709";
    }
}

bool IsRgbFormat(int format) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_RGB);
}

std::string ErrorText(int code) {
    char text[64] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// The stream's time base, or milliseconds for frames without a stream.
AVRational StreamTimebase(const std::shared_ptr<FileHandle>& handle) {
    if (handle) {
        if (std::shared_ptr<Stream> stream = handle->GetStream()) {
            const Rational base = stream->GetTimebase();
            if (base.num > 0 && base.den > 0) return AVRational{base.num, base.den};
        }
    }
    return AVRational{1, 1000};
}

}  // namespace

FFmpegVideoFilter::FFmpegVideoFilter() : AVProcessor("FFmpegVideoFilter"), lastOutputPts(AV_NOPTS_VALUE) {}

FFmpegVideoFilter::~FFmpegVideoFilter() {
    // Stops the stage while this class's Process still exists, and before the graph that Process
    // works on is freed.
    Shutdown();
    FreeGraph();
}

void FFmpegVideoFilter::FreeGraph() {
    // Freeing the graph frees its filter contexts too, so source and sink would dangle if kept;
    // avfilter_graph_free sets graph itself to null.
    avfilter_graph_free(&graph);
    source = nullptr;
    sink = nullptr;
}

void FFmpegVideoFilter::Configure(int32_t newMaxWidth, int32_t newMaxHeight, bool all, bool interlaced,
                                  int32_t format, const std::string& text) {
    maxWidth = newMaxWidth;
    maxHeight = newMaxHeight;
    deinterlaceAll = all;
    deinterlaceInterlaced = interlaced;
    outputPixelFormat = format;
    extraFilters = text;
    // No picture has format or width -1, so the next one differs and calls Rebuild, which also
    // frees the old graph. The frame and pts kept from the former run are dropped so that they
    // can't carry or judge a picture of the new one.
    lastFormat = -1;
    lastWidth = -1;
    pendingFrame.reset();
    lastInputPts.reset();
}

int FFmpegVideoFilter::Process(std::shared_ptr<MediaFrame> frame, FrameList& list) {
    return ffmpegVideoTransform(std::move(frame), list);
}

int FFmpegVideoFilter::ffmpegVideoTransform(std::shared_ptr<MediaFrame> frame, FrameList& list) {
    if (!frame) {
        list.push_back(nullptr);
        return -3;
    }
    if (frame->IsEndMarker()) {
        list.push_back(std::move(frame));
        return -1;
    }
    auto* video = dynamic_cast<VideoFrame*>(frame.get());
    AVFrame* input =
        video && video->HasNativeFrame() ? static_cast<AVFrame*>(video->GetNativeFrame()) : nullptr;
    if (!input) return -5;
    // The colour space belongs to the test because the filter text can name a matrix taken from
    // it; otherwise a stream whose tag changes would go on with the old matrix.
    if (input->format != lastFormat || input->width != lastWidth || input->height != lastHeight ||
        input->colorspace != lastColorSpace) {
        lastFormat = input->format;
        lastWidth = input->width;
        lastHeight = input->height;
        lastColorSpace = input->colorspace;
        Rebuild(input);
    }
    if (!graph) {
        list.push_back(std::move(frame));
        return 0;
    }
    // A failed BuildGraph leaves a graph object without ends. That is told apart from having no
    // graph, so its pictures fail with -5 rather than slip through unfiltered.
    if (!source || !sink) return -5;

    const int64_t pts = frame->GetPts();
    // In reverse play segments are decoded forwards one after another, so a pts below the previous
    // one opens an earlier segment, as when 0 follows 80, 120, 160. The deinterlacer must not mix
    // fields across that jump, so the graph is drained first and this frame is set aside for a new
    // one.
    const bool backwards =
        reverse && (deinterlaceAll || deinterlaceInterlaced) && lastInputPts && pts < *lastInputPts;
    if (!backwards && !lastInputPts) lastInputPts = std::make_shared<int64_t>(pts);
    if (lastInputPts) *lastInputPts = pts;

    std::shared_ptr<MediaFrame> setAside;
    // A null picture tells the buffer source that the input has ended, which makes the filters
    // give out what they hold. With KEEP_REF the graph takes its own reference and input still
    // belongs to its frame.
    const int fed =
        av_buffersrc_add_frame_flags(source, backwards ? nullptr : input, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (fed < 0) {
        LOG_WARN("error while feeding the filtergraph : %s", ErrorText(fed).c_str());
        return -5;
    }
    if (backwards) setAside = frame;

    std::vector<AVFrame*> outputs;
    int last = 0;
    for (;;) {
        AVFrame* out = AllocFrame("FFmpegVideoFilter::ffmpegVideoTransform");
        last = av_buffersink_get_frame(sink, out);
        if (last < 0) {
            FreeFrame(&out);
            break;
        }
        if (out->pts == AV_NOPTS_VALUE) out->pts = lastOutputPts + frameDuration;
        lastOutputPts = out->pts;
        outputs.push_back(out);
    }
    int status = 0;
    if (outputs.empty()) status = last == AVERROR(EAGAIN) ? -1 : (last == AVERROR_EOF ? -3 : -5);

    if (status == -1) {
        // Keeps the first frame of a run without output; later ones are let go, their pictures
        // being referenced inside the graph.
        if (!pendingFrame) pendingFrame = frame;
        return -1;
    }
    if (status != 0 && !(status == -3 && backwards)) return status;
    // A drain without output would lose the held frame, so it goes on with its own unfiltered
    // picture.
    if (outputs.empty() && pendingFrame) {
        list.push_back(std::move(pendingFrame));
        pendingFrame.reset();
    }
    // The first output moves into an existing frame, the held one if there is one, else the
    // incoming one; further outputs get new frames. When going backwards the incoming frame is
    // ruled out, because its own picture is still to be fed.
    std::shared_ptr<MediaFrame> wrapper = backwards ? nullptr : frame;
    if (pendingFrame) {
        wrapper = std::move(pendingFrame);
        pendingFrame.reset();
    }
    const AVRational base = StreamTimebase(GetFileHandle());
    for (AVFrame* out : outputs) {
        std::shared_ptr<MediaFrame> delivered;
        if (auto* wrapped = dynamic_cast<VideoFrame*>(wrapper.get())) {
            // The wrapper keeps its other data; its picture becomes the output.
            auto* old = static_cast<AVFrame*>(wrapped->GetNativeFrame());
            if (old != out) FreeFrame(&old);
            wrapped->SetNativeFrame(out);
            wrapped->SetSize(out->width, out->height);
            wrapped->SetPts(out->pts);
            delivered = std::move(wrapper);
            wrapper.reset();
        } else {
            std::shared_ptr<FFmpegVideoFrame> made = MakeFFmpegVideoFrame(out);
            made->SetPts(out->pts);
            made->SetTimebase(Rational{base.num, base.den, ValueKey(-1.0)});
            delivered = std::move(made);
        }
        list.push_back(std::move(delivered));
    }
    if (backwards) {
        // A buffer source that was told of the end takes no more pictures, so a rebuild is forced.
        // With lastInputPts empty the second call cannot see a backward step, hence the recursion
        // goes one level deep.
        lastFormat = -1;
        pendingFrame.reset();
        lastInputPts.reset();
        return ffmpegVideoTransform(std::move(setAside), list);
    }
    return 0;
}

bool FFmpegVideoFilter::Rebuild(const AVFrame* frame) {
    std::shared_ptr<FileHandle> handle = GetFileHandle();
    std::shared_ptr<VideoStream> stream = handle ? handle->GetVideoStream() : nullptr;
    frameDuration = 0;
    if (stream) {
        const double rate = static_cast<double>(RationalToValueKey(stream->framerate));
        const AVRational base = StreamTimebase(handle);
        // One frame in time base units, rounded: 25 frames per second at 1/90000 give 3600, 60 at
        // 1/1000 give 16.67 and so 17. An unknown rate leaves 0.
        if (rate > 0.0) frameDuration = static_cast<int64_t>(1.0 / rate * base.den / base.num + 0.5);
    }
    lastOutputPts = frame->pts;
    FreeGraph();
    filterText.clear();
    graphOutputFormat = -1;

    int out = AV_PIX_FMT_RGBA;
    if (outputPixelFormat >= 0) {
        out = outputPixelFormat;
    } else if (IsKept(frame->format)) {
        out = frame->format;
    }
    std::string text;
    // Each part ends with a comma because a non-empty text gets a scale step after it. With forced
    // deinterlacing, a 1920x1080 picture that fits and keeps its format gives
    // "yadif=mode=0:parity=-1:deint=0,scale=1920:1080". deint=1 leaves pictures not flagged as
    // interlaced alone.
    if (deinterlaceAll) {
        text = "yadif=mode=0:parity=-1:deint=0,";
    } else if (deinterlaceInterlaced) {
        text = "yadif=mode=0:parity=-1:deint=1,";
    }
    if (!extraFilters.empty()) text += extraFilters + ",";
    int32_t width = frame->width;
    int32_t height = frame->height;
    const bool fitted = FitSizeIntoBox(maxWidth, maxHeight, width, height);
    if (fitted || !text.empty() || out != frame->format) {
        char scale[64];
        std::snprintf(scale, sizeof(scale), "scale=%d:%d", width, height);
        text += scale;
        // The matrix is named for RGB output only: an untagged YUV410P picture of 640x480 becomes
        // "scale=640:480:in_color_matrix=bt709".
        const char* matrix = IsRgbFormat(out) ? ScaleInputMatrix(frame) : nullptr;
        if (matrix) {
            text += ":in_color_matrix=";
            text += matrix;
        }
    }
    filterText = text;
    if (out != frame->format || !text.empty()) {
        graphOutputFormat = out;
        BuildGraph(text, frame->format, out, frame);
    }
    return true;
}

bool FFmpegVideoFilter::BuildGraph(const std::string& text, int inputFormat, int outputFormat,
                                   const AVFrame* frame) {
    const AVFilter* bufferFilter = avfilter_get_by_name("buffer");
    const AVFilter* sinkFilter = avfilter_get_by_name("buffersink");
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    graph = avfilter_graph_alloc();
    int result = 0;
    if (!bufferFilter || !sinkFilter || !outputs || !inputs || !graph) {
        result = AVERROR(ENOMEM);
    } else {
        const AVRational base = StreamTimebase(GetFileHandle());
        // The picture's own size and sample aspect: the graph is rebuilt whenever they change.
        AVRational aspect = frame->sample_aspect_ratio;
        if (aspect.num <= 0 || aspect.den <= 0) aspect = AVRational{1, 1};
        char arguments[512];
        std::snprintf(arguments, sizeof(arguments),
                      "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", frame->width,
                      frame->height, inputFormat, base.num, base.den, aspect.num, aspect.den);
        result = avfilter_graph_create_filter(&source, bufferFilter, "in", arguments, nullptr, graph);
        if (result < 0) LOG_WARN("Cannot create buffer source");
        if (result >= 0) {
            result = avfilter_graph_create_filter(&sink, sinkFilter, "out", nullptr, nullptr, graph);
            if (result < 0) LOG_WARN("Cannot create buffer sink");
        }
        if (result >= 0 && outputFormat != inputFormat) {
            const AVPixelFormat formats[] = {static_cast<AVPixelFormat>(outputFormat), AV_PIX_FMT_NONE};
            // Limits what the sink accepts, so that format negotiation has the picture converted.
            // It has to be set before avfilter_graph_config, which settles the formats.
            result = av_opt_set_int_list(sink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
            if (result < 0) LOG_WARN("Cannot set output pixel format");
        }
        if (result >= 0) {
            // The names are seen from outside the text: outputs is the open output of source,
            // which feeds the text's first input, and inputs is the open input of sink. Unlabelled
            // ends of the text connect to the default labels "in" and "out".
            outputs->name = av_strdup("in");
            outputs->filter_ctx = source;
            outputs->pad_idx = 0;
            outputs->next = nullptr;
            inputs->name = av_strdup("out");
            inputs->filter_ctx = sink;
            inputs->pad_idx = 0;
            inputs->next = nullptr;
            result = avfilter_graph_parse_ptr(graph, text.c_str(), &inputs, &outputs, nullptr);
            if (result >= 0) result = avfilter_graph_config(graph, nullptr);
        }
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (result < 0) {
        // A graph that could not be built is not fed: its frames end the stage with a failure.
        source = nullptr;
        sink = nullptr;
    }
    return result >= 0;
}
