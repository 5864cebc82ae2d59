/*
 * Decodes a picture from a media stream, turns it into a preview image no larger than the box, and
 * records the stream's start values along the way. init drives the steps: OpenCodec, a first
 * DecodeAt(0), three more decodes compared through Spread when the video is not static, then the
 * filter graph and the copy into the HostImage. The first decode has to precede the others,
 * because seeks count from the start packet it records. All decodes share one format context and
 * one codec context, so each leaves its read position to the next.
 */
#include "src/decoders/ffmpeg/ResourceStreamInitTool.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "src/decoders/ffmpeg/AVFramePool.h"
#include "src/decoders/ffmpeg/FFmpegAudioStream.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/decoders/ffmpeg/FileHandleAccess.h"
#include "src/decoders/ffmpeg/FitSizeIntoBox.h"
#include "src/decoders/ffmpeg/KeytimeReaderMgr.h"
#include "src/model/effectmodel/FileHandle.h"
#include "src/model/effectmodel/HostImage.h"
#include "src/model/effectmodel/PixelBudget.h"
#include "src/model/effectmodel/Resource.h"
#include "src/foundation/utils/Logging.h"

namespace {

constexpr int kAttachedPicture = 0x400;

// Hands a video stream that still lacks key times to the key-frame time reader, which fills them
// in the background.
void HandOverKeytimes(const std::shared_ptr<Resource>& resource, const std::shared_ptr<FileHandle>& handle) {
    if (!resource || !handle) return;
    auto stream = std::dynamic_pointer_cast<FFmpegVideoStream>(handle->GetStream());
    if (!stream || stream->HasKeytimes()) return;
    KeytimeReaderMgr::Instance().AddTask(resource, stream->index, handle->GetStartPacket());
}

std::string ErrorText(int code) {
    char text[256] = {};
    av_strerror(code, text, 255);
    return text;
}

}  // namespace

ResourceStreamInitTool::ResourceStreamInitTool(std::shared_ptr<Resource> resource,
                                               std::shared_ptr<FileHandle> fileHandle, PairF boxSize)
    : resource(std::move(resource)), fileHandle(std::move(fileHandle)), boxSize(boxSize) {
    // The constructor's arguments have been moved from by now, hence `this->`. Both pointers come
    // from the handle, and the destructor does not free them.
    formatContext = GetFormatContext(this->fileHandle);
    stream = GetFormatStream(this->fileHandle);
}

ResourceStreamInitTool::~ResourceStreamInitTool() {
    FreeFilter();
    avcodec_free_context(&codecContext);
}

bool ResourceStreamInitTool::IsPictureHandle() const {
    return fileHandle && (fileHandle->IsVideo() || fileHandle->IsStillImage());
}

bool ResourceStreamInitTool::OpenCodec() {
    if (!stream || !stream->codecpar) return false;
    codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        // Falls back to a decoder whose name equals the codec tag in lower case: the tag ABCD
        // looks up "abcd".
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
        av_fourcc_make_string(tag, stream->codecpar->codec_tag);
        std::string name(tag);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        codec = avcodec_find_decoder_by_name(name.c_str());
    }
    if (!codec) return false;
    codecContext = avcodec_alloc_context3(codec);
    if (!codecContext) return false;
    if (avcodec_parameters_to_context(codecContext, stream->codecpar) < 0) return false;
    // Set before any decoding, so that libavcodec refuses pictures with more pixels than the
    // budget.
    codecContext->max_pixels = PixelBudget::kMaxPixels;
    return avcodec_open2(codecContext, codec, nullptr) >= 0;
}

