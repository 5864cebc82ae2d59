/*
 * Produces the packets of an MP4 video track straight from its sample table. setFileInfo must
 * succeed first: it works out the shift from composition times to packet times and the number of
 * leading samples. seek then only moves the sample index, and demux reads the sample at that index
 * and steps on by one. Samples are taken in table order, so packets come in decoding order while
 * their pts may jump back and forth.
 */
#include "src/decoders/ffmpeg/MP4Demuxer.h"

#include <cstring>
#include <limits>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include "src/decoders/ffmpeg/FileHandleAccess.h"
#include "src/model/effectmodel/FileHandle.h"
#include "src/model/effectmodel/Stream.h"
#include "src/foundation/utils/Logging.h"

namespace {

// In ticks of the track's timescale, before the shift to packet times.
int64_t CompositionTime(const IsoMediaFile::Sample& sample) {
    return sample.decodeTime + sample.compositionOffset;
}

// The sample index at a time in milliseconds; 0 before the first sample.
int64_t SampleAtMilliseconds(const IsoMediaFile& file, const IsoMediaFile::VideoTrack& track, double ms) {
    // At a timescale of 12800, 40 ms is tick 512; a fraction of a tick is cut off.
    const auto time = static_cast<int64_t>(ms * track.timescale / 1000.0);
    const int64_t index = file.SampleAtTime(time);
    return index < 0 ? 0 : index;
}

}  // namespace

// What must be added to a composition time so that the first sample falls on the first packet:
// with that sample at 1024 and the first packet at 0 it is -1024. KeytimeReader uses the same
// rule, so a change here moves key times as well.
int64_t MP4Demuxer::PtsOffset(const IsoMediaFile::VideoTrack& track, int64_t firstPacket) {
    return track.samples.empty() ? 0 : firstPacket - CompositionTime(track.samples[0]);
}

MP4Demuxer::~MP4Demuxer() {
    Shutdown();
}

bool MP4Demuxer::setFileInfo(const std::shared_ptr<FFmpegDecoderSettings>& newSettings,
                             const std::shared_ptr<Resource>& newResource, const std::shared_ptr<FileHandle>& handle) {
    const bool result = AVDemuxer::setFileInfo(newSettings, newResource, handle);
    if (!result) return false;
    // A still image is turned down here even though the base class accepted it; seek, in contrast,
    // reports success for one.
    if (!handle || handle->IsStillImage()) return false;
    IsoMediaFile* file = GetMp4File(handle);
    const IsoMediaFile::VideoTrack* track = GetMp4Track(handle);
    if (!file || !track) return false;
    sampleIndex = 0;
    if (track->samples.empty()) return false;
    const int64_t first = handle->GetFirstPacket();
    const int64_t start = handle->GetStartPacket();
    ptsOffset = PtsOffset(*track, first);
    // Samples shown before the start time are counted back from the sample at 0 ms, reading
    // each sample k in turn, so that seeks land on the sample the time names.
    leadingSamples = 0;
    // With shifted times 0, 40, 80 for samples 0 to 2, a start of 0 and sample 2 found at 0 ms,
    // the walk passes samples 1 and 0 and counts 2. If no sample matches the start, it ends at
    // sample 0 with the count at the original index.
    int64_t k = SampleAtMilliseconds(*file, *track, 0.0);
    if (k < static_cast<int64_t>(track->samples.size()) && CompositionTime(track->samples[k]) + ptsOffset != start) {
        while (k != 0) {
            if (k < 0 || k >= static_cast<int64_t>(track->samples.size())) break;
            ++leadingSamples;
            --k;
            if (CompositionTime(track->samples[k]) + ptsOffset == start) break;
        }
    }
    return result;
}

bool MP4Demuxer::seek(const TimeKey& time) {
    const double t = time.value < 0 ? 0.0 : time.value;
    if (fileHandle && fileHandle->IsStillImage()) return true;
    IsoMediaFile* file = GetMp4File(fileHandle);
    const IsoMediaFile::VideoTrack* track = GetMp4Track(fileHandle);
    if (!file || !track) return false;
    // With 2 leading samples, a time that names sample 27 leads to sample 25; near the beginning
    // the result is held at 0.
    int64_t index = SampleAtMilliseconds(*file, *track, t) - leadingSamples;
    if (index < 0) index = 0;
    // Decoding can only begin at a sync sample, so the position goes back to the nearest one. If
    // there is none before, the index stays as computed.
    const int64_t sync = file->SyncSampleAtOrBefore(static_cast<size_t>(index));
    if (sync >= 0) index = sync;
    if (index >= static_cast<int64_t>(track->samples.size())) return false;
    sampleIndex = static_cast<uint32_t>(index);
    return true;
}

// Gives 0 for a packet, -3 past the last sample, -1 for a sample that is skipped and -5 for other
// failures. The index moves on only with 0 and -1, so a call after -5 tries the same sample again.
int MP4Demuxer::demux(AVPacket* packet) {
    IsoMediaFile* file = GetMp4File(fileHandle);
    const IsoMediaFile::VideoTrack* track = GetMp4Track(fileHandle);
    if (!file || !track) {
        LOG_WARN("\"demux\" is not allowed while \"setFileInfo\" is not called right!");
        return -5;
    }
    if (!packet) return -5;
    const uint32_t index = sampleIndex;
    if (index >= track->samples.size()) return -3;
    const IsoMediaFile::Sample& sample = track->samples[index];
    // An AVPacket states its size as an int, so a larger sample cannot be passed on.
    if (sample.size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        sampleIndex = index + 1;
        return -1;
    }
    std::vector<uint8_t> bytes;
    if (!file->ReadSample(index, bytes)) return -5;
    // Comes after the read, so a failed read leaves the caller's packet untouched. It also resets
    // the flags, to which the key flag is added below.
    av_packet_unref(packet);
    auto stream = fileHandle->GetStream();
    Rational base;
    packet->pts = CompositionTime(sample) + ptsOffset - fileHandle->GetStartPacket();
    packet->dts = sample.decodeTime;
    if (stream && track->timescale > 0) {
        // The duration goes through milliseconds to leave the track's timescale: 512 ticks at
        // 12800 are 40 ms.
        packet->duration = stream->TimeToPts(TimeKey(sample.duration * 1000.0 / track->timescale), base);
        const Rational own = stream->GetTimebase();
        packet->time_base = AVRational{own.num, own.den};
    }
    packet->pos = static_cast<int64_t>(sample.offset);
    packet->stream_index = fileHandle->GetStreamIndex();
    if (sample.sync) packet->flags |= AV_PKT_FLAG_KEY;
    const int size = static_cast<int>(bytes.size());
    // av_packet_from_data needs a buffer from av_malloc with zeroed padding after the data, since
    // FFmpeg's bit readers may read past the end.
    auto* buffer = static_cast<uint8_t*>(av_malloc(size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!buffer) {
        LOG_WARN("av_packet_from_data failed");
        av_packet_unref(packet);
        return -5;
    }
    if (size > 0) std::memcpy(buffer, bytes.data(), size);
    std::memset(buffer + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    // On success the packet owns the buffer, so it is freed here only on failure. The call sets
    // just the data, leaving the times and flags above in place.
    if (av_packet_from_data(packet, buffer, size) < 0) {
        av_free(buffer);
        LOG_WARN("av_packet_from_data failed");
        av_packet_unref(packet);
        return -5;
    }
    sampleIndex = index + 1;
    return 0;
}
