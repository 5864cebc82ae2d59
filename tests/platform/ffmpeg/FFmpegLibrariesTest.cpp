// FFmpeg's libraries come into the process on the first FFmpeg call, not with the program; log
// settings made before do not bring them and hold once they come.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <iostream>
#include <set>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "tests/support/MappedLibraries.h"
#include "src/platform/ffmpeg/FFmpegLibraries.h"

namespace {

const char* const kLibraries[] = {"libavutil.so", "libswscale.so", "libavcodec.so", "libavformat.so",
                                  "libavfilter.so"};

// Which of FFmpeg's libraries the process has mapped, as the kernel lists them.
std::set<std::string> MappedMediaLibraries() {
    std::set<std::string> found;
    for (const char* library : kLibraries) {
        if (testsupport::LibraryMapped(library)) found.insert(library);
    }
    return found;
}

// libavutil's own av_log_get_level, from the copy in the process.
int LevelInLibavutil() {
    std::string path;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (std::string(info->dlpi_name).find("/libavutil.so") == std::string::npos) return 0;
            *static_cast<std::string*>(data) = info->dlpi_name;
            return 1;
        },
        &path);
    void* handle = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return -1000;
    auto get = reinterpret_cast<int (*)()>(::dlsym(handle, "av_log_get_level"));
    const int level = get ? get() : -1000;
    ::dlclose(handle);
    return level;
}

void Fail(const char* why) {
    std::cerr << why << std::endl;
    std::exit(1);
}

void NoLog(void*, int, const char*, va_list) {}

}  // namespace

TEST(FFmpegLibraries, LoadedByTheFirstCallWithTheLogSettingsMadeBefore) {
    // A process of its own (the test program started again for this case), since another case in
    // this one may have loaded FFmpeg already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!MappedMediaLibraries().empty()) Fail("FFmpeg was mapped before any call");
            if (FFmpegLibraries::Loaded()) Fail("FFmpeg was loaded before any call");
            av_log_set_level(AV_LOG_QUIET);
            av_log_set_callback(&NoLog);
            if (!MappedMediaLibraries().empty()) Fail("the log settings loaded FFmpeg");

            AVFormatContext* context = nullptr;
            if (avformat_open_input(&context, PM_MEDIA_FIXTURE_DIR "/clip2s.mp4", nullptr, nullptr) != 0) {
                Fail("the clip did not open");
            }
            if (avformat_find_stream_info(context, nullptr) < 0 || context->nb_streams != 1 ||
                context->streams[0]->codecpar->codec_id != AV_CODEC_ID_H264) {
                Fail("the clip was not read as one H.264 stream");
            }
            avformat_close_input(&context);
            if (context) Fail("the context was not closed");
            if (MappedMediaLibraries().size() != std::size(kLibraries)) Fail("not all five libraries were mapped");
            if (!FFmpegLibraries::Loaded() || !FFmpegLibraries::Error().empty()) Fail("Loaded or Error disagree");
            if (LevelInLibavutil() != AV_LOG_QUIET) Fail("the log level set before the load was not applied");
            av_log_set_level(AV_LOG_DEBUG);
            if (LevelInLibavutil() != AV_LOG_DEBUG) Fail("the log level set after the load was not applied");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
