#pragma once
// What both export roads read of a picture's source: its resource and path from the image list,
// the size a plan starts from, its own 16-bit samples, and why it gave no picture.

#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "src/base/imageoutput/PictureOutputThread.h"
#include "src/foundation/utils/PairF.h"

class ProjectResource;
class Resource;

class ExportSource {
public:
    ExportSource() = delete;

    // The entry's picture; null without one.
    static std::shared_ptr<Resource> ResourceOf(const std::shared_ptr<ProjectResource>& cell);
    // The picture's file; empty for none.
    static std::string PathOf(const std::shared_ptr<Resource>& resource);
    // The planning size of a picture: its stream's size, turned for a quarter or three quarters.
    static PairF PlanningSize(const std::shared_ptr<Resource>& resource);
    // The source's own 16-bit picture for a 16-bit PNG export (a PNG or TIFF of 16-bit samples), so
    // the enlargement carries its levels; empty for every other source and when it cannot be read
    // now (the export then carries the model's precision over the bytes, as for an 8-bit source).
    static cv::Mat WideSamples(const std::shared_ptr<Resource>& resource);
    // Why a source gave no picture when it is still there: another picture in its place
    // (SourceChanged), or nothing a decoder reads (SourceUnreadable); `code` and `why` stay otherwise.
    static void Problem(const std::shared_ptr<Resource>& resource, PictureOutputError& code,
                        std::string& why);
};
