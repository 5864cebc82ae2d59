#pragma once
// A frame carrying a picture on the graphics card, in a pooled texture of a GL device, with its cached
// size and colour description. The frame never deletes its texture: it gives it back to its pool.
// Texture calls need a context of the device's share group current on the calling thread.

#include <atomic>
#include <cstdint>

#include "src/model/effectmodel/MediaFrame.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/ValueKey.h"

#include <memory>
#include <string>

class CVFrame;
class ColorParameter;
class GLDevice;
class Texture2D;

class VideoFrame : public MediaFrame {
public:
    VideoFrame() = default;
    // Gives the texture back to its pool.
    ~VideoFrame() override;

    // A new frame whose texture, taken from the device's pool, holds `frame`'s image (see
    // CVFrame::UploadMat); the source keeps its image. Empty without device or image.
    static std::shared_ptr<VideoFrame> FromCVFrame(GLDevice* device, CVFrame* frame);
    static std::shared_ptr<VideoFrame> FromCVFrame(GLDevice* device, const std::shared_ptr<CVFrame>& frame);

    void NameTexture(const char* name) override;
    // Gives the held texture back to its pool and holds `newTexture` (may be null).
    virtual void SetTexture(Texture2D* newTexture);
    // The media decoders' frames wrap a decoded frame of the media engine.
    virtual bool HasNativeFrame() const { return false; }
    virtual void* GetNativeFrame() const { return nullptr; }
    virtual void SetNativeFrame(void* /*frame*/) {}
    // With a texture: waits for its pending GL work and marks the point for the next reader.
    virtual void SyncTexture(GLDevice* device);
    // With a texture: waits for its pending GL work.
    virtual void WaitTexture();
    // Moves the picture into host memory; a frame without a host picture cannot (false).
    virtual bool DownloadToMat(GLDevice* /*device*/) { return false; }
    // Writes the picture (the held image, else the texture read back) as a debug image (see
    // SaveMatImage); false when there is no picture or nothing was written.
    virtual bool SaveImage(GLDevice* device, const std::string& name, const std::string& folder);
    // The size, pixel format and alpha of a CPU picture, when the frame has one.
    virtual bool GetMatWidth(int& /*width*/) const { return false; }
    virtual bool GetMatHeight(int& /*height*/) const { return false; }
    virtual bool GetMatPixelFormat(int& /*format*/) const { return false; }
    virtual bool GetMatAlpha(bool& /*alpha*/) const { return false; }

    // From the texture when it holds content, else from the CPU picture; the answer is cached, and
    // the cache (-1 at first) is returned when neither answers.
    int GetWidth();
    int GetHeight();
    PairF GetSize();
    double GetAspectRatio();
    int GetPixelFormat();
    bool GetAlphaFlag();
    void SetPixelFormat(int format, bool hasAlpha);
    void SetAspectRatio(double ratio) { aspectRatio = ratio; }
    // The width/height ratio the picture is shown at (a media stream's sample aspect applied); -1 when
    // the stream gives none. Unlike GetAspectRatio it is never recomputed from the stored pixels.
    void SetDisplayAspectRatio(double ratio) { displayAspect = ratio; }
    double GetDisplayAspectRatio() const { return displayAspect; }
    // How the decoded picture must be turned (degrees) and mirrored vertically to stand upright.
    void SetOrientation(int degrees, bool verticalFlip) {
        rotation = degrees;
        flip = verticalFlip;
    }
    int GetRotation() const { return rotation; }
    bool GetVerticalFlip() const { return flip; }
    void SetSize(int newWidth, int newHeight);
    void SetSizeFromPair(const PairF& size);

    bool HasTexture() const { return texture != nullptr; }
    Texture2D* GetTexture() const { return texture; }
    // Detaches the texture; the caller becomes its holder.
    Texture2D* TakeTexture();
    // Gives the texture back to its pool and forgets it.
    void ReleaseTexture();

    ColorParameter* GetColorParameter() const { return colorParameter; }
    void SetColorParameter(ColorParameter* parameter) { colorParameter = parameter; }
    bool IsColorConverted() const { return colorConverted; }
    void SetColorConverted() { colorConverted = true; }
    ValueKey GetDuration() const { return duration; }
    void SetDuration(const ValueKey& value) { duration = value; }
    bool GetReverseFlag() const { return reverse; }
    void SetReverseFlag(bool value) { reverse = value; }
    // Where an interpolated frame lies between its two source frames (0 for a source frame).
    double GetMidRatio() const { return midRatio; }
    void SetMidRatio(double value) { midRatio = value; }

protected:
    bool TextureHasContent() const;
    // Marks the texture as synchronised; true when an earlier call did so already (atomic, so only
    // the first of several drawing threads uploads).
    bool MarkTextureSynced() { return textureSynced.exchange(true); }

    int width = -1;
    int height = -1;
    double aspectRatio = -1.0;
    int rotation = 0;
    bool flip = false;
    double displayAspect = -1.0;
    int pixelFormat = 0;
    bool alpha = false;
    ColorParameter* colorParameter = nullptr;
    Texture2D* texture = nullptr;
    bool textureReady = false;
    bool reverse = false;
    ValueKey duration = 0.0;
    bool colorConverted = false;
    double midRatio = 0.0;
    std::atomic<bool> textureSynced{false};
};
