/*
 * Opens a still picture once as a static video stream, builds its small four-channel preview, and
 * saves or restores the stream's own fields as JSON. Open drives the work: the format's
 * OpenPicture delivers pixels and fills the size, channel count and turn, then the fixed
 * still-picture fields and the ICC profile are set, and MakePreviewImage reads those results.
 * OpenThumbnailOrWhole serves OpenPicture implementations that try a cheap embedded picture first.
 * Open and Unserialize both set mOpened, so a stream restored from JSON yields no preview from
 * Open.
 */
#include "src/decoders/image/StillImageStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "src/model/effectmodel/HostImage.h"
#include "src/base/imageoutput/ExifMetaData.h"
#include "src/decoders/image/StillImageFile.h"
#include "src/decoders/image/StillImagePicture.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Geometry.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/SerializationException.h"
#include "src/foundation/utils/StopWatch.h"

namespace {

// The preview of `picture` as a new host image: fitted to the bound (always, or only when larger,
// by `alwaysFit`; never below 1 pixel a side), bilinear, in place, the size fitted from `full` (the
// whole picture's size: the picture may be a reduced decode of it) when always fitting; mirrored when
// `mirror`; then four channels R, G, B, A. Empty for a picture of another channel count or depth than the
// decoders deliver.
std::shared_ptr<HostImage> MakePreviewImage(cv::Mat& picture, bool alwaysFit, const PairF& full,
                                            const PairF& bound, bool mirror, int rotation) {
    if (picture.empty() || picture.depth() != CV_8U) return {};
    const int channels = picture.channels();
    if (channels != 1 && channels != 3 && channels != 4) return {};

    if (alwaysFit || picture.cols > bound.x.ToInt() || picture.rows > bound.y.ToInt()) {
        // Reduced decodes round their sides, which shifts the shape slightly. A 1000 by 333
        // picture halved to 500 by 167 would fit a 300 by 200 bound at height 100.2, so 100; the
        // full size gives 99.9, cut to 99.
        const bool fromFull = alwaysFit && full.x > ValueKey(0.0) && full.y > ValueKey(0.0);
        PairF size = fromFull ? full : PairF(ValueKey(picture.cols), ValueKey(picture.rows));
        ScaleToFit(size, bound);
        // A very thin picture would otherwise get a side of 0 pixels, which cannot be resized to.
        const int width = std::max(1, size.x.ToInt());
        // For example, 10000 by 10 fitted to 300 by 200 gives a height of 0.3, which is cut to 0
        // and raised to 1 here.
        const int height = std::max(1, size.y.ToInt());
        if (width != picture.cols || height != picture.rows) {
            cv::resize(picture, picture, cv::Size(width, height), 0.0, 0.0, cv::INTER_LINEAR);
        }
    }
    // Flip code 1 swaps left and right. The turn is not applied to the pixels: it goes along with
    // the image as `rotation`, so the mirror comes before the turn, as the orientation values
    // define it.
    if (mirror) cv::flip(picture, picture, 1);
    // Appending an opaque alpha keeps the channel order (R, G, B becomes R, G, B, A).
    if (channels == 3) cv::cvtColor(picture, picture, cv::COLOR_BGR2BGRA);
    if (channels == 1) cv::cvtColor(picture, picture, cv::COLOR_GRAY2BGRA);
    // The single memcpy below needs rows without gaps between them; clone packs them.
    if (!picture.isContinuous()) picture = picture.clone();

    // Four bytes a pixel holds for every accepted input by now: one and three channels were
    // converted above, four came that way.
    const int stride = picture.cols * 4;
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(picture.rows);
    auto* pixels = static_cast<uint8_t*>(std::malloc(bytes));
    if (pixels == nullptr) return {};
    std::memcpy(pixels, picture.data, bytes);
    std::shared_ptr<HostImage> image = HostImage::Create(nullptr, std::string());
    // The malloc'd buffer is handed over here and is not freed by this function.
    image->SetPixels(1, pixels, picture.cols, picture.rows, stride, rotation);
    return image;
}

}  // namespace

StillImageStream::StillImageStream(std::string unserializeError)
    : unserializeError(std::move(unserializeError)) {}

StillImageStream::~StillImageStream() = default;

rapidjson::Value StillImageStream::Serialize(rapidjson::Document& document) {
    rapidjson::Value object = VideoStream::Serialize(document);
    object.AddMember("mChannels", rapidjson::Value(mChannels), document.GetAllocator());
    object.AddMember("mOrientation", rapidjson::Value(mOrientation), document.GetAllocator());
    return object;
}

