#pragma once
// PNG writer on libpng: 8- or 16-bit samples in grey, grey+alpha, RGB or RGBA, with an optional
// pHYs resolution, EXIF block and ICC profile. Reports row progress and stops between rows when
// its stop callback says so.

#include <functional>
#include <string>
#include <vector>

#include "src/base/imageoutput/ImageOutput.h"
#include "src/base/imageoutput/OutputStream.h"

class PngOutput : public ImageOutput {
public:
    PngOutput();
    ~PngOutput() override;
    PngOutput(const PngOutput&) = delete;
    PngOutput& operator=(const PngOutput&) = delete;

    bool open(const std::string& path) override;
    bool openNew(const std::string& path, bool* taken = nullptr) override;
    bool openDescriptor(int fd) override;
    bool cvColorCon(const uint8_t* pixels, const int& width, const int& height,
                    const bool& hasAlpha) override;
    bool close() override;

    // zlib level 0..9.
    void setCompressLevel(int level) { mCompressLevel = level; }
    // 8 or 16; any other depth makes the write fail.
    void setBitDepth(int bitDepth) { mBitDepth = bitDepth; }
    // Value in a DpiUnit (2 inch, 3 centimetre, 4 metre); a value <= 0, another unit or a density
    // beyond PNG's limit of 2^31 - 1 per metre gives no pHYs.
    void setResolution(int value, int unit);
    // A TIFF-structured EXIF block (ExifMetaData::encodeBlock) written as the standard eXIf chunk
    // ahead of the pixels; empty writes none.
    void setExif(std::vector<uint8_t> block) { mExif = std::move(block); }
    // An ICC profile written as the iCCP chunk ahead of the pixels, when it describes the file's samples
    // (OutputIccProfile::Refusal, asked at the write), else the picture is written without it and a
    // warning; a profile libpng refuses (an illuminant other than D50) is written as the chunk's raw
    // bytes, as the JPEG writer carries it. Empty writes none.
    void setIccProfile(std::vector<uint8_t> profile) { mIccProfile = std::move(profile); }
    // Called with the fraction of rows written (every tenth row); an empty function is refused.
    void setProcessCallback(const std::function<void(double)>& callback);
    // Asked after every row; true ends the write with false. An empty function is refused.
    void setIsStopCallback(const std::function<bool()>& callback);
    // Chooses the file's colour type and channel count from the source's FFmpeg pixel format.
    void AVPixelFormatToPngPixelFormat(const int& avPixelFormat);

    // cvColorCon for 16-bit samples (RGB or RGBA, rows packed, native byte order), for a file of
    // 16 bits: each sample is written as it is, not widened from a byte. Fails at 8 bits.
    bool cvColorConWide(const uint16_t* pixels, int width, int height, bool hasAlpha);

    // Encodes rows already in the file's layout (mChannels bytes a pixel, packed).
    bool write(const uint8_t* rows, const int& width, const int& height);

    int colorType() const { return mColorType; }
    int channels() const { return mChannels; }
    int bitDepth() const { return mBitDepth; }
    int compressLevel() const { return mCompressLevel; }
    int pixelsPerMeter() const { return mPixelsPerMeter; }

private:
    bool openWith(const std::string& path, int flags, bool* taken);
    // Encodes rows of `inputChannels` bytes a pixel; RGBA rows into an RGB file lose their fourth
    // byte inside libpng.
    bool encode(const uint8_t* rows, int width, int height, int inputChannels);
    // The same over 16-bit samples (only at 16 bits).
    bool encodeWide(const uint16_t* rows, int width, int height, int inputChannels);
    bool encodeAny(const uint8_t* rows, const uint16_t* wideRows, int width, int height, int inputChannels);

    OutputStream mStream;
    int mCompressLevel = 5;
    std::function<void(double)> mProcessCallback;
    std::function<bool()> mIsStopCallback;
    int mColorType = 2;
    int mChannels = 3;
    int mBitDepth = 8;
    int mPixelsPerMeter = 0;
    std::vector<uint8_t> mExif;
    std::vector<uint8_t> mIccProfile;
};
