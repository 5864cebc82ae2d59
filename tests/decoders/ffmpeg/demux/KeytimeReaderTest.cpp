/*
 * Checks how key packet times of video streams are collected, both by calling the two readers
 * directly (MP4 sample table, packet scan) and through the shared manager that works in the
 * background. A typical test loads a clip with the automatic hand-over switched off, queues its
 * stream with AddTask, polls until the stream reports key times, then compares them with known
 * values. The manager is one instance for the whole process, so tests wait for it to fall idle
 * before they end or before they depend on its counters. Times are in the stream's own time base,
 * less its start.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "../MediaTestSupport.h"
#include "src/decoders/ffmpeg/FFmpegResource.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/decoders/ffmpeg/KeytimeReader.h"
#include "src/decoders/ffmpeg/KeytimeReaderMgr.h"
#include "src/foundation/isobmff/IsoMediaFile.h"

namespace {

using namespace std::chrono_literals;

// Polls on the calling thread, testing the condition before the deadline, so one that already
// holds returns at once. A time-out only returns false; the caller has to assert on it.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds timeout = 20s) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Loads without the stream initialisation's own hand-over, so the tests decide when a stream is read.
std::shared_ptr<FFmpegResource> Load(const std::string& path) {
    KeytimeReaderMgr::Instance().SetAcceptingTasks(false);
    auto resource = std::make_shared<FFmpegResource>();
    // EXPECT rather than ASSERT: the function returns a value, and execution must reach the line
    // that lets the manager accept tasks again.
    EXPECT_TRUE(resource->Load(path)) << path;
    KeytimeReaderMgr::Instance().SetAcceptingTasks(true);
    return resource;
}

// Both halves are needed: the queue can be empty while a reader is still busy with the last task
// it took.
bool ManagerIdle() {
    KeytimeReaderMgr& manager = KeytimeReaderMgr::Instance();
    return manager.QueuedTasks() == 0 && manager.IdleReaders() == KeytimeReaderMgr::kReaderCount;
}

// A copy of a fixture that lives as long as the object. The process id in the name keeps test
// programs running side by side from sharing a file.
class TempCopy {
public:
    TempCopy(const std::string& source, const std::string& name)
        : path((std::filesystem::temp_directory_path() /
                ("pm_keytimes_" + std::to_string(::getpid()) + "_" + name))
                   .string()) {
        std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
    }
    ~TempCopy() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    const std::string path;
};

// The times a stream holds, read through its JSON form.
KeytimeReader::KeytimeSet StoredKeytimes(FFmpegVideoStream& stream) {
    rapidjson::Document document;
    const rapidjson::Value value = stream.Serialize(document);
    KeytimeReader::KeytimeSet times;
    const auto list = value.FindMember("keytime");
    // A missing or non-array member gives an empty set, the same result as a stored empty list.
    if (list == value.MemberEnd() || !list->value.IsArray()) return times;
    for (const rapidjson::Value& time : list->value.GetArray()) times.insert(time.GetInt64());
    return times;
}

// The pts of the key packets ffprobe found, written beside the test file at build time.
KeytimeReader::KeytimeSet ProbedKeytimes(const std::string& name) {
    std::ifstream in(MediaFixture(name + ".keys"));
    KeytimeReader::KeytimeSet times;
    // Extraction stops at the end of the file or at the first token that is no integer; a file
    // that cannot be opened gives an empty set.
    for (int64_t pts = 0; in >> pts;) times.insert(pts);
    return times;
}

}  // namespace

// The sample table gives the stream's key packet times as ffprobe reads them (less the stream's
// start): with B-frames the track's start delay is taken off as FFmpeg and the decoded frames take
// it; with two video tracks they are the times of the stream's own track.
TEST(KeytimeReaderTest, Mp4AndMovKeyTimesAreThoseOfFFprobesKeyPackets) {
    for (const char* name : {"bframes.mp4", "bframes.mov", "two_video.mp4"}) {
        SCOPED_TRACE(name);
        const KeytimeReader::KeytimeSet probed = ProbedKeytimes(name);
        // Guards against comparing two empty sets when the probe file is missing.
        ASSERT_GE(probed.size(), 2u);
        auto resource = Load(MediaFixture(name));
        auto video = resource->GetBestVideoStream();
        ASSERT_NE(video, nullptr);
        const int64_t start = video->startPacket ? *video->startPacket : 0;
        // The stream as the resource's stream initialisation hands it over.
        KeytimeReaderMgr::Instance().AddTask(resource, video->index, start);
        ASSERT_TRUE(WaitFor([&] { return video->HasKeytimes(); }));
        KeytimeReader::KeytimeSet expected;
        // ffprobe's times are absolute while the stored ones count from the start: with a start of
        // 1024, a probed 1024 is expected as 0.
        for (int64_t pts : probed) expected.insert(pts - start);
        EXPECT_EQ(StoredKeytimes(*video), expected);
    }
    ASSERT_TRUE(WaitFor(ManagerIdle));
}

TEST(KeytimeReaderTest, SampleTableGivesTheSyncSampleTimes) {
    KeytimeReader::KeytimeSet times;
    ASSERT_TRUE(KeytimeReader::ReadSampleTable(MediaFixture("clip2s.mp4"), -1, 0, 0, times));
    auto file = IsoMediaFile::Open(MediaFixture("clip2s.mp4"));
    ASSERT_NE(file, nullptr);
    // One second in track units, taken from the file: key frames lie at 0 s and 1 s. Unlike the
    // packet scan, the sample table adds no entry for the last packet.
    const int64_t second = file->GetVideoTrack()->timescale;
    EXPECT_EQ(times, (KeytimeReader::KeytimeSet{0, second}));
    KeytimeReader::KeytimeSet none;
    // Matroska has no ISO sample table, so the call reports failure instead of an empty success.
    EXPECT_FALSE(KeytimeReader::ReadSampleTable(MediaFixture("clip2s.mkv"), -1, 0, 0, none));
}

TEST(KeytimeReaderTest, PacketsGiveKeyTimesAndTheLastPacket) {
    for (const char* name : {"clip2s.mkv", "clip2s.ts"}) {
        SCOPED_TRACE(name);
        auto resource = Load(MediaFixture(name));
        auto video = resource->GetBestVideoStream();
        ASSERT_NE(video, nullptr);
        const int64_t start = video->startPacket ? *video->startPacket : 0;
        KeytimeReader::KeytimeSet times;
        KeytimeReader::ReadPackets(MediaFixture(name), video->index, start, times);
        if (std::string(name) == "clip2s.mkv") {
            // Matroska times here are milliseconds. At 25 frames per second the 50th and last
            // packet lies at 49 * 40 = 1960; it is in the set without being a key frame.
            EXPECT_EQ(times, (KeytimeReader::KeytimeSet{0, 1000, 1960}));
        } else {
            // 90 kHz: key frames at 0 and 1 s, the last packet at 1.96 s.
            EXPECT_EQ(times, (KeytimeReader::KeytimeSet{0, 90000, 176400}));
        }
    }
    KeytimeReader::KeytimeSet missing;
    // The scan returns no status, so a file that cannot be opened shows only as an untouched set.
    KeytimeReader::ReadPackets(MediaFixture("no_such_file.mkv"), 0, 0, missing);
    EXPECT_TRUE(missing.empty());
}

TEST(KeytimeReaderTest, ManagerStoresTimesAndStopsItsTimerWhenIdle) {
    KeytimeReaderMgr& manager = KeytimeReaderMgr::Instance();
    ASSERT_TRUE(WaitFor(ManagerIdle));
    auto resource = Load(MediaFixture("clip2s.mkv"));
    auto video = resource->GetBestVideoStream();
    ASSERT_FALSE(video->HasKeytimes());
    manager.AddTask(resource, video->index, 0);
    ASSERT_TRUE(WaitFor([&] { return video->HasKeytimes(); }));
    EXPECT_EQ(video->GetKeytimeRange(0, 1), (std::pair<int64_t, int64_t>{0, 1000}));
    // The gaps between 0, 1000 and 1960 are 1000 and 960, and their mean is 980; the last packet
    // thus counts as the end of the final group.
    EXPECT_DOUBLE_EQ(video->GetGop().value, 980.0);
    ASSERT_TRUE(WaitFor(ManagerIdle));
    // Waited for separately, as the timer may still be running when the last reader is back.
    ASSERT_TRUE(WaitFor([&] { return !manager.IsToggling(); }));

    // A stream with key times: the reader goes straight back.
    manager.AddTask(resource, video->index, 0);
    ASSERT_TRUE(WaitFor(ManagerIdle));
    EXPECT_EQ(manager.IdleReaders(), KeytimeReaderMgr::kReaderCount);
}

TEST(KeytimeReaderTest, UnreadableSampleTableFallsBackToPackets) {
    // Matroska content under an .mp4 name: FFmpeg still opens it, but there is no sample table to
    // read. The copy must outlast the background read, hence the idle wait at the end.
    TempCopy fake(MediaFixture("clip2s.mkv"), "fake.mp4");
    auto resource = Load(fake.path);
    auto video = resource->GetBestVideoStream();
    ASSERT_NE(video, nullptr);
    KeytimeReaderMgr::Instance().AddTask(resource, video->index, 0);
    ASSERT_TRUE(WaitFor([&] { return video->HasKeytimes(); }));
    EXPECT_EQ(video->GetKeytimeRange(0, 1), (std::pair<int64_t, int64_t>{0, 1000}));
    ASSERT_TRUE(WaitFor(ManagerIdle));
}

TEST(KeytimeReaderTest, FileThatCannotBeOpenedGivesAnEmptySetAndTheReaderBackOnce) {
    KeytimeReaderMgr& manager = KeytimeReaderMgr::Instance();
    std::shared_ptr<FFmpegResource> resource;
    {
        TempCopy gone(MediaFixture("clip2s.mkv"), "gone.mkv");
        // The inner scope deletes the file once loading is done, so the stream is known but the
        // reader finds nothing to open.
        resource = Load(gone.path);
    }
    auto video = resource->GetBestVideoStream();
    ASSERT_NE(video, nullptr);
    manager.AddTask(resource, video->index, 0);
    // An empty result still counts as having key times; otherwise this wait would time out. The
    // range then reads -1, -1.
    ASSERT_TRUE(WaitFor([&] { return video->HasKeytimes(); }));
    EXPECT_EQ(video->GetKeytimeRange(0, 1), (std::pair<int64_t, int64_t>{-1, -1}));
    ASSERT_TRUE(WaitFor(ManagerIdle));
    // Counted again after the wait to catch a reader handed back twice, which would push the count
    // past kReaderCount.
    EXPECT_EQ(manager.IdleReaders(), KeytimeReaderMgr::kReaderCount);
}

TEST(KeytimeReaderTest, NineTasksAtOnceAllFinish) {
    KeytimeReaderMgr& manager = KeytimeReaderMgr::Instance();
    std::vector<std::shared_ptr<FFmpegResource>> resources;
    // Everything is loaded before anything is queued, so the nine tasks arrive back to back: five
    // MP4 and four Matroska.
    for (int i = 0; i < 9; ++i) resources.push_back(Load(MediaFixture(i % 2 ? "clip2s.mkv" : "clip2s.mp4")));
    for (auto& resource : resources) manager.AddTask(resource, resource->GetBestVideoStream()->index, 0);
    for (auto& resource : resources) {
        auto video = resource->GetBestVideoStream();
        ASSERT_TRUE(WaitFor([&] { return video->HasKeytimes(); }));
        // The two containers use different time units, so this only asks for a real end value
        // instead of the -1 that stands for none.
        EXPECT_GE(video->GetKeytimeRange(0, 1).second, 0);
    }
    ASSERT_TRUE(WaitFor(ManagerIdle));
    EXPECT_EQ(manager.IdleReaders(), KeytimeReaderMgr::kReaderCount);
    EXPECT_TRUE(WaitFor([&] { return !manager.IsToggling(); }));
}

TEST(KeytimeReaderTest, OpeningAResourceHandsItsVideoStreamToTheReaders) {
    // Bypasses the Load helper, which would suppress the hand-over being tested.
    auto resource = std::make_shared<FFmpegResource>();
    ASSERT_TRUE(resource->Load(MediaFixture("clip2s.mkv")));
    auto video = resource->GetBestVideoStream();
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(WaitFor([&] { return video->HasKeytimes(); }));
    EXPECT_EQ(video->GetKeytimeRange(0, 1), (std::pair<int64_t, int64_t>{0, 1000}));
    ASSERT_TRUE(WaitFor(ManagerIdle));

    // While the manager takes no tasks, opening leaves the stream without key times.
    KeytimeReaderMgr::Instance().SetAcceptingTasks(false);
    auto quiet = std::make_shared<FFmpegResource>();
    ASSERT_TRUE(quiet->Load(MediaFixture("clip2s.mkv")));
    // Meaningful because the manager was idle just before: a task left over from the first
    // resource cannot be counted here.
    EXPECT_EQ(KeytimeReaderMgr::Instance().QueuedTasks(), 0u);
    EXPECT_FALSE(quiet->GetBestVideoStream()->HasKeytimes());
    KeytimeReaderMgr::Instance().SetAcceptingTasks(true);
}
