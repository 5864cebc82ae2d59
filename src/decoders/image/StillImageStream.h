#pragma once
// The stream of a still-image resource: one picture described as a static video stream, with the
// channel count of the picture the decoder delivers. Opens once: Open fills it from the file and
// builds the small preview for the image list; a stream read from JSON counts as opened. The
// format classes supply the picture and say how the preview is fitted.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "src/model/effectmodel/VideoStream.h"

namespace cv {
class Mat;
}
class HostImage;

class StillImageStream : public VideoStream {
public:
    // `unserializeError` is the text of the error thrown when saved JSON lacks "mChannels".
    explicit StillImageStream(std::string unserializeError);
    ~StillImageStream() override;

    // VideoStream's object plus "mChannels" and "mOrientation".
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // VideoStream's members, then "mChannels" (missing: std::runtime_error with the class's text;
    // not an integer: SerializationException) and "mOrientation" (missing, as in lists saved before
    // it: the unmirrored orientation of `rotate`); marks the stream opened.
    bool Unserialize(const rapidjson::Value& value) override;
    bool IsDecoderStream() override { return false; }
    int32_t GetChannelCount() override { return mChannels; }
    int32_t Channels() const { return mChannels; }

    // Fills the stream from the file and returns the preview (four-channel R, G, B, A, at most the
    // preview bound), or empty when the stream was opened before or no picture could be decoded.
    // File errors (a missing or unreadable file) throw.
    std::shared_ptr<HostImage> Open(const std::string& path);

    // After a decode the stream describes the decoded picture: width, height and channels are
    // taken from it when any of them differs.
    void DescribePicture(const cv::Mat& picture);

    bool mOpened = false;
    int32_t mChannels = 0;
    // How the stored picture is made upright (EXIF and TIFF values, 1 to 8: a mirror or none, then
    // the clockwise turn `rotate` holds). The preview is mirrored when it says so and carries the
    // turn; DecodeImage applies both. Formats whose decoder delivers upright pictures keep 1.
    int32_t mOrientation = 1;
    // What the import report says of the file besides adding it (set by Open; empty for most).
    std::string importNote;
    // Why the picture added cannot be enhanced or exported (set by Open: a RAW file LibRaw cannot
    // develop, shown by its thumbnail); empty for most.
    std::string exportRefusal;

protected:
    // The preview bound of the image list.
    static constexpr int kPreviewWidth = 300;
    static constexpr int kPreviewHeight = 200;

    // The picture the preview is made from (8-bit, R, G, B or R, G, B, A). Sets width, height,
    // mChannels (and rotate) of the full picture. Empty when nothing could be decoded.
    virtual std::shared_ptr<cv::Mat> OpenPicture(const std::string& path) = 0;
    // True: the preview is always fitted to the bound, up or down; false: only shrunk to it.
    virtual bool AlwaysFitPreview() const = 0;
    // The embedded thumbnail when `thumbnail` gives one (it fills width, height and mChannels of the
    // full picture), else the whole picture from `whole`; logs which, as the formats with thumbnails
    // share it.
    std::shared_ptr<cv::Mat> OpenThumbnailOrWhole(
        const std::string& path, const std::function<std::shared_ptr<cv::Mat>()>& thumbnail,
        const std::function<std::shared_ptr<cv::Mat>()>& whole);

private:
    void SetStillImageFields();
    // Parses the file's embedded ICC profile into the colour parameters; failures are logged only.
    void ReadIccProfile(const std::string& path);

    std::string unserializeError;
};
