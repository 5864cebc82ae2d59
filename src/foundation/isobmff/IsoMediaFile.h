#pragma once
// A reader of ISO base media files (MP4, MOV) for one video track (the first, or the track at a
// given position): the boxes up to the movie box, the track's time scale, its sample description
// (AVC, HEVC or MPEG-4 visual configuration) and its sample table as one record per sample.
// Fragmented files and edit lists are not read. Every size and count taken from the file is checked
// against the file and its box before use, so a corrupt file is refused rather than trusted.

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

class IsoMediaFile {
public:
    enum class CodecKind { Other, Avc, Hevc, Mpeg4Visual };

    struct Sample {
        uint64_t offset = 0;
        uint32_t size = 0;
        uint32_t duration = 0;
        int64_t decodeTime = 0;
        int32_t compositionOffset = 0;
        bool sync = false;
    };

    // The fields of an AVC decoder configuration (avcC).
    struct AvcConfig {
        uint8_t version = 1;
        uint8_t profile = 0;
        uint8_t compatibility = 0;
        uint8_t level = 0;
        uint8_t lengthSize = 4;
        std::vector<std::vector<uint8_t>> sequenceParameterSets;
        std::vector<std::vector<uint8_t>> pictureParameterSets;
    };

    // The fields of an HEVC decoder configuration (hvcC).
    struct HevcConfig {
        struct Array {
            bool completeness = false;
            uint8_t nalUnitType = 0;
            std::vector<std::vector<uint8_t>> units;
        };
        uint8_t version = 1;
        uint8_t profileSpace = 0;
        bool tierFlag = false;
        uint8_t profile = 0;
        uint32_t compatibilityFlags = 0;
        uint64_t constraintFlags = 0;  // 48 bits
        uint8_t level = 0;
        uint16_t minSpatialSegmentation = 0;
        uint8_t parallelismType = 0;
        uint8_t chromaFormat = 0;
        uint8_t lumaBitDepth = 8;
        uint8_t chromaBitDepth = 8;
        uint16_t averageFrameRate = 0;
        uint8_t constantFrameRate = 0;
        uint8_t temporalLayers = 0;
        bool temporalIdNested = false;
        uint8_t lengthSize = 4;
        std::vector<Array> arrays;
    };

    struct VideoTrack {
        uint32_t trackId = 0;
        uint32_t timescale = 0;
        std::string format;  // sample entry four-character code
        CodecKind kind = CodecKind::Other;
        uint16_t width = 0;
        uint16_t height = 0;
        AvcConfig avc;
        HevcConfig hevc;
        std::vector<uint8_t> decoderSpecificInfo;  // MPEG-4 visual
        std::vector<Sample> samples;
    };

    // Reads the first video track.
    static constexpr int kFirstVideoTrack = -1;

    // The file parsed up to its movie box; none when it cannot be read or has no movie box.
    // `trackPosition` names the track to read by its position among the movie box's tracks (0 for
    // the first 'trak', the numbering of FFmpeg's streams of the file); that track must be a video
    // track, else the file has none.
    static std::unique_ptr<IsoMediaFile> Open(const std::string& path, int trackPosition = kFirstVideoTrack);
    // The same over bytes held in memory (a copy is kept).
    static std::unique_ptr<IsoMediaFile> OpenBuffer(const std::string& bytes,
                                                    int trackPosition = kFirstVideoTrack);

    // The chosen track when its handler is 'vide'; none without one or when its tables are unusable.
    const VideoTrack* GetVideoTrack() const { return hasVideo ? &video : nullptr; }
    // The bytes of a sample of the video track; false for a bad index or a sample past the file.
    bool ReadSample(size_t index, std::vector<uint8_t>& bytes);
    // The index of the last sample whose decode time is at or before `time`; -1 when none.
    int64_t SampleAtTime(int64_t time) const;
    // The nearest sync sample at or before `index`; -1 when there is none.
    int64_t SyncSampleAtOrBefore(size_t index) const;

    uint64_t FileSize() const { return fileSize; }

private:
    IsoMediaFile() = default;
    static std::unique_ptr<IsoMediaFile> OpenStream(std::unique_ptr<std::istream> stream, int trackPosition);
    bool Parse(int trackPosition);

    std::unique_ptr<std::istream> stream;
    uint64_t fileSize = 0;
    bool hasVideo = false;
    VideoTrack video;
};
