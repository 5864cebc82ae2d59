// Decodes whole files through MediaDecoder (software, one range over the whole file, frames into a
// consumer's queue) and through a plain libavcodec loop with the same thread count, and prints
// both times and their ratio per file.
//   bench_media_decode [--repeat N] [FILE...]
// Without files: a 2 s 1080p H.264 clip (ffmpeg) and an AVIF still (heif-enc -A), made in a
// temporary folder.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "src/decoders/ffmpeg/FFmpegDecoderSettings.h"
#include "src/decoders/ffmpeg/FFmpegResource.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/decoders/ffmpeg/MediaDecoder.h"
#include "src/model/effectmodel/FileHandle.h"
#include "src/model/effectmodel/MediaFrame.h"
#include "src/model/effectmodel/SourceFrameQueue.h"

namespace {

// Each file goes through two functions that share one contract: they return the number of frames
// decoded, or -1 if decoding could not start, and put the elapsed milliseconds in an out
// parameter. main alternates them on the same file, keeps the shortest time of each, and compares
// the two. Both take their thread count from this constant, so the ratio compares like with like;
// a change here moves both sides together.
constexpr int kThreads = 6;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Frames through MediaDecoder, or -1 when the file does not open.
int ThroughMediaDecoder(const std::string& path, double& ms) {
    auto resource = std::make_shared<FFmpegResource>();
    // Load has to succeed before a stream is asked for, and the short circuit keeps that order. On
    // this return ms is left as the caller set it.
    if (!resource->Load(path) || !resource->GetBestVideoStream()) return -1;
    std::shared_ptr<FileHandle> handle = resource->CreateFileHandle(resource->GetBestVideoStream()->index);
    auto settings = std::make_shared<FFmpegDecoderSettings>();
    settings->hwDec = 4;
    settings->graphicsMMP = false;
    settings->threads = kThreads;
    auto sink = std::make_shared<SourceFrameQueue>(4);
    MediaDecoder decoder(nullptr);
    DecodeFlags flags;
    flags.interrupt = true;
    // The range ends well past the reported duration, so frames near the end stay inside it even
    // if that duration is a little short: a duration of 2 gives an end of 1002.
    const double end = static_cast<double>(resource->GetDuration()) + 1000.0;
    int owner = 0;
    // The clock starts once the file is loaded and the handle and settings exist, so the time
    // covers decoding and the passage through the queue.
    const Clock::time_point start = Clock::now();
    decoder.Decode(&owner, resource, handle, settings, sink, {{TimeKey(0.0), TimeKey(end)}}, flags);
    int frames = 0;
    // Ends on a null frame or on the end marker, which is not counted as a frame.
    while (std::shared_ptr<MediaFrame> frame = sink->Pop(nullptr)) {
        if (frame->IsEndMarker()) break;
        ++frames;
    }
    ms = Ms(Clock::now() - start);
    return frames;
}

// Frames of the best video stream through libavcodec alone, or -1.
int ThroughLibavcodec(const std::string& path, double& ms) {
    const Clock::time_point start = Clock::now();
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return -1;
    int frames = -1;
    const AVCodec* codec = nullptr;
    const int index = avformat_find_stream_info(format, nullptr) >= 0
                          ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)
                          : -1;
    // A negative index leaves context null, which skips decoding and falls through to the shared
    // clean-up with frames still -1.
    AVCodecContext* context = index >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    if (context && avcodec_parameters_to_context(context, format->streams[index]->codecpar) >= 0) {
        // Threading has to be set before avcodec_open2, which creates the workers.
        context->thread_count = kThreads;
        context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        if (avcodec_open2(context, codec, nullptr) >= 0) {
            frames = 0;
            AVPacket* packet = av_packet_alloc();
            AVFrame* frame = av_frame_alloc();
            // Takes out every frame that is ready. Running it after each packet sent keeps the
            // decoder's output empty, so the next send is not refused for want of room.
            const auto drain = [&] {
                while (avcodec_receive_frame(context, frame) >= 0) {
                    ++frames;
                    av_frame_unref(frame);
                }
            };
            while (av_read_frame(format, packet) >= 0) {
                if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0) drain();
                av_packet_unref(packet);
            }
            // A null packet tells the decoder that the input is over. Frame threading and
            // reordering hold frames back, so without this and the last drain the final ones would
            // be missing from the count.
            avcodec_send_packet(context, nullptr);
            drain();
            av_frame_free(&frame);
            av_packet_free(&packet);
        }
    }
    // Both calls accept a null pointer, so every path after a successful open can end here.
    avcodec_free_context(&context);
    avformat_close_input(&format);
    ms = Ms(Clock::now() - start);
    return frames;
}

// Makes the clip, 2 s at 25 frames a second and so 50 frames, and a still encoded from an
// intermediate PNG. A failed command is only reported: both paths are returned regardless.
std::vector<std::string> DefaultFiles(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::string clip = (folder / "clip1080p.mp4").string();
    const std::string still = (folder / "still.avif").string();
    const std::string png = (folder / "still.png").string();
    std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=2 "
                          "-c:v libx264 -pix_fmt yuv420p '" + clip + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not make %s\n", clip.c_str());
    command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1920x1080 -frames:v 1 '" + png + "'";
    if (std::system(command.c_str()) != 0 ||
        std::system(("heif-enc -A -q 80 -o '" + still + "' '" + png + "' > /dev/null").c_str()) != 0) {
        std::fprintf(stderr, "could not make %s\n", still.c_str());
    }
    return {clip, still};
}

}  // namespace

int main(int argc, char** argv) {
    av_log_set_level(AV_LOG_ERROR);
    int repeat = 3;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc) {
            // Text that is not a number reads as 0 and is raised to 1, so each file is run at
            // least once.
            repeat = std::max(1, std::atoi(argv[++i]));
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) files = DefaultFiles(std::filesystem::temp_directory_path() / "bench_media_decode");
    for (const std::string& file : files) {
        double best = 0.0;
        double plain = 0.0;
        int frames = 0;
        int plainFrames = 0;
        for (int run = 0; run < repeat; ++run) {
            double ms = 0.0;
            frames = ThroughMediaDecoder(file, ms);
            // The first run seeds the minimum, since the initial 0.0 would beat any real time.
            if (run == 0 || ms < best) best = ms;
            plainFrames = ThroughLibavcodec(file, ms);
            if (run == 0 || ms < plain) plain = ms;
        }
        if (frames < 0) {
            std::printf("%s: the media decoder cannot open it\n", file.c_str());
            continue;
        }
        // The times are the best of all runs, the frame counts those of the last. A ratio of 2.00
        // means MediaDecoder took twice as long as the plain loop; 0.00 stands in when there is no
        // plain time to divide by.
        std::printf("%s frames=%d media_decoder=%.1fms libavcodec=%.1fms (frames=%d, %d threads) ratio=%.2f\n",
                    std::filesystem::path(file).filename().c_str(), frames, best, plain, plainFrames, kThreads,
                    plain > 0.0 ? best / plain : 0.0);
    }
    return 0;
}
