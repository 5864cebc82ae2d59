#pragma once
// The video processing stage: a libavfilter graph that deinterlaces (yadif), scales into the
// player's size limit, converts pixel formats the texture layer does not take (to RGBA, reading YUV
// by the matrix the shader would use) and runs an optional filter text. Without any of these no
// graph exists and frames pass through untouched.

#include <cstdint>
#include <memory>
#include <string>

#include "src/decoders/ffmpeg/AVProcessor.h"

struct AVFilterContext;
struct AVFilterGraph;
struct AVFrame;

class FFmpegVideoFilter : public AVProcessor {
public:
    FFmpegVideoFilter();
    ~FFmpegVideoFilter() override;

    // Stores the limits and choices; the next frame builds the graph anew. Called before Start.
    void Configure(int32_t maxWidth, int32_t maxHeight, bool deinterlaceAll, bool deinterlaceInterlaced,
                   int32_t outputPixelFormat, const std::string& filterText);
    void SetReverse(bool value) { reverse = value; }

    // What the last rebuild chose, for diagnostics and tests.
    const std::string& GetFilterText() const { return filterText; }
    bool HasGraph() const { return graph != nullptr; }
    int GetGraphOutputFormat() const { return graphOutputFormat; }

protected:
    int Process(std::shared_ptr<MediaFrame> frame, FrameList& list) override;
    int ffmpegVideoTransform(std::shared_ptr<MediaFrame> frame, FrameList& list);
    bool Rebuild(const AVFrame* frame);
    bool BuildGraph(const std::string& text, int inputFormat, int outputFormat, const AVFrame* frame);

private:
    void FreeGraph();

    int32_t maxWidth = -1;
    int32_t maxHeight = -1;
    bool deinterlaceAll = false;
    bool deinterlaceInterlaced = false;
    int32_t outputPixelFormat = -1;
    int64_t frameDuration = 0;
    int64_t lastOutputPts;
    std::string extraFilters;
    bool reverse = false;
    int32_t lastFormat = -1;
    int32_t lastWidth = -1;
    int32_t lastHeight = -1;
    int lastColorSpace = -1;
    AVFilterGraph* graph = nullptr;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    std::shared_ptr<MediaFrame> pendingFrame;
    std::shared_ptr<int64_t> lastInputPts;
    std::string filterText;
    int graphOutputFormat = -1;
};
