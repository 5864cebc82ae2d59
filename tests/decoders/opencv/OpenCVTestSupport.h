#pragma once
// Helpers of the OpenCV decoder tests: a fixture opened as a resource and its full decode.

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "tests/decoders/image/StillImageTestSupport.h"

namespace stilltest {

inline std::shared_ptr<OpenCVResource> Open(const std::string& name) {
    auto resource = std::make_shared<OpenCVResource>();
    EXPECT_TRUE(resource->Load(Fixture(name))) << name;
    return resource;
}

// The full picture, or an empty matrix when the decoder gives none.
inline cv::Mat Decode(const std::shared_ptr<OpenCVResource>& resource) {
    std::shared_ptr<CVFrame> frame = OpenCVResource::DecodeImage(resource);
    if (!frame || !frame->HasMat()) return {};
    return *frame->GetMat();
}

}  // namespace stilltest
