#pragma once
// Finishes opening a media file for one stream: decodes its first frame (fixing the stream's start
// timestamps and completing its description from the first packet and frame) and, for pictures,
// picks a representative frame, scales it into a small box as RGBA and gives it as a host image.
// Lives only for this work, on the thread that opens the resource.

#include <cstdint>
#include <memory>

#include "src/foundation/utils/PairF.h"

struct AVCodec;
struct AVCodecContext;
struct AVFilterContext;
struct AVFilterGraph;
struct AVFormatContext;
struct AVFrame;
struct AVStream;
class FileHandle;
class HostImage;
class Resource;

class ResourceStreamInitTool {
public:
    // `fileHandle` is an opened FFmpeg file handle; `boxSize` the preview box (width, height).
    ResourceStreamInitTool(std::shared_ptr<Resource> resource, std::shared_ptr<FileHandle> fileHandle, PairF boxSize);
    ~ResourceStreamInitTool();
    ResourceStreamInitTool(const ResourceStreamInitTool&) = delete;
    ResourceStreamInitTool& operator=(const ResourceStreamInitTool&) = delete;

    // None without a format context or decoder; else a host image, with pixels or marked ready
    // without them when no picture was obtained.
    std::shared_ptr<HostImage> init();

    // The index (0, 1, 2) of the candidate to keep, by their spreads: the last only when strictly
    // above both others, else the first when strictly above the second, else the second.
    static int ChooseCandidate(double first, double second, double third);
    // How varied a picture is: the summed redmean distance of a 3×3 nearest-neighbour thumbnail's
    // pixels from its first pixel. 0 without a frame or when it cannot be scaled.
    static double Spread(const AVFrame* frame);

private:
    bool OpenCodec();
    // The first frame decoded at `offset` (stream time base, from the stream's start packet; 0 is
    // the current position); null at the end of the file or on a failure.
    AVFrame* DecodeAt(int64_t offset);
    bool BuildFilter(const AVFrame* picture);
    void FreeFilter();
    bool IsPictureHandle() const;

    std::shared_ptr<Resource> resource;
    std::shared_ptr<FileHandle> fileHandle;
    PairF boxSize;
    AVFormatContext* formatContext = nullptr;
    AVStream* stream = nullptr;
    const AVCodec* codec = nullptr;
    AVCodecContext* codecContext = nullptr;
    AVFilterGraph* filterGraph = nullptr;
    AVFilterContext* bufferSource = nullptr;
    AVFilterContext* bufferSink = nullptr;
};
