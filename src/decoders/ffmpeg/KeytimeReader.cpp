/*
 * Collects the key-frame times of one video stream on a background thread and stores them on that
 * stream. StartTask sets the task's path and stream once the previous run has ended, so Run uses
 * them without a lock. Run picks one of two static readings, which both give times less the
 * stream's start packet, and returns the reader to its manager as its last step. Only the pause
 * flag changes during a run, under its own mutex.
 */
#include "src/decoders/ffmpeg/KeytimeReader.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "src/decoders/ffmpeg/AVFramePool.h"
#include "src/decoders/ffmpeg/FFmpegResource.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/decoders/ffmpeg/FormatContextOpener.h"
#include "src/decoders/ffmpeg/KeytimeReaderMgr.h"
#include "src/decoders/ffmpeg/MP4Demuxer.h"
#include "src/decoders/ffmpeg/NaluAnalysis.h"
#include "src/foundation/isobmff/IsoMediaFile.h"

namespace {

// Bounds the packet scan only: it stops at the key packet that brings the set to 101 times. The
// sample table is read whole.
constexpr size_t kKeytimeLimit = 100;

// "clip.MOV" gives "mov"; a path without a dot gives an empty string.
std::string LowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace

KeytimeReader::KeytimeReader(KeytimeReaderMgr* manager) : manager(manager) {}

KeytimeReader::~KeytimeReader() {
    // Called here and not left to the base destructor, by which time the members that Run uses are
    // gone.
    Quit(true);
}

void KeytimeReader::SetPaused(bool pause) {
    std::lock_guard<std::mutex> lock(pauseMutex);
    paused = pause;
    if (!pause) pauseCondition.notify_all();
}

void KeytimeReader::WaitWhilePaused() {
    std::unique_lock<std::mutex> lock(pauseMutex);
    // The wait is bounded, so a paused reader still reads a packet about every 100 ms and gets to
    // see a stop request even if nobody resumes it.
    pauseCondition.wait_for(lock, std::chrono::milliseconds(100), [&] { return !paused; });
}

void KeytimeReader::StartTask(const std::shared_ptr<Resource>& resource, int32_t streamIndex, int64_t packet) {
    auto media = std::dynamic_pointer_cast<FFmpegResource>(resource);
    auto video = media ? std::dynamic_pointer_cast<FFmpegVideoStream>(media->FindStream(streamIndex)) : nullptr;
    // Nothing to scan: not an FFmpeg resource, no such video stream, a static one, or one that
    // already has its times. The reader must still go back, or the manager would lose it for good.
    if (!video || video->isStatic || video->HasKeytimes()) {
        manager->ReturnReader(this);
        return;
    }
    // Run returns the reader before its thread has ended, so the manager can choose it again while
    // the old run is finishing. The members below may only be written after that.
    WaitUntilIdle();
    Join();
    path = resource->GetFullPath();
    stream = video;
    startPacket = packet;
    Start("KeytimeReader");
}

bool KeytimeReader::ReadSampleTable(const std::string& path, int32_t streamIndex, int64_t firstPacket,
                                    int64_t startPacket, KeytimeSet& times) {
    auto file = IsoMediaFile::Open(path, streamIndex >= 0 ? streamIndex : IsoMediaFile::kFirstVideoTrack);
    if (!file) return false;
    const IsoMediaFile::VideoTrack* track = file->GetVideoTrack();
    if (!track) return false;
    // The same shift the decoded frames get, so that key times and frame times agree.
    const int64_t shift = MP4Demuxer::PtsOffset(*track, firstPacket) - startPacket;
    for (const IsoMediaFile::Sample& sample : track->samples) {
        // With a first sample at composition time 1024 and both packet positions 0, the shift is
        // -1024: a sync sample decoded at 12288 with offset 1024 is stored as 12288.
        if (sample.sync) times.insert(sample.decodeTime + sample.compositionOffset + shift);
    }
    return true;
}

void KeytimeReader::ReadPackets(const std::string& path, int32_t streamIndex, int64_t startPacket, KeytimeSet& times,
                                KeytimeReader* throttle) {
    // The scan has a context of its own, so reading to the end moves no other reader's position.
    // If the file does not open, the set stays as it was.
    AVFormatContext* context = OpenFormatContext(path);
    if (!context) return;
    if (streamIndex < 0 || streamIndex >= static_cast<int32_t>(context->nb_streams)) {
        CloseFormatContext(&context);
        return;
    }
    const AVStream* avStream = context->streams[streamIndex];
    const bool h264 = avStream->codecpar->codec_id == AV_CODEC_ID_H264;
    const bool byteSeek = UsesByteSeek(context);
    AVPacket* packet = AllocPacket("FFmpegKeytimeReader::run");
    int64_t last = 0;
    while (packet && !(throttle && throttle->IsStopRequested())) {
        if (throttle) throttle->WaitWhilePaused();
        if (av_read_frame(context, packet) < 0) break;
        if (packet->stream_index == streamIndex && HasTimestamp(packet->pts)) {
            const int64_t pts = packet->pts - startPacket;
            last = pts;
            bool key = false;
            if (h264 && byteSeek) {
                key = AnalyzeNalus(packet).iSliceCount > 0;
            } else {
                key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            }
            if (key) times.insert(pts);
            av_packet_unref(packet);
            if (key && times.size() > kKeytimeLimit) break;
            continue;
        }
        av_packet_unref(packet);
    }
    // The last timestamp read closes the set: keys at 0 and 50 with a final packet at 74 give 0,
    // 50, 74. After a stop at the limit it is the last key itself and adds nothing. Without any
    // key the set stays empty.
    if (!times.empty()) times.insert(last);
    FreePacket(&packet);
    CloseFormatContext(&context);
}

void KeytimeReader::Run() {
    KeytimeSet times;
    const std::string extension = LowerExtension(path);
    // Unset packet positions count as 0, as they do for the demuxers.
    const int64_t start = stream && stream->startPacket ? *stream->startPacket : 0;
    const int64_t first = stream && stream->firstPacket ? *stream->firstPacket : 0;
    const int32_t index = stream ? stream->index : -1;
    // A table that could be read counts even if it lists no sync sample; only a failed reading
    // leads to the packet scan.
    const bool table =
        (extension == "mp4" || extension == "mov") && ReadSampleTable(path, index, first, start, times);
    if (!table) {
        times.clear();
        ReadPackets(path, index, start, times, this);
    }
    // A scan cut short by a stop request also hands over what it has found so far.
    if (stream) stream->SetKeytimes(times);
    // Dropped before the return, so that an idle reader does not keep the stream alive.
    stream.reset();
    manager->ReturnReader(this);
}