// Returns a decoded frame, which the caller frees, or null. `offset` is in stream time base units
// from the start packet. Offset 0 does not seek but reads on from the current position, so it
// stands for the stream's beginning on the first call. OpenCodec must have succeeded before.
AVFrame* ResourceStreamInitTool::DecodeAt(int64_t offset) {
    const std::shared_ptr<Stream> record = fileHandle->GetStream();
    if (!record) return nullptr;
    if (fileHandle->IsStillImage()) {
        // A still picture is not seeked, whatever the offset.
        stream->start_time = 0;
    } else if (offset != 0) {
        // Without a start packet (no frame decoded yet) the seek counts from 0.
        const int64_t base = record->startPacket ? *record->startPacket : 0;
        // With a start packet of 9000 and an offset of 45000 the target is 54000, and the backward
        // flag asks for a key frame at or before it. The flush then drops what the codec kept from
        // the old position and lets a codec that was drained at the end of the file take packets
        // again.
        av_seek_frame(formatContext, stream->index, base + offset, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codecContext);
    }
    AVPacket* packet = AllocPacket("ResourceStreamInit");
    AVFrame* frame = AllocFrame("ResourceStreamInit");
    if (!packet || !frame) {
        FreePacket(&packet);
        FreeFrame(&frame);
        return nullptr;
    }
    // For a resource with sound and video the stream's declared start time becomes the zero point.
    // It is stored before the loop, so it takes precedence over the first frame's time, which is
    // used further down when nothing is stored yet.
    if (offset == 0 && stream->start_time != AV_NOPTS_VALUE && !record->startPacket && resource &&
        resource->HasVideoAndAudio()) {
        record->startPacket = std::make_shared<int64_t>(stream->start_time);
    }
    bool decoded = false;
    int64_t packetDts = AV_NOPTS_VALUE;
    while (!decoded) {
        // Releasing the previous packet at the top of the loop covers the `continue` paths below
        // as well.
        av_packet_unref(packet);
        if (av_read_frame(formatContext, packet) < 0) {
            // At the end, whatever the decoder still holds is the last chance for a frame.
            avcodec_send_packet(codecContext, nullptr);
            decoded = avcodec_receive_frame(codecContext, frame) == 0;
            break;
        }
        if (packet->stream_index != stream->index) continue;
        // A time already recorded is kept. A packet without pts gives its dts, and without either
        // the record gets 0.
        if (offset == 0 && !record->firstPacket) {
            int64_t pts = packet->pts;
            if (pts == AV_NOPTS_VALUE) pts = packet->dts;
            if (pts == AV_NOPTS_VALUE) pts = 0;
            record->firstPacket = std::make_shared<int64_t>(pts);
        }
        packetDts = packet->dts;
        // A packet the decoder refuses is skipped, and the search goes on with the next one.
        if (avcodec_send_packet(codecContext, packet) < 0) continue;
        const int result = avcodec_receive_frame(codecContext, frame);
        // The decoder wants more packets before it can give a frame, which is normal for streams
        // with reordered frames.
        if (result == AVERROR(EAGAIN)) {
            av_frame_unref(frame);
            continue;
        }
        if (result < 0) break;
        decoded = true;
    }
    if (!decoded) {
        FreePacket(&packet);
        FreeFrame(&frame);
        return nullptr;
    }
    // A frame without a time of its own takes the dts of the stream's last packet read, or 0 if
    // that is missing too.
    if (frame->pts == AV_NOPTS_VALUE) frame->pts = packetDts == AV_NOPTS_VALUE ? 0 : packetDts;
    if (offset == 0) {
        if (!record->startPacket) record->startPacket = std::make_shared<int64_t>(frame->pts);
        // A declared start of 0 and a first frame at 3003 give 3003 here. When the start packet
        // was taken from this frame, the result is 0.
        if (!record->startFrame)
            record->startFrame = std::make_shared<int64_t>(frame->pts - *record->startPacket);
    }
    if (auto video = std::dynamic_pointer_cast<FFmpegVideoStream>(record)) {
        video->OnFirstPacket(packet);
        video->OnFirstFrame(frame);
    } else if (auto audio = std::dynamic_pointer_cast<FFmpegAudioStream>(record)) {
        audio->OnFirstPacket(packet);
        audio->OnFirstFrame(frame);
    }
    FreePacket(&packet);
    return frame;
}

// Scores how much a picture's colours vary, so that blank frames lose against ones with content.
// The picture is point-sampled down to 3x3, and the colour distances of the other eight pixels to
// the top left one are added up. A single-coloured picture scores 0, as does a missing frame or a
// failed conversion.
double ResourceStreamInitTool::Spread(const AVFrame* frame) {
    if (!frame || frame->width <= 0 || frame->height <= 0) return 0.0;
    SwsContext* scaler =
        sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), 3, 3,
                       AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    if (!scaler) {
        LOG_WARN("Impossible to create scale context for the conversion");
        return 0.0;
    }
    AVFrame* small = AllocFrame("ResourceStreamInitTool::init::temp frame");
    if (small) {
        small->width = 3;
        small->height = 3;
        small->format = AV_PIX_FMT_RGB24;
    }
    if (!small || av_frame_get_buffer(small, 1) < 0) {
        LOG_WARN("could not allocate video frame");
        FreeFrame(&small);
        sws_freeContext(scaler);
        return 0.0;
    }
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, small->data, small->linesize);
    sws_freeContext(scaler);
    double spread = 0.0;
    // Pixel 5 is row 1, column 2, so it starts at one line size plus 6 bytes.
    const auto pixel = [&](int i) { return small->data[0] + (i / 3) * small->linesize[0] + (i % 3) * 3; };
    const uint8_t* first = pixel(0);
    for (int i = 1; i < 9; ++i) {
        const uint8_t* other = pixel(i);
        const double m = (first[0] + other[0]) * 0.5;
        const double dr = first[0] - other[0];
        const double dg = first[1] - other[1];
        const double db = first[2] - other[2];
        // Weighted RGB distance in which the mean red level shifts weight between red and blue.
        // Black against white has m = 127.5 and gives about 765.
        spread +=
            std::sqrt((m / 256.0 + 2.0) * dr * dr + 4.0 * dg * dg + ((255.0 - m) / 256.0 + 2.0) * db * db);
    }
    FreeFrame(&small);
    return spread;
}

