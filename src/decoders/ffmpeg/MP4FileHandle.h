#pragma once
// A file handle for MPEG-4 visual, H.264 and HEVC video in MP4 and MOV files, read box by box by
// our own ISO media reader instead of FFmpeg. Opening also builds the FFmpeg codec parameters, with
// the decoder configuration record, that FFmpeg's decoders need for the stream.

#include <cstdint>
#include <memory>
#include <vector>

#include "src/model/effectmodel/FileHandle.h"
#include "src/foundation/isobmff/IsoMediaFile.h"

struct AVCodecParameters;

class MP4FileHandle : public FileHandle {
public:
    MP4FileHandle();
    ~MP4FileHandle() override;
    // Parses the file for the track of the handle's stream (the first video track without a stream),
    // checks that the track is of the stream's codec and that its first sample can be read, and builds
    // the codec parameters. A file that parsed stays attached when the later steps fail.
    bool Open() override;
    void Close() override;
    // The stream's video track (const IsoMediaFile::VideoTrack*); null when closed or not video.
    void* GetNativeStream() override;
    // The inherited copy, plus the other handle's codec parameters when this one has none.
    void CopyFrom(const std::shared_ptr<FileHandle>& other) override;
    std::shared_ptr<FileHandle> Clone() override;

    IsoMediaFile* GetFile() const { return static_cast<IsoMediaFile*>(GetNativeHandle()); }
    AVCodecParameters* GetParameters() const { return parameters; }

    // ISO/IEC 14496-15 decoder configuration records rebuilt from their fields.
    static std::vector<uint8_t> BuildAvcRecord(const IsoMediaFile::AvcConfig& config);
    static std::vector<uint8_t> BuildHevcRecord(const IsoMediaFile::HevcConfig& config);

private:
    void ReleaseFile();
    AVCodecParameters* parameters = nullptr;
};
