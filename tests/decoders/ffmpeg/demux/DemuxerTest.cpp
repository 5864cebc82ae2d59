/*
 * Runs the demuxers on real media files and checks which packets come out, in which order and with
 * which pts. The open helpers load a resource and open a file handle; setFileInfo hands both to a
 * demuxer, SeekAndStart lets its reading thread fill a bounded queue, and Drain empties that queue
 * through Pop until the null end mark. Where exact return codes matter, a test calls seek and
 * demux itself and no queue is involved. Background key-time scans share the process and its
 * packet counter, so tests that depend on either turn them off first. The NAL unit tests need no
 * file: they parse small hand-made byte arrays.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "../MediaTestSupport.h"
#include "src/decoders/ffmpeg/AVFramePool.h"
#include "src/decoders/ffmpeg/FFmpegAudioStream.h"
#include "src/decoders/ffmpeg/FFmpegDemuxer.h"
#include "src/decoders/ffmpeg/FFmpegFileHandle.h"
#include "src/decoders/ffmpeg/FFmpegResource.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/decoders/ffmpeg/FileHandleAccess.h"
#include "src/decoders/ffmpeg/FormatContextOpener.h"
#include "src/decoders/ffmpeg/KeytimeReaderMgr.h"
#include "src/decoders/ffmpeg/MP4Demuxer.h"
#include "src/decoders/ffmpeg/MP4FileHandle.h"
#include "src/decoders/ffmpeg/NaluAnalysis.h"

namespace {

using namespace std::chrono_literals;

// The parts of a packet that the tests compare, copied out so that the packet can be freed at once
// and the results outlive the demuxer.
struct PacketInfo {
    int64_t pts = 0;
    int size = 0;
    bool key = false;
    std::vector<uint8_t> head;  // the first bytes of the payload
};

// Keeps the resource alive beside its handle for the whole test. The handle stays null when the
// file has no stream of the wanted kind.
struct Opened {
    std::shared_ptr<FFmpegResource> resource;
    std::shared_ptr<FileHandle> handle;
};

// Uses EXPECT, not ASSERT, because a function with a return value cannot contain ASSERT; the early
// return avoids using a null stream. With forceFFmpeg the handle is built and attached by hand,
// which bypasses the resource's own choice: for clip2s.mp4 that choice is an MP4FileHandle.
Opened OpenVideo(const std::string& name, bool forceFFmpeg = false) {
    Opened opened;
    opened.resource = std::make_shared<FFmpegResource>();
    EXPECT_TRUE(opened.resource->Load(MediaFixture(name))) << name;
    auto video = opened.resource->GetBestVideoStream();
    EXPECT_NE(video, nullptr) << name;
    if (!video) return opened;
    if (forceFFmpeg) {
        auto handle = std::make_shared<FFmpegFileHandle>();
        handle->Attach(MediaFixture(name), video);
        opened.handle = handle;
    } else {
        opened.handle = opened.resource->CreateFileHandle(video->index);
    }
    // The handle is opened here, before a test passes it to setFileInfo.
    EXPECT_TRUE(opened.handle->Open()) << name;
    return opened;
}

// Same steps as OpenVideo for the best audio stream, with the kind of handle left to the resource.
Opened OpenAudio(const std::string& name) {
    Opened opened;
    opened.resource = std::make_shared<FFmpegResource>();
    EXPECT_TRUE(opened.resource->Load(MediaFixture(name))) << name;
    auto audio = opened.resource->GetBestAudioStream();
    EXPECT_NE(audio, nullptr) << name;
    if (!audio) return opened;
    opened.handle = opened.resource->CreateFileHandle(audio->index);
    EXPECT_TRUE(opened.handle->Open());
    return opened;
}

// The test's stand-in for the decoder thread: pops up to `limit` packets until the end mark, with a
// time-out after which the queue is stopped (which releases Pop) and the run is reported lost.
struct Drained {
    // Packets are in the order Pop gave them. sawEnd is set by a null from Pop, so it stays false
    // when the loop ended at its limit. Stopping the queue after a time-out also gives a null, but
    // by then the failure is recorded.
    std::vector<PacketInfo> packets;
    bool sawEnd = false;
};

// Pop can block, so it runs on a second thread while this one watches the clock. Capturing the
// demuxer by reference is sound because future.get() waits for that thread before the function
// returns.
Drained Drain(AVDemuxer& demuxer, size_t limit = 100000, std::chrono::seconds timeout = 20s) {
    auto future = std::async(std::launch::async, [&demuxer, limit] {
        Drained result;
        while (result.packets.size() < limit) {
            AVPacket* packet = demuxer.Pop();
            if (!packet) {
                result.sawEnd = true;
                break;
            }
            PacketInfo info{packet->pts, packet->size, (packet->flags & AV_PKT_FLAG_KEY) != 0, {}};
            // At most eight bytes are kept, and fewer for a smaller packet. StartsWithDelimiter
            // needs five: a four-byte start code and the NAL header byte.
            info.head.assign(packet->data, packet->data + std::min(packet->size, 8));
            result.packets.push_back(info);
            FreePacket(&packet);
        }
        return result;
    });
    if (future.wait_for(timeout) != std::future_status::ready) {
        ADD_FAILURE() << "the demuxer did not end its run in time";
        // Must come before future.get(), which would otherwise wait on a thread still blocked in
        // Pop.
        demuxer.Stop();
    }
    return future.get();
}

// Polls state that another thread changes. The condition is tested before the clock, so one that
// already holds returns true without sleeping.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds timeout = 10s) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Turns the background key-time scans off and waits until the ones that earlier tests of this
// program started have ended, so they neither hold packets nor give streams key times meanwhile.
bool StopKeytimeScans() {
    // The order matters: new tasks are refused first, then the queue is watched until it is empty
    // and every reader is idle. The other way round, a task could slip in after the wait. The
    // manager is one instance for the process and nothing here turns it on again, so the setting
    // also holds for later tests.
    auto& scans = KeytimeReaderMgr::Instance();
    scans.SetAcceptingTasks(false);
    return WaitFor([&] { return scans.QueuedTasks() == 0 && scans.IdleReaders() == KeytimeReaderMgr::kReaderCount; });
}

// Accepts a four-byte or three-byte start code, then takes the NAL type from the low five bits of
// the next byte. Type 9 is the H.264 access unit delimiter: 0x09 & 0x1F = 9 matches, while an SPS
// byte 0x67 gives 7. Too few bytes give false.
bool StartsWithDelimiter(const std::vector<uint8_t>& head) {
    if (head.size() >= 5 && head[0] == 0 && head[1] == 0 && head[2] == 0 && head[3] == 1)
        return (head[4] & 0x1F) == 9;
    if (head.size() >= 4 && head[0] == 0 && head[1] == 0 && head[2] == 1) return (head[3] & 0x1F) == 9;
    return false;
}

}  // namespace

// Reads one file by two routes, the MP4 sample table and libavformat, and expects equal packets at
// each position. Each route has its own resource and handle, so neither moves the other's read
// position.
TEST(DemuxerTest, Mp4SamplesMatchFFmpegPackets) {
    Opened viaMp4 = OpenVideo("clip2s.mp4");
    // Without this check both runs could go through FFmpeg and the comparison would prove nothing.
    ASSERT_NE(std::dynamic_pointer_cast<MP4FileHandle>(viaMp4.handle), nullptr);
    Opened viaFFmpeg = OpenVideo("clip2s.mp4", true);

    MP4Demuxer mp4;
    ASSERT_TRUE(mp4.setFileInfo(nullptr, viaMp4.resource, viaMp4.handle));
    ASSERT_TRUE(mp4.SeekAndStart(TimeKey(0.0)));
    const Drained fromMp4 = Drain(mp4);

    FFmpegDemuxer ffmpeg;
    ASSERT_TRUE(ffmpeg.setFileInfo(nullptr, viaFFmpeg.resource, viaFFmpeg.handle));
    ASSERT_TRUE(ffmpeg.SeekAndStart(TimeKey(0.0)));
    const Drained fromFFmpeg = Drain(ffmpeg);

    EXPECT_TRUE(fromMp4.sawEnd);
    EXPECT_TRUE(fromFFmpeg.sawEnd);
    // These sizes are asserted because the loop below indexes both vectors up to 49.
    ASSERT_EQ(fromMp4.packets.size(), 50u);
    ASSERT_EQ(fromFFmpeg.packets.size(), 50u);
    int keys = 0;
    for (size_t i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fromMp4.packets[i].size, fromFFmpeg.packets[i].size);
        EXPECT_EQ(fromMp4.packets[i].key, fromFFmpeg.packets[i].key);
        EXPECT_EQ(fromMp4.packets[i].pts, fromFFmpeg.packets[i].pts);
        EXPECT_EQ(fromMp4.packets[i].head, fromFFmpeg.packets[i].head);
        keys += fromMp4.packets[i].key ? 1 : 0;
    }
    EXPECT_EQ(keys, 2);
    EXPECT_EQ(fromMp4.packets[0].pts, 0);
}

// Calls seek and demux directly on the test's thread, so the return codes are seen as they are: 0
// for a packet, -3 at the end of the table, -5 for a null packet.
TEST(DemuxerTest, Mp4EndOfTableAndSeekToSyncSample) {
    Opened opened = OpenVideo("clip2s.mp4");
    MP4Demuxer demuxer;
    ASSERT_TRUE(demuxer.setFileInfo(nullptr, opened.resource, opened.handle));
    const Rational base = opened.handle->GetStream()->GetTimebase();
    ASSERT_GT(base.num, 0);
    // Ticks per second, the inverse of the time base: 1/12800 would give 12800. The check above
    // rules out a division by zero.
    const int64_t oneSecond = static_cast<int64_t>(base.den) / base.num;

    AVPacket* packet = AllocPacket("test");
    // 1500 ms lies in the second group of pictures: the seek lands on its key frame at 1 s.
    ASSERT_TRUE(demuxer.seek(TimeKey(1500.0)));
    ASSERT_EQ(demuxer.demux(packet), 0);
    EXPECT_EQ(packet->pts, oneSecond);
    EXPECT_TRUE(packet->flags & AV_PKT_FLAG_KEY);
    int count = 1;
    int result = 0;
    while ((result = demuxer.demux(packet)) == 0) ++count;
    EXPECT_EQ(result, -3);
    // The count began at 1 for the key packet already read. Of 50 frames, the 25 before the one at
    // 1 s are skipped.
    EXPECT_EQ(count, 25);
    EXPECT_EQ(demuxer.demux(nullptr), -5);
    // A negative time starts at the beginning.
    ASSERT_TRUE(demuxer.seek(TimeKey(-40.0)));
    ASSERT_EQ(demuxer.demux(packet), 0);
    EXPECT_EQ(packet->pts, 0);
    FreePacket(&packet);
}

// The first run reads the file and keeps a copy of its only packet. Later runs must deliver an
// equal packet and a fresh end mark each time, so delivering must not use up the copy.
TEST(DemuxerTest, StillImageRedeliversItsSavedPacket) {
    Opened opened = OpenVideo("one.png");
    ASSERT_TRUE(opened.handle->IsStillImage());
    FFmpegDemuxer demuxer;
    ASSERT_TRUE(demuxer.setFileInfo(nullptr, opened.resource, opened.handle));
    ASSERT_TRUE(demuxer.SeekAndStart(TimeKey(0.0)));
    const Drained first = Drain(demuxer);
    ASSERT_EQ(first.packets.size(), 1u);
    EXPECT_TRUE(first.sawEnd);
    EXPECT_EQ(first.packets[0].pts, 0);
    EXPECT_TRUE(first.packets[0].key);
    EXPECT_TRUE(demuxer.HasSavedPacket());

    // With the file closed nothing can be read: the packet comes from the saved copy.
    opened.handle->Close();
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(demuxer.SeekAndStart(TimeKey(0.0)));
        const Drained again = Drain(demuxer);
        ASSERT_EQ(again.packets.size(), 1u);
        EXPECT_TRUE(again.sawEnd);
        EXPECT_EQ(again.packets[0].size, first.packets[0].size);
        EXPECT_EQ(again.packets[0].head, first.packets[0].head);
    }

    // With neither a saved packet nor an open file, a run still starts, and it ends with just the
    // end mark.
    demuxer.DropSavedPacket();
    EXPECT_FALSE(demuxer.HasSavedPacket());
    ASSERT_TRUE(demuxer.SeekAndStart(TimeKey(0.0)));
    const Drained dropped = Drain(demuxer);
    EXPECT_TRUE(dropped.packets.empty());
    EXPECT_TRUE(dropped.sawEnd);
}

TEST(DemuxerTest, StillImageForgetsItsPacketOnResetAndOtherHandles) {
    Opened opened = OpenVideo("one.png");
    Opened other = OpenVideo("one.jpg");
    FFmpegDemuxer demuxer;
    // One complete run on a file: set, start, drain, stop. An ASSERT that fails in here leaves
    // only the lambda, not the test.
    auto runOnce = [&](const Opened& file) {
        ASSERT_TRUE(demuxer.setFileInfo(nullptr, file.resource, file.handle));
        ASSERT_TRUE(demuxer.SeekAndStart(TimeKey(0.0)));
        Drain(demuxer);
        demuxer.Stop();
    };
    runOnce(opened);
    EXPECT_TRUE(demuxer.HasSavedPacket());
    ASSERT_TRUE(demuxer.setFileInfo(nullptr, opened.resource, opened.handle));
    EXPECT_TRUE(demuxer.HasSavedPacket());  // the same handle keeps it
    // A saved packet belongs to one handle. If it survived the change of handle, the JPEG's run
    // could deliver the PNG's data.
    ASSERT_TRUE(demuxer.setFileInfo(nullptr, other.resource, other.handle));
    EXPECT_FALSE(demuxer.HasSavedPacket());
    runOnce(other);
    EXPECT_TRUE(demuxer.HasSavedPacket());
    demuxer.Reset();
    EXPECT_FALSE(demuxer.HasSavedPacket());
}

TEST(DemuxerTest, TransportStreamStartsOnAnISliceAfterSeek) {
    Opened opened = OpenVideo("clip2s.ts");
    // Makes sure the fixture takes the byte-seek path. A byte position can fall anywhere in a
    // group of pictures, so the demuxer has to find a decodable start by itself.
    ASSERT_TRUE(UsesByteSeek(GetFormatContext(opened.handle)));
    FFmpegDemuxer demuxer;
    ASSERT_TRUE(demuxer.setFileInfo(nullptr, opened.resource, opened.handle));
    ASSERT_TRUE(demuxer.SeekAndStart(TimeKey(700.0)));
    const Drained drained = Drain(demuxer);
    EXPECT_TRUE(drained.sawEnd);
    ASSERT_FALSE(drained.packets.empty());
    const PacketInfo& first = drained.packets.front();
    EXPECT_TRUE(first.key);
    EXPECT_TRUE(StartsWithDelimiter(first.head));
    // No later packet may have a pts below the first one's, as a frame that is shown before the
    // starting picture would.
    for (const PacketInfo& packet : drained.packets) EXPECT_GE(packet.pts, first.pts);
}

TEST(DemuxerTest, TransportStreamFromStartKeepsEveryPacket) {
    Opened opened = OpenVideo("clip2s.ts");
    FFmpegDemuxer demuxer;
    ASSERT_TRUE(demuxer.setFileInfo(nullptr, opened.resource, opened.handle));
    ASSERT_TRUE(demuxer.SeekAndStart(TimeKey(-500.0)));
    const Drained drained = Drain(demuxer);
    // A full 50 means that a start from a negative time drops nothing while looking for a key
    // frame.
    ASSERT_EQ(drained.packets.size(), 50u);
    EXPECT_EQ(drained.packets[0].pts, 0);
    EXPECT_TRUE(drained.packets[0].key);
}

TEST(DemuxerTest, MatroskaSeekDeliversFromTheKeyFrameBefore) {
    Opened opened = OpenVideo("clip2s.mkv");
    FFmpegDemuxer demuxer;
    ASSERT_TRUE(demuxer.setFileInfo(nullptr, opened.resource, opened.handle));
    ASSERT_TRUE(demuxer.SeekAndStart(TimeKey(1300.0)));
    const Drained drained = Drain(demuxer);
    // The key frame before 1300 ms is at 1000 ms. At 40 ms a frame, 1000 to 1960 makes 25 packets.
    ASSERT_EQ(drained.packets.size(), 25u);
    EXPECT_TRUE(drained.packets[0].key);
    EXPECT_EQ(drained.packets[0].pts, 1000);  // Matroska counts in milliseconds
    ASSERT_TRUE(demuxer.SeekAndStart(TimeKey(-1.0)));
    const Drained fromStart = Drain(demuxer);
    ASSERT_EQ(fromStart.packets.size(), 50u);
    EXPECT_EQ(fromStart.packets[0].pts, 0);
}

TEST(DemuxerTest, ProducerBlocksAtThirtyPacketsAndResumesAfterOnePop) {
    Opened opened = OpenVideo("clip2s.mkv");
    FFmpegDemuxer demuxer;
    ASSERT_TRUE(demuxer.setFileInfo(nullptr, opened.resource, opened.handle));
    ASSERT_TRUE(demuxer.SeekAndStart(TimeKey(0.0)));
    // Both conditions are needed: 30 queued packets alone could be seen just before the producer
    // tries the next push, and a waiting producer is what shows that the queue is bounded.
    ASSERT_TRUE(WaitFor([&] { return demuxer.QueuedPackets() == 30 && demuxer.WaitingProducers() == 1; }));
    EXPECT_EQ(demuxer.QueuedPackets(), 30u);
    AVPacket* packet = demuxer.Pop();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(demuxer.LastPoppedPts(), packet->pts);
    FreePacket(&packet);
    // The pop left 29 packets, so a return to 30 shows that the producer woke, pushed one and
    // blocked again.
    ASSERT_TRUE(WaitFor([&] { return demuxer.QueuedPackets() == 30 && demuxer.WaitingProducers() == 1; }));
    const Drained rest = Drain(demuxer);
    // 50 frames less the one popped above.
    EXPECT_EQ(rest.packets.size(), 49u);
    EXPECT_TRUE(rest.sawEnd);
    // A finished, empty queue gives null at once and forgets the last pts.
    EXPECT_EQ(demuxer.Pop(), nullptr);
    EXPECT_EQ(demuxer.LastPoppedPts(), -1);
    EXPECT_EQ(demuxer.Peek(), nullptr);
}

TEST(DemuxerTest, StopReleasesABlockedProducerAndFreesQueuedPackets) {
    // No background key-time scan may allocate packets while they are counted.
    ASSERT_TRUE(StopKeytimeScans());
    // The count covers the whole process, so it is taken before this test opens its file and
    // compared as a difference.
    const int64_t before = GetAVFramePoolCounts().livePackets;
    {
        // The inner block destroys the demuxer and the handle before the count is read again, so
        // packets they hold are given back too.
        Opened opened = OpenVideo("clip2s.mkv");
        FFmpegDemuxer demuxer;
        ASSERT_TRUE(demuxer.setFileInfo(nullptr, opened.resource, opened.handle));
        ASSERT_TRUE(demuxer.SeekAndStart(TimeKey(0.0)));
        ASSERT_TRUE(WaitFor([&] { return demuxer.WaitingProducers() == 1; }));
        // The queue still owns this packet: it must not be freed here, nor used after Stop, which
        // empties the queue.
        AVPacket* front = demuxer.Peek();
        ASSERT_NE(front, nullptr);
        EXPECT_EQ(demuxer.QueuedPackets(), 30u);  // Peek leaves it queued
        demuxer.Stop();
        EXPECT_EQ(demuxer.QueuedPackets(), 0u);
        EXPECT_EQ(demuxer.Pop(), nullptr);
    }
    EXPECT_EQ(GetAVFramePoolCounts().livePackets, before);
}

TEST(DemuxerTest, CanReachWithoutSeek) {
    // The streams must stay without key times until the test gives them some.
    ASSERT_TRUE(StopKeytimeScans());
    Opened audio = OpenAudio("clip2s.aac");
    FFmpegDemuxer audioDemuxer;
    ASSERT_TRUE(audioDemuxer.setFileInfo(nullptr, audio.resource, audio.handle));
    ASSERT_TRUE(audioDemuxer.SeekAndStart(TimeKey(0.0)));
    AVPacket* packet = audioDemuxer.Pop();
    ASSERT_NE(packet, nullptr);
    FreePacket(&packet);
    // An audio stream is refused even for a pts just after the start.
    EXPECT_FALSE(audioDemuxer.CanReachWithoutSeek(1));

    Opened opened = OpenVideo("clip2s.mkv");
    auto video = opened.handle->GetVideoStream();
    ASSERT_NE(video, nullptr);
    FFmpegDemuxer demuxer;
    ASSERT_TRUE(demuxer.setFileInfo(nullptr, opened.resource, opened.handle));
    ASSERT_TRUE(demuxer.SeekAndStart(TimeKey(0.0)));
    packet = demuxer.Pop();
    ASSERT_NE(packet, nullptr);
    FreePacket(&packet);
    EXPECT_FALSE(demuxer.CanReachWithoutSeek(10));  // no key times yet

    // Key times are in the stream's own units, here milliseconds. The last packet popped has pts 0
    // and the next key time is 1000, so 1000 can still be reached by reading on, while 1001 calls
    // for a seek.
    video->SetKeytimes({0, 1000});
    EXPECT_TRUE(demuxer.CanReachWithoutSeek(1000));
    EXPECT_FALSE(demuxer.CanReachWithoutSeek(1001));
    demuxer.Stop();
    ASSERT_TRUE(demuxer.SeekAndStart(TimeKey(1500.0)));
    packet = demuxer.Pop();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->pts, 1000);
    FreePacket(&packet);
    packet = demuxer.Pop();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->pts, 1040);
    FreePacket(&packet);
    // The reading thread reaches the end of the file with packets still queued; the reach is
    // still measured from the last packet handed out.
    demuxer.WaitUntilIdle();
    // No key time after 1040: the reach is five seconds past the last packet (Matroska pts are ms).
    EXPECT_TRUE(demuxer.CanReachWithoutSeek(6040));
    // The limit is inclusive: 1040 + 5000 = 6040 passes and one more does not.
    EXPECT_FALSE(demuxer.CanReachWithoutSeek(6041));
}

TEST(DemuxerTest, DemuxAndSeekWithoutFileInformation) {
    FFmpegDemuxer demuxer;
    AVPacket* packet = AllocPacket("test");
    // The packet itself is valid, so -5 comes from the file information that was never set. The
    // same code answers a null packet in the MP4 test.
    EXPECT_EQ(demuxer.demux(packet), -5);
    EXPECT_FALSE(demuxer.seek(TimeKey(0.0)));
    EXPECT_FALSE(demuxer.SeekAndStart(TimeKey(0.0)));
    EXPECT_FALSE(demuxer.setFileInfo(nullptr, nullptr, nullptr));
    MP4Demuxer mp4;
    EXPECT_EQ(mp4.demux(packet), -5);
    EXPECT_FALSE(mp4.seek(TimeKey(0.0)));
    FreePacket(&packet);
}

namespace {

// Lets the tables be written as plain integers; each value is cut to its low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

}  // namespace

TEST(NaluAnalysisTest, Table) {
    // Slice headers: first_mb_in_slice ue=0 ("1"), then slice_type: 7 (I) = 0001000, 5 (P) = 00110,
    // 6 (B) = 00111, 2 (I) = 011.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // Expected counts. A slice whose header breaks off still counts as a slice, and as IDR
        // when its NAL type says so.
        int units, sps, pps, idr, slices, iSlices;
        int keyOffset;  // -1: none
        std::vector<int> kinds;
    };
    const std::vector<Case> cases = {
        {"aud sps pps idr(I), 4-byte codes",
         Bytes({0, 0, 0, 1,    0x09, 0xF0, 0, 0, 0, 1,    0x67, 0x42, 0,
                0, 0, 1, 0x68, 0xCE, 0,    0, 0, 1, 0x65, 0x88, 0x80}),
         4,
         1,
         1,
         1,
         1,
         1,
         0,
         {0, 0, 0, 13}},
        {"P then delimiter then I slice, 3-byte codes",
         Bytes({0x11, 0, 0, 1, 0x41, 0x9A, 0x40, 0, 0, 1, 0x09, 0x10, 0, 0, 1, 0x01, 0xB0, 0x00}),
         3,
         0,
         0,
         0,
         2,
         1,
         7,
         {14, 0, 13}},
        {"B slice only", Bytes({0, 0, 1, 0x01, 0x9C, 0x00, 0x00}), 1, 0, 0, 0, 1, 0, -1, {15}},
        {"delimiter without I slice",
         Bytes({0, 0, 1, 0x09, 0x30, 0, 0, 1, 0x41, 0x9A}),
         2,
         0,
         0,
         0,
         1,
         0,
         -1,
         {0, 14}},
        {"type above 12 stored as 0", Bytes({0, 0, 1, 0x0E, 0xFF, 0xFF}), 1, 0, 0, 0, 0, 0, -1, {0}},
        {"slice cut before its type", Bytes({0, 0, 1, 0x65, 0x80}), 1, 0, 0, 1, 1, 0, -1, {0}},
        {"no start code", Bytes({1, 2, 3, 4, 5, 6}), 0, 0, 0, 0, 0, 0, -1, {}},
        {"too short", Bytes({0, 0, 1}), 0, 0, 0, 0, 0, 0, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NaluSummary summary = AnalyzeNalus(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        // Asserted because the loop below uses the unit index on c.kinds, which has exactly this
        // many entries.
        ASSERT_EQ(static_cast<int>(summary.units.size()), c.units);
        EXPECT_EQ(summary.spsCount, c.sps);
        EXPECT_EQ(summary.ppsCount, c.pps);
        EXPECT_EQ(summary.idrCount, c.idr);
        EXPECT_EQ(summary.sliceCount, c.slices);
        EXPECT_EQ(summary.iSliceCount, c.iSlices);
        if (c.keyOffset < 0) {
            EXPECT_EQ(summary.keyStart, nullptr);
        } else {
            // Compares addresses: the summary points into the bytes it was given, so these must
            // outlive it.
            EXPECT_EQ(summary.keyStart, c.bytes.data() + c.keyOffset);
        }
        int total = 0;
        for (size_t i = 0; i < summary.units.size(); ++i) {
            EXPECT_EQ(summary.units[i]->sliceKind, c.kinds[i]) << i;
            total += summary.units[i]->size;
            EXPECT_GE(summary.units[i]->startCodeLength, 3);
        }
        if (!summary.units.empty()) {
            // The last unit runs to the very end of the buffer, trailing zeros included, since no
            // further start code closes it.
            EXPECT_EQ(summary.units.back()->data + summary.units.back()->size,
                      c.bytes.data() + c.bytes.size());
        }
    }
}

// Two stray bytes precede the delimiter, as if a packet began in the tail of the previous picture.
// The trim must cut just these, 14 - 2 = 12 bytes, and leave the timestamps alone.
TEST(NaluAnalysisTest, TrimStartsThePacketAtTheDelimiter) {
    const std::vector<uint8_t> bytes =
        Bytes({0x11, 0x22, 0, 0, 1, 0x09, 0x10, 0, 0, 1, 0x05, 0xB8, 0x00, 0x00});
    AVPacket* packet = AllocPacket("test");
    ASSERT_EQ(av_new_packet(packet, static_cast<int>(bytes.size())), 0);
    std::copy(bytes.begin(), bytes.end(), packet->data);
    // Set after av_new_packet, which resets the packet's fields.
    packet->pts = 77;
    packet->dts = 70;
    const NaluSummary summary = AnalyzeNalus(packet);
    ASSERT_NE(summary.keyStart, nullptr);
    TrimToKeyAccessUnit(summary, packet);
    ASSERT_EQ(packet->size, static_cast<int>(bytes.size()) - 2);
    EXPECT_EQ(std::vector<uint8_t>(packet->data, packet->data + packet->size),
              std::vector<uint8_t>(bytes.begin() + 2, bytes.end()));
    EXPECT_EQ(packet->pts, 77);
    EXPECT_EQ(packet->dts, 70);
    // Already at the delimiter: unchanged.
    const NaluSummary again = AnalyzeNalus(packet);
    // The address is compared, not just the content: when the delimiter is already first, the
    // payload must be neither moved nor copied.
    uint8_t* data = packet->data;
    TrimToKeyAccessUnit(again, packet);
    EXPECT_EQ(packet->data, data);
    FreePacket(&packet);
}

TEST(DemuxerTest, DestroyingWithABlockedProducerEnds) {
    Opened opened = OpenVideo("clip2s.mkv");
    auto demuxer = std::make_unique<FFmpegDemuxer>();
    ASSERT_TRUE(demuxer->setFileInfo(nullptr, opened.resource, opened.handle));
    ASSERT_TRUE(demuxer->SeekAndStart(TimeKey(0.0)));
    ASSERT_TRUE(WaitFor([&] { return demuxer->WaitingProducers() == 1; }));
    // The destructor runs on another thread so that the test can notice when it does not return.
    // Neither Stop nor Pop is called before it: the destructor itself has to release the producer
    // blocked on the full queue.
    auto destroyed = std::async(std::launch::async, [&demuxer] { demuxer.reset(); });
    ASSERT_EQ(destroyed.wait_for(20s), std::future_status::ready)
        << "the destructor waits for a blocked thread";
}