// The third wins when it beats both others, the first when it beats the second, and ties between
// the first two go to the second. Scores 5, 3, 5 choose index 0, and 0, 0, 0 choose index 1, the
// middle of the video.
int ResourceStreamInitTool::ChooseCandidate(double first, double second, double third) {
    if (third > std::max(first, second)) return 2;
    if (first > second) return 0;
    return 1;
}

// The source and sink contexts belong to the graph and are freed with it, so their pointers are
// cleared to keep them from dangling.
void ResourceStreamInitTool::FreeFilter() {
    avfilter_graph_free(&filterGraph);
    bufferSource = nullptr;
    bufferSink = nullptr;
}

// Builds the chain of source, optional mirroring, scaling and sink for this one picture. An
// earlier graph is freed first, and a failure leaves none behind.
bool ResourceStreamInitTool::BuildFilter(const AVFrame* picture) {
    if (!IsPictureHandle() || !picture) return false;
    FreeFilter();
    int32_t width = picture->width;
    int32_t height = picture->height;
    const auto boxWidth = static_cast<int32_t>(static_cast<double>(boxSize.x));
    const auto boxHeight = static_cast<int32_t>(static_cast<double>(boxSize.y));
    // Pictures are not enlarged: 320x240 in a box of 640x360 keeps its size.
    if (width > 0 && height > 0 && (width > boxWidth || height > boxHeight)) {
        FitSizeIntoBox(boxWidth, boxHeight, width, height);
    }
    // A mirrored picture's preview is mirrored here, like the still decoders' previews: the preview
    // carries only the turn.
    const auto video = std::dynamic_pointer_cast<FFmpegVideoStream>(fileHandle->GetStream());
    const bool mirror = video && video->mirror;
    char description[64];
    // A mirrored picture that stays at 320x240 gives "hflip,scale=320:240".
    std::snprintf(description, sizeof(description), "%sscale=%d:%d", mirror ? "hflip," : "", width, height);

    filterGraph = avfilter_graph_alloc();
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    bool ok = filterGraph && outputs && inputs;
    if (ok) {
        const AVCodecParameters* parameters = stream->codecpar;
        AVRational aspect = parameters->sample_aspect_ratio;
        // 0/1 is ffmpeg's form for an unknown aspect ratio; a zero denominator would not be a
        // valid ratio in the arguments.
        if (aspect.den == 0) aspect = AVRational{0, 1};
        char args[256];
        // Size and format come from the decoded picture, not from the stream's parameters, because
        // the source has to match the frame it is fed.
        std::snprintf(args, sizeof(args), "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
                      picture->width, picture->height, picture->format, stream->time_base.num,
                      stream->time_base.den, aspect.num, aspect.den);
        if (avfilter_graph_create_filter(&bufferSource, avfilter_get_by_name("buffer"), "in", args, nullptr,
                                         filterGraph) < 0) {
            LOG_WARN("Cannot create buffer source");
            ok = false;
        }
    }
    if (ok && avfilter_graph_create_filter(&bufferSink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                           nullptr, filterGraph) < 0) {
        LOG_WARN("Cannot create buffer sink");
        ok = false;
    }
    // Limiting the sink to RGBA makes the graph's configuration add the conversion. The option
    // belongs to the sink's private data, hence the search in children.
    if (ok && picture->format != AV_PIX_FMT_RGBA) {
        const AVPixelFormat formats[] = {AV_PIX_FMT_RGBA, AV_PIX_FMT_NONE};
        if (av_opt_set_int_list(bufferSink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN) <
            0) {
            LOG_WARN("Cannot set output pixel format");
            ok = false;
        }
    }
    if (ok) {
        // The names are seen from the description's side: the source's output feeds its "in", and
        // its "out" feeds the sink. They are duplicated because avfilter_inout_free releases them.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = bufferSource;
        outputs->pad_idx = 0;
        outputs->next = nullptr;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = bufferSink;
        inputs->pad_idx = 0;
        inputs->next = nullptr;
        // Parsing takes the two lists by address and updates them, so whatever it leaves is freed
        // afterwards on success and on failure alike.
        ok = avfilter_graph_parse_ptr(filterGraph, description, &inputs, &outputs, nullptr) >= 0 &&
             avfilter_graph_config(filterGraph, nullptr) >= 0;
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (!ok) FreeFilter();
    return ok;
}

// Null means that the stream or its decoder could not be opened. Past that point an image is
// returned even if no picture was obtained, and then it carries null pixels and zero sizes.
std::shared_ptr<HostImage> ResourceStreamInitTool::init() {
    if (!formatContext || !stream || !fileHandle) return nullptr;
    if (!OpenCodec()) return nullptr;
    std::shared_ptr<HostImage> image = HostImage::Create(nullptr, "");

    AVFrame* picture = nullptr;
    const auto record = fileHandle->GetVideoStream();
    if (stream->disposition & kAttachedPicture) {
        picture = DecodeAt(0);
    } else {
        // This decode is needed even when its picture is thrown away below, because it records the
        // start packet that the later seeks add to.
        picture = DecodeAt(0);
        const bool single = fileHandle->IsAudio() || (record && record->isStatic);
        if (!single) {
            FreeFrame(&picture);
            int64_t duration = stream->duration;
            // The container's duration is in microseconds and is converted to the stream's units:
            // 10 seconds, 10000000, become 900000 at a time base of 1/90000. Without either
            // duration all offsets are 0, and the candidates are read one after the other without
            // seeking.
            if (duration == AV_NOPTS_VALUE) {
                duration = formatContext->duration == AV_NOPTS_VALUE
                               ? 0
                               : av_rescale_q(formatContext->duration, AV_TIME_BASE_Q, stream->time_base);
            }
            // A duration of 900000 gives the offsets 225000, 450000 and 675000. A braced list is
            // evaluated from left to right, so the seeks run in that order.
            AVFrame* candidates[3] = {DecodeAt(duration / 4), DecodeAt(duration / 2),
                                      DecodeAt((duration / 4) * 3)};
            const int chosen =
                ChooseCandidate(Spread(candidates[0]), Spread(candidates[1]), Spread(candidates[2]));
            if (candidates[chosen]) {
                // The chosen frame gets a second reference, since the loop below frees all three
                // candidates.
                picture = AllocFrame("ResourceStreamInitTool::init clone");
                if (picture) RefFrame(picture, candidates[chosen]);
            }
            for (AVFrame*& candidate : candidates) FreeFrame(&candidate);
        }
    }

    if (IsPictureHandle() && picture) {
        // If no graph can be built, the picture stays as decoded, and the format check further
        // down decides whether it can be used.
        if (BuildFilter(picture)) {
            // The flag leaves `picture` with its own reference, so its times can still be read and
            // it is freed here separately.
            const int fed = av_buffersrc_add_frame_flags(bufferSource, picture, AV_BUFFERSRC_FLAG_KEEP_REF);
            if (fed < 0) {
                LOG_WARN("error while feeding the filtergraph : %s", ErrorText(fed).c_str());
                FreeFrame(&picture);
            } else {
                AVFrame* filtered = AllocFrame("ResourceStreamInitTool::Filter");
                if (filtered) {
                    filtered->pts = picture->pts;
                    filtered->best_effort_timestamp = picture->best_effort_timestamp;
                }
                FreeFrame(&picture);
                if (filtered && av_buffersink_get_frame(bufferSink, filtered) >= 0) {
                    picture = filtered;
                } else {
                    FreeFrame(&filtered);
                }
            }
        }
    }

    // Readers take the pixels as RGBA rows: a picture the filter could not convert is not handed on,
    // since its rows would be shorter than a reader walks.
    if (IsPictureHandle() && picture && picture->format == AV_PIX_FMT_RGBA && picture->data[0] &&
        picture->linesize[0] >= picture->width * 4 && picture->height > 0) {
        // The copy includes the row padding: 240 rows with a line size of 1280 take 307200 bytes.
        // Both factors are widened first, so the product is not computed in int.
        const size_t bytes = static_cast<size_t>(picture->height) * static_cast<size_t>(picture->linesize[0]);
        auto* buffer = static_cast<uint8_t*>(std::calloc(bytes, 1));
        if (buffer) {
            std::memcpy(buffer, picture->data[0], bytes);
            // The buffer is passed to the image and not freed here. The line size goes along
            // because rows can be longer than four bytes per pixel, and the rotation is passed on,
            // not applied to the pixels.
            image->SetPixelsReady(buffer, picture->width, picture->height, picture->linesize[0],
                                  record ? record->rotate : 0);
        } else {
            image->SetPixelsReady(nullptr, 0, 0, 0, 0);
        }
    } else {
        // The image is given a result on this path too, so a picture that could not be produced is
        // still reported, as empty.
        image->SetPixelsReady(nullptr, 0, 0, 0, 0);
    }
    FreeFrame(&picture);
    // Comes after the decoding above, which reads from the handle's format context and fills in
    // the stream's start packet.
    HandOverKeytimes(resource, fileHandle);
    return image;
}