bool StillImageStream::Unserialize(const rapidjson::Value& value) {
    // The base members come first because the fallback orientation below is derived from `rotate`.
    VideoStream::Unserialize(value);
    if (!value.IsObject() || !value.HasMember("mChannels")) throw std::runtime_error(unserializeError);
    const rapidjson::Value& channels = value["mChannels"];
    if (!channels.IsInt()) {
        throw SerializationException("error unserialize stream object",
                                     BV_ORIGIN("StillImageStream::Unserialize"));
    }
    // Lists without "mOrientation" know only the turn: a clockwise turn of 90 degrees becomes
    // orientation 6, with no mirror.
    int32_t orientation = OrientationOf(rotate, false);
    if (value.HasMember("mOrientation")) {
        const rapidjson::Value& saved = value["mOrientation"];
        if (!saved.IsInt() || saved.GetInt() < 1 || saved.GetInt() > 8) {
            throw SerializationException("error unserialize stream object",
                                         BV_ORIGIN("StillImageStream::Unserialize"));
        }
        orientation = saved.GetInt();
    }
    // The class's own members are assigned only after every check has passed, so a throw above
    // leaves them as they were; the base members may already have changed.
    mOpened = true;
    mChannels = channels.GetInt();
    mOrientation = orientation;
    return true;
}

std::shared_ptr<HostImage> StillImageStream::Open(const std::string& path) {
    if (mOpened) return {};
    // Set before decoding, so an attempt that fails or throws also counts, and a later call
    // returns empty.
    mOpened = true;

    std::shared_ptr<cv::Mat> picture = OpenPicture(path);
    if (!picture || picture->empty()) return {};
    SetStillImageFields();
    alpha = mChannels == 4;
    ReadIccProfile(path);
    // Width and height are the full picture's, set by OpenPicture, while `picture` may be a
    // thumbnail or a reduced decode.
    return MakePreviewImage(*picture, AlwaysFitPreview(), PairF(ValueKey(width), ValueKey(height)),
                            PairF(ValueKey(kPreviewWidth), ValueKey(kPreviewHeight)),
                            OrientationMirrors(mOrientation), rotate);
}

void StillImageStream::DescribePicture(const cv::Mat& picture) {
    if (width != picture.cols || height != picture.rows || mChannels != picture.channels()) {
        width = picture.cols;
        height = picture.rows;
        mChannels = picture.channels();
    }
}

// Overwrites whatever OpenPicture left in these fields. A still has no timing of its own, so it
// gets a nominal 25 frames a second with a matching timebase: one tick is one frame, 40 ms.
void StillImageStream::SetStillImageFields() {
    index = 0;
    duration = TimeKey(0.0);
    timebase.num = 1;
    timebase.den = 25;
    framerate.num = 25;
    framerate.den = 1;
    fieldOrder = 0;
    vflip = true;
    coverArt = false;
    isStatic = true;
    hdr = false;
}

void StillImageStream::ReadIccProfile(const std::string& path) {
    std::vector<uint8_t> profile;
    try {
        // The file is held only inside the try block; the profile is kept in its own vector, so it
        // outlives `bytes`.
        const StillImageFile file(path);
        const std::span<const uint8_t> bytes = file.Bytes();
        if (bytes.empty()) return;
        profile = ExifMetaData::readIccProfile(bytes.data(), bytes.size(), path);
    } catch (const std::exception&) {
        LOG_INFO("FileOpen failed.");
        return;
    }
    if (profile.empty()) return;
    // Created only once a profile was found; existing parameters are reused.
    if (!colorParams) colorParams = std::make_unique<ColorParameter>();
    colorParams->ParseIccProfile(profile.data(), profile.size());
}

std::shared_ptr<cv::Mat> StillImageStream::OpenThumbnailOrWhole(
    const std::string& path, const std::function<std::shared_ptr<cv::Mat>()>& thumbnail,
    const std::function<std::shared_ptr<cv::Mat>()>& whole) {
    LOG_INFO("Start init %s", FileOperations::GetBaseName(path).c_str());
    StopWatch watch;
    watch.Start();
    // Only a null pointer selects the whole decode. A non-null but empty picture passes as a
    // thumbnail, and Open then rejects it.
    std::shared_ptr<cv::Mat> picture = thumbnail();
    if (picture) {
        LOG_INFO("thumbnail take time: %d", static_cast<int>(watch.ElapsedMs()));
    } else {
        picture = whole();
        LOG_INFO("thumbnail use Raw");
        if (!picture) return {};
        // Here the picture is the whole one, so it describes the stream. On the thumbnail path the
        // callback must set these itself, as the thumbnail's own size would be the wrong one.
        width = picture->cols;
        height = picture->rows;
        mChannels = picture->channels();
    }
    LOG_INFO("Raw Thumbnail, Width: %d, Height: %d, Channels: %d, Type: %d, Depth: %d", picture->cols,
             picture->rows, picture->channels(), picture->type(), picture->depth());
    return picture;
}
