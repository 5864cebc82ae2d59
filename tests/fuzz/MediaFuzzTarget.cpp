// Fuzz entry of the media readers: the ISO media (MP4, MOV) reader with the decoder configuration
// records built from it, and the JSON readers of the media resource and its streams. Any input must
// be refused or read within its own bounds; a broken promise aborts (which the fuzzer reports).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "src/decoders/ffmpeg/FFmpegAudioStream.h"
#include "src/decoders/ffmpeg/FFmpegResource.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/decoders/ffmpeg/MP4FileHandle.h"
#include "src/foundation/isobmff/IsoMediaFile.h"
#include "src/foundation/log/CLog.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_media: broken promise: %s\n", what);
        std::abort();
    }
}

void ReadIsoMedia(const std::string& bytes, int trackPosition) {
    auto file = IsoMediaFile::OpenBuffer(bytes, trackPosition);
    if (!file) return;
    const IsoMediaFile::VideoTrack* track = file->GetVideoTrack();
    if (!track) return;
    std::vector<uint8_t> sample;
    for (size_t i = 0; i < track->samples.size(); ++i) {
        const IsoMediaFile::Sample& s = track->samples[i];
        Require(s.offset <= bytes.size() && s.size <= bytes.size() - s.offset, "sample inside the file");
        Require(file->ReadSample(i, sample) && sample.size() == s.size, "sample readable");
        Require(file->SyncSampleAtOrBefore(i) <= static_cast<int64_t>(i), "sync sample at or before");
        Require(file->SampleAtTime(s.decodeTime) >= 0, "sample at its own time");
    }
    MP4FileHandle::BuildAvcRecord(track->avc);
    MP4FileHandle::BuildHevcRecord(track->hevc);
}

template <typename T>
void ReadJson(const rapidjson::Value& value) {
    try {
        T object;
        object.Unserialize(value);
        rapidjson::Document document;
        object.Serialize(document);
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        CLogSetLogFunc([](const CLogRecord&) {});
        return true;
    }();
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The first video track, and the tracks at the first positions (as a stream's index names them).
    for (int position : {IsoMediaFile::kFirstVideoTrack, 0, 1, 2}) ReadIsoMedia(bytes, position);

    rapidjson::Document document;
    document.Parse<rapidjson::kParseStopWhenDoneFlag>(bytes.c_str(), bytes.size());
    if (document.HasParseError()) return 0;
    ReadJson<FFmpegResource>(document);
    ReadJson<FFmpegVideoStream>(document);
    ReadJson<FFmpegAudioStream>(document);
    return 0;
}
