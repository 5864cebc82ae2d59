/*
 * Drives the logger through CLogLog1 and looks at what reaches a sink function, an observer and
 * the log file. The logger's state belongs to the whole process, so the fixture resets the sink
 * and the file after each test and works in a folder named after the process id. The tests cover
 * concurrent callers, the exact line format, a folder that cannot be made, and the minimum level.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "src/foundation/log/CLog.h"

namespace fs = std::filesystem;

namespace {

class CLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("clog-test-" + std::to_string(::getpid()));
        // The folder is removed and not made again, so CLogStart has to create it.
        fs::remove_all(folder);
    }
    void TearDown() override {
        // Sinks capture locals of the test body, which are gone by now, so the sink is dropped
        // first. The log is then stopped before its folder is deleted.
        CLogSetLogFunc(nullptr);
        CLogStop();
        fs::remove_all(folder);
    }
    fs::path folder;
};

TEST_F(CLogTest, ManyThreadsLoggingAtOnceLoseNoLineAndSplitNone) {
    std::mutex mutex;
    std::vector<std::string> lines;
    CLogSetLogFunc([&](const CLogRecord& r) {
        // The sink takes its own lock, so the vector stays whole even if the logger calls it from
        // several threads at once.
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(r.message);
    });
    constexpr int kThreads = 8;
    constexpr int kLines = 2000;
    const std::string payload(300, 'p');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it. The rest is captured by reference and
        // outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) {
                CLogLog1(LOGLEVEL_INFO, __FILE__, __LINE__, "thread %d line %d %s end", t, i, payload.c_str());
            }
        });
    }
    for (auto& th : threads) th.join();

    ASSERT_EQ(lines.size(), size_t(kThreads) * kLines);
    std::map<int, int> next;  // each thread's lines arrive whole and in its own order
    // Requiring exactly 300 payload letters catches both a cut line and two lines run together.
    const std::regex form("thread (\\d+) line (\\d+) p{300} end");
    for (const auto& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, form)) << line.substr(0, 80);
        const int t = std::stoi(m[1]);
        // A new map entry starts at 0, so each thread's numbers must run 0, 1, 2 and so on. Lines
        // of different threads may mix freely.
        EXPECT_EQ(std::stoi(m[2]), next[t]++);
    }
}

TEST_F(CLogTest, WritesOneFilePerRunWithTheLineFormat) {
    ASSERT_TRUE(CLogStart(folder.c_str()));
    const fs::path path = CLogFilePath();
    EXPECT_EQ(path.parent_path(), folder);
    EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex("\\d{8}-\\d{6}\\.log")));

    // The three calls cover a full path cut to its last part, a name without extension, and an
    // empty message, which still gives a line ending in a space.
    CLogLog1(LOGLEVEL_WARN, "/src/utils/lzma/lzmahelper.cpp", 77, "get fileinfo size %d", 1234);
    CLogLog1(LOGLEVEL_ERROR, "lzmahelper", 80, "loading %s failed : %s", "/m/a.brp", "bad crc");
    CLogLog1(LOGLEVEL_DEBUG, "x.cpp", 1, "%s", "");
    CLogStop();

    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    const std::string stamp = "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}";
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(stamp + " WARN lzmahelper\\.cpp\\(77\\) get fileinfo size 1234")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + " ERROR lzmahelper\\(80\\) loading /m/a\\.brp failed : bad crc")))
        << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(stamp + " DEBUG x\\.cpp\\(1\\) "))) << lines[2];
}

TEST_F(CLogTest, AnUnwritableFolderIsReportedAndLoggingGoesOn) {
    fs::create_directories(folder);
    const fs::path blocker = folder / "file";
    std::ofstream(blocker) << "x";
    // A folder below a plain file can never be created, even by root.
    EXPECT_FALSE(CLogStart((blocker / "logs").c_str()));
    // After a failed start no file is open, which shows as an empty path.
    EXPECT_EQ(CLogFilePath(), "");
    CLogLog1(LOGLEVEL_INFO, "a.cpp", 1, "still fine");
    EXPECT_FALSE(CLogStart(""));
}

TEST_F(CLogTest, ASinkSeesLevelFileAndWholeLine) {
    std::vector<CLogRecord> records;
    CLogSetLogFunc([&](const CLogRecord& r) { records.push_back(r); });
    CLogLog1(LOGLEVEL_FAIL, "C:\\src\\app.cpp", 9, "[NcnnInstance]InitializeVulkanContext() %s", "success!");
    // The records are read right after the call, so the sink must have run before CLogLog1
    // returned.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, LOGLEVEL_FAIL);
    EXPECT_EQ(records[0].file, "app.cpp");
    EXPECT_EQ(records[0].line, 9);
    EXPECT_EQ(records[0].message, "[NcnnInstance]InitializeVulkanContext() success!");
    EXPECT_NE(records[0].formatted.find(" FAIL app.cpp(9) [NcnnInstance]"), std::string::npos);
}

TEST_F(CLogTest, MinimumLevelAndObserverSeeWhatTheFileGets) {
    ASSERT_TRUE(CLogStart(folder.string().c_str()));
    CLogSetMinLevel(LOGLEVEL_INFO);
    std::vector<CLogRecord> seen;
    CLogSetObserver([&seen](const CLogRecord& record) { seen.push_back(record); });
    CLogLog1(LOGLEVEL_DEBUG, "a.cpp", 1, "hidden %d", 1);
    CLogLog1(LOGLEVEL_FAIL, "a.cpp", 2, "fatal %s", "text");
    // TearDown resets neither the observer nor the minimum level, so the test does it here, while
    // seen still exists.
    CLogSetObserver(nullptr);
    CLogSetMinLevel(LOGLEVEL_DEBUG);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].level, LOGLEVEL_FAIL);
    EXPECT_EQ(seen[0].message, "fatal text");
    // The log has not been stopped yet, so the line must already have been flushed to the file.
    std::ifstream in(CLogFilePath());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_NE(text.find(" FAIL a.cpp(2) fatal text"), std::string::npos);
}

}  // namespace
