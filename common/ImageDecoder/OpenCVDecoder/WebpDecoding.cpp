/*
 * Reads the WebP header for size, alpha and animation, then has libwebp decode straight into a
 * matrix of that size. An unreadable header or an animation gives an empty result; failure after a
 * good header throws PictureRefusal.
 */
#include "common/ImageDecoder/OpenCVDecoder/WebpDecoding.h"

#include <webp/decode.h>
#include <opencv2/core.hpp>

#include "Decoder/PictureRefusal.h"
#include "Decoder/PixelBudget.h"
#include "utils/Logging.h"

bool ReadWebpSize(std::span<const uint8_t> bytes, int64_t& width, int64_t& height) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return false;
    width = features.width;
    height = features.height;
    return true;
}

std::shared_ptr<cv::Mat> DecodeWebp(std::span<const uint8_t> bytes, const std::string& path) {
    WebPBitstreamFeatures features;
    const VP8StatusCode header = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (header != VP8_STATUS_OK) return {};
    // Comes before the allocation below, which takes its size from the header.
    PixelBudget::Check(features.width, features.height, path);
    if (features.has_animation != 0) {
        LOG_WARN("WebP decode failed, %s: animations are not decoded here", path.c_str());
        return {};
    }
    const int channels = features.has_alpha != 0 ? 4 : 3;
    auto picture = std::make_shared<cv::Mat>(features.height, features.width, CV_8UC(channels));
    // libwebp gets both limits in bytes: 100 by 50 pixels without alpha make a size of 15000 and a
    // stride of 300.
    const size_t size = picture->total() * static_cast<size_t>(channels);
    const int stride = static_cast<int>(picture->step[0]);
    const uint8_t* done = channels == 4
                              ? WebPDecodeRGBAInto(bytes.data(), bytes.size(), picture->data, size, stride)
                              : WebPDecodeRGBInto(bytes.data(), bytes.size(), picture->data, size, stride);
    if (done == nullptr) throw PictureRefusal::Damage(path, "libwebp cannot decode its data");
    return picture;
}
