#pragma once
// One background scan of a video stream's key-frame times: MP4 and MOV files from their sample
// table, anything else (and MP4 files whose table cannot be read) from their packets. The times go
// onto the stream; the reader then goes back to its manager's idle pool.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "src/foundation/utils/SecureThread.h"

class FFmpegVideoStream;
class KeytimeReaderMgr;
class Resource;

class KeytimeReader : public SecureThread {
public:
    using KeytimeSet = std::set<int64_t>;

    explicit KeytimeReader(KeytimeReaderMgr* manager);
    ~KeytimeReader() override;

    // On the manager thread: drops an unsuitable task (the reader goes back at once), otherwise
    // waits for the previous run to end and starts the next.
    void StartTask(const std::shared_ptr<Resource>& resource, int32_t streamIndex, int64_t startPacket);
    void SetPaused(bool pause);

    // The readings on their own, for tests: false when the file cannot be read that way. The sample
    // table's times are those of the stream's packets, as FFmpeg and the MP4 demuxer give them
    // (the first sample at `firstPacket`), less startPacket; the track is the stream's (a negative
    // index: the first video track).
    static bool ReadSampleTable(const std::string& path, int32_t streamIndex, int64_t firstPacket,
                                int64_t startPacket, KeytimeSet& times);
    // Times in the stream's time base, less startPacket; `paused` (may be null) throttles reads.
    static void ReadPackets(const std::string& path, int32_t streamIndex, int64_t startPacket, KeytimeSet& times,
                            KeytimeReader* throttle = nullptr);

protected:
    void Run() override;
    bool HasWork() override { return true; }
    bool FetchWork() override { return true; }

private:
    void WaitWhilePaused();

    KeytimeReaderMgr* const manager;
    std::string path;
    std::shared_ptr<FFmpegVideoStream> stream;
    int64_t startPacket = 0;
    std::mutex pauseMutex;
    std::condition_variable pauseCondition;
    bool paused = false;
};
