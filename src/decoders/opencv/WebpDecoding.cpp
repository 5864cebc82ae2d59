/*
 * Turns WebP bytes held in memory into 8-bit interleaved pictures whose channel count follows the
 * file's alpha flag. The decoding entry points parse the header first, check its size against the
 * pixel budget before allocating pixels, and only then split on the animation flag: a still is
 * decoded straight into the matrix's own memory, while DecodeWebp sends an animation to
 * DecodeFirstFrame and the preview gives it back empty. Nothing is kept between calls, so the
 * header is parsed anew in each.
 */
#include "src/decoders/opencv/WebpDecoding.h"

#include <cstring>

#include <webp/decode.h>
#include <webp/demux.h>
#include <opencv2/core.hpp>

#include "src/model/effectmodel/PictureRefusal.h"
#include "src/model/effectmodel/PixelBudget.h"
#include "src/foundation/utils/Logging.h"

// Reads the header only, no pixels. On failure `width` and `height` keep whatever the caller had
// in them.
bool ReadWebpSize(std::span<const uint8_t> bytes, int64_t& width, int64_t& height) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return false;
    width = features.width;
    height = features.height;
    return true;
}

namespace {

// Lets unique_ptr free the decoder, and the canvas it owns, on the throwing paths as well as on
// return.
struct AnimationDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// An animation's first frame as other viewers show it: composed on its canvas (transparent where
// the frame does not cover it) by libwebp's animation decoder, the canvas's alpha kept when the
// file has alpha.
std::shared_ptr<cv::Mat> DecodeFirstFrame(std::span<const uint8_t> bytes,
                                          const WebPBitstreamFeatures& features, const std::string& path) {
    WebPAnimDecoderOptions options;
    if (WebPAnimDecoderOptionsInit(&options) == 0) return {};
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{bytes.data(), bytes.size()};
    std::unique_ptr<WebPAnimDecoder, AnimationDeleter> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder) throw PictureRefusal::Damage(path, "libwebp cannot read its animation");
    WebPAnimInfo info;
    if (WebPAnimDecoderGetInfo(decoder.get(), &info) == 0) {
        throw PictureRefusal::Damage(path, "libwebp cannot read its animation");
    }
    // Repeats the budget check on the canvas size the animation decoder itself reports, since that
    // size is what gets copied below.
    PixelBudget::Check(info.canvas_width, info.canvas_height, path);
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    // One call gives the first frame already composed; later frames are not asked for.
    if (WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) == 0 || canvas == nullptr) {
        throw PictureRefusal::Damage(path, "libwebp cannot decode its first frame");
    }
    const int width = static_cast<int>(info.canvas_width);
    const int height = static_cast<int>(info.canvas_height);
    // Only a view: the pixels belong to the decoder and go with it when this function returns, so
    // both branches below copy them out.
    const cv::Mat rgba(height, width, CV_8UC4, canvas);
    auto picture = std::make_shared<cv::Mat>();
    if (features.has_alpha != 0) {
        rgba.copyTo(*picture);
    } else {
        picture->create(height, width, CV_8UC3);
        // Pairs of source and destination channel: 0 to 0, 1 to 1, 2 to 2. Source channel 3, the
        // alpha, is left out. mixChannels does not allocate, hence the create above.
        const int fromTo[] = {0, 0, 1, 1, 2, 2};
        cv::mixChannels(&rgba, 1, picture.get(), 1, fromTo, 3);
    }
    LOG_INFO("WebP %s is an animation of %u frames: its first frame is decoded", path.c_str(),
             info.frame_count);
    return picture;
}

}  // namespace

// Bytes whose header cannot be read give false, just as a still picture does.
bool IsAnimatedWebp(std::span<const uint8_t> bytes) {
    WebPBitstreamFeatures features;
    return WebPGetFeatures(bytes.data(), bytes.size(), &features) == VP8_STATUS_OK &&
           features.has_animation != 0;
}

std::shared_ptr<cv::Mat> DecodeWebp(std::span<const uint8_t> bytes, const std::string& path) {
    WebPBitstreamFeatures features;
    const VP8StatusCode header = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (header == VP8_STATUS_NOT_ENOUGH_DATA)
        throw PictureRefusal::Damage(path, "file ends before its header");
    if (header != VP8_STATUS_OK) throw PictureRefusal::Damage(path, "libwebp cannot read its header");
    PixelBudget::Check(features.width, features.height, path);
    if (features.has_animation != 0) return DecodeFirstFrame(bytes, features, path);
    const int channels = features.has_alpha != 0 ? 4 : 3;
    auto picture = std::make_shared<cv::Mat>(features.height, features.width, CV_8UC(channels));
    // A newly created matrix has no row padding, so this is stride times height: 100 x 50 with
    // alpha gives 5000 * 4 = 20000 bytes at a stride of 400.
    const size_t size = picture->total() * static_cast<size_t>(channels);
    const int stride = static_cast<int>(picture->step[0]);
    const uint8_t* done = channels == 4
                              ? WebPDecodeRGBAInto(bytes.data(), bytes.size(), picture->data, size, stride)
                              : WebPDecodeRGBInto(bytes.data(), bytes.size(), picture->data, size, stride);
    if (done == nullptr) throw PictureRefusal::Damage(path, "libwebp cannot decode its data");
    return picture;
}

std::shared_ptr<cv::Mat> DecodeWebpPreview(std::span<const uint8_t> bytes, const std::string& path,
                                           int targetWidth, int targetHeight) {
    WebPDecoderConfig config;
    if (WebPInitDecoderConfig(&config) == 0) return {};
    const VP8StatusCode header = WebPGetFeatures(bytes.data(), bytes.size(), &config.input);
    if (header == VP8_STATUS_NOT_ENOUGH_DATA)
        throw PictureRefusal::Damage(path, "file ends before its header");
    if (header != VP8_STATUS_OK) throw PictureRefusal::Damage(path, "libwebp cannot read its header");
    // The budget applies to the full source size, not the target, so a small preview of an
    // oversized picture is refused too.
    PixelBudget::Check(config.input.width, config.input.height, path);
    // An animation's first frame is composed on its canvas by the animation decoder, which does not scale.
    if (config.input.has_animation != 0) return {};
    const int channels = config.input.has_alpha != 0 ? 4 : 3;
    auto picture = std::make_shared<cv::Mat>(targetHeight, targetWidth, CV_8UC(channels));
    // libwebp scales while it decodes (an area average in each direction), never holding the whole picture.
    config.options.use_scaling = 1;
    config.options.scaled_width = targetWidth;
    config.options.scaled_height = targetHeight;
    config.options.use_threads = 0;
    config.output.colorspace = channels == 4 ? MODE_RGBA : MODE_RGB;
    // libwebp writes into the matrix's memory and does not take ownership of it; `picture` must
    // stay alive until WebPDecode returns.
    config.output.is_external_memory = 1;
    // The RGBA member of the union describes three-channel output too. An opaque 200 x 100 target
    // has stride 600 and size 60000.
    config.output.u.RGBA.rgba = picture->data;
    config.output.u.RGBA.stride = static_cast<int>(picture->step[0]);
    config.output.u.RGBA.size = picture->total() * static_cast<size_t>(channels);
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    // Runs before the status is looked at so that the throws below cannot skip it. The external
    // pixels are not freed by it.
    WebPFreeDecBuffer(&config.output);
    if (status == VP8_STATUS_NOT_ENOUGH_DATA) throw PictureRefusal::Damage(path, "file ends before its data");
    if (status != VP8_STATUS_OK) throw PictureRefusal::Damage(path, "libwebp cannot decode its data");
    return picture;
}
