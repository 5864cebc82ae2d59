/*
 * Presents a still picture as a static video stream. Open gets the pixels from OpenPicture, sets
 * fixed timing values, looks for a colour profile and returns a preview, while Unserialize takes
 * the channel count from JSON. Both set mOpened, after which Open gives null.
 */
#include "common/ImageDecoder/StillImageStream.h"

#include <stdexcept>
#include <vector>

#include <opencv2/core.hpp>

#include "Decoder/HostImage.h"
#include "ImageOutput/ExifMetaData.h"
#include "common/ImageDecoder/StillImagePicture.h"
#include "utils/FileOperations.h"
#include "utils/Logging.h"
#include "utils/SerializationException.h"

// The text is what Unserialize throws when the channel count is missing, so each derived class can
// supply its own message.
StillImageStream::StillImageStream(std::string unserializeError)
    : unserializeError(std::move(unserializeError)) {}

StillImageStream::~StillImageStream() = default;

rapidjson::Value StillImageStream::Serialize(rapidjson::Document& document) {
    rapidjson::Value object = VideoStream::Serialize(document);
    object.AddMember("mChannels", rapidjson::Value(mChannels), document.GetAllocator());
    return object;
}

bool StillImageStream::Unserialize(const rapidjson::Value& value) {
    VideoStream::Unserialize(value);
    // IsObject must be tested first, because HasMember may only be called on a JSON object.
    if (!value.IsObject() || !value.HasMember("mChannels")) throw std::runtime_error(unserializeError);
    const rapidjson::Value& channels = value["mChannels"];
    if (!channels.IsInt()) {
        throw SerializationException("error unserialize stream object",
                                     BV_ORIGIN("StillImageStream::Unserialize"));
    }
    mOpened = true;
    mChannels = channels.GetInt();
    return true;
}

std::shared_ptr<HostImage> StillImageStream::Open(const std::string& path) {
    if (mOpened) return {};
    // Set before decoding, so a failed attempt counts too: a second Open on the same stream gives
    // null without reading the file.
    mOpened = true;

    std::shared_ptr<cv::Mat> picture = OpenPicture(path);
    if (!picture || picture->empty()) return {};
    SetStillImageFields();
    // Relies on mChannels, so it has to follow OpenPicture; four channels mean the picture has
    // alpha.
    alpha = mChannels == 4;
    ReadIccProfile(path);
    return MakePreviewImage(*picture, AlwaysFitPreview(), rotate);
}

void StillImageStream::SetStillImageFields() {
    index = 0;
    duration = TimeKey(0.0);
    // One tick is 1/25 second, matching 25 frames a second, although the duration is 0.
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
    std::unique_ptr<char[]> bytes;
    uint64_t size = 0;
    try {
        FileOperations::File file(path, "rb");
        file.OpenStored();
        bytes = file.ReadAll(&size);
    } catch (const std::exception&) {
        // The profile is optional: a file that cannot be read here is only logged, and Open still
        // returns its preview.
        LOG_INFO("FileOpen failed.");
        return;
    }
    if (!bytes || size == 0) return;
    const std::vector<uint8_t> profile =
        ExifMetaData::readIccProfile(reinterpret_cast<const uint8_t*>(bytes.get()), size, path);
    if (profile.empty()) return;
    // Existing colour parameters are kept and updated, not replaced.
    if (!colorParams) colorParams = std::make_unique<ColorParameter>();
    colorParams->ParseIccProfile(profile.data(), profile.size());
}
