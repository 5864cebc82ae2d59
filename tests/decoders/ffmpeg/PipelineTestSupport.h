#pragma once
// What the decoder and stage tests share: opening the test clips for decoding, waits with a
// time-out that stop the queue they wait on, and a capture of the log's lines.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/decoders/ffmpeg/AVDemuxer.h"
#include "src/decoders/ffmpeg/FFmpegAudioStream.h"
#include "src/decoders/ffmpeg/FFmpegDemuxer.h"
#include "src/decoders/ffmpeg/FFmpegFileHandle.h"
#include "src/decoders/ffmpeg/FFmpegResource.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/decoders/ffmpeg/MP4Demuxer.h"
#include "src/decoders/ffmpeg/MP4FileHandle.h"
#include "src/model/effectmodel/FileHandle.h"
#include "src/model/effectmodel/MediaFrame.h"
#include "MediaTestSupport.h"
#include "src/foundation/log/CLog.h"
#include "tests/support/LogCapture.h"

namespace pipelinetest {

using namespace std::chrono_literals;

struct OpenedMedia {
    std::shared_ptr<FFmpegResource> resource;
    std::shared_ptr<FileHandle> handle;
    std::unique_ptr<AVDemuxer> demuxer;
};

// Opens the best video (or audio) stream of a fixture with the demuxer that fits its handle;
// forceFFmpeg reads an MP4 file through libavformat.
inline OpenedMedia OpenMedia(const std::string& name, bool audio = false, bool forceFFmpeg = false) {
    OpenedMedia opened;
    opened.resource = std::make_shared<FFmpegResource>();
    EXPECT_TRUE(opened.resource->Load(MediaFixture(name))) << name;
    std::shared_ptr<Stream> stream;
    if (audio) {
        stream = opened.resource->GetBestAudioStream();
    } else {
        stream = opened.resource->GetBestVideoStream();
    }
    EXPECT_NE(stream, nullptr) << name;
    if (!stream) return opened;
    if (forceFFmpeg) {
        auto handle = std::make_shared<FFmpegFileHandle>();
        handle->Attach(MediaFixture(name), stream);
        opened.handle = handle;
    } else {
        opened.handle = opened.resource->CreateFileHandle(stream->index);
    }
    EXPECT_TRUE(opened.handle && opened.handle->Open()) << name;
    if (std::dynamic_pointer_cast<MP4FileHandle>(opened.handle)) {
        opened.demuxer = std::make_unique<MP4Demuxer>();
    } else {
        opened.demuxer = std::make_unique<FFmpegDemuxer>();
    }
    EXPECT_TRUE(opened.demuxer->setFileInfo(nullptr, opened.resource, opened.handle));
    return opened;
}

// Runs `body` on another thread; when it has not ended within the time-out, `release` is called
// (it stops what the body waits on) and the test fails instead of hanging.
template <typename Result>
Result WithTimeout(std::function<Result()> body, std::function<void()> release,
                   std::chrono::seconds timeout = 20s) {
    auto future = std::async(std::launch::async, std::move(body));
    if (future.wait_for(timeout) != std::future_status::ready) {
        ADD_FAILURE() << "no end within the time-out";
        release();
    }
    return future.get();
}

using LogLines = testsupport::LogCapture;

}  // namespace pipelinetest
