#pragma once

#include <cstdint>
#include <vector>

#include "src/gl/opengl/ImagePixelFormat.h"
#include "src/foundation/utils/PairF.h"

struct AVFrame;
class ColorParameter;
struct __GLsync;
class TexturePool;

// An image held on the graphics card in one of the ImagePixelFormat layouts, one GL texture per plane.
// Handed out by a device's TexturePool and given back with Release, which keeps the GL storage for the
// next user. Fences order its use across contexts: a fill ends with InsertFence, a reader on another
// context calls WaitFence first. Used by one thread at a time, with a device of the shared context held.
class Texture2D {
public:
    // Textures above this many pixels live in the large-texture store of the global context.
    static constexpr int64_t kLargeTextureArea = 7680LL * 4320LL;
    static constexpr uint64_t kFenceTimeoutNs = 1000000000ULL;

    // Made only by a TexturePool (or the global context); generates the four plane names.
    explicit Texture2D(TexturePool* pool);
    // Destroys a texture that belongs to no one any more; GL objects are deleted when asked (a
    // context of the share group must then be current).
    static void Destroy(Texture2D* texture, bool deleteGLObjects);

    void Resize(int width, int height, ImagePixelFormat format);
    // Resizes to the default texture format (DefaultTextureFormat), with a multisample store of that
    // format beside the planes when samples is above 0.
    void ResizeMultisample(int width, int height, int samples);
    void Create(const void* data, int width, int height, int alignment, ImagePixelFormat format);
    // Uploads every plane of a decoded frame. A format without an id of its own is converted to RGBA
    // with libswscale first; rows are uploaded byte-exact (repacked where the line size is not a whole
    // number of pixels). A frame that cannot be read safely is refused with an error logged. The
    // conversion reads YUV and grey with the matrix and range of `colour`, the description the input
    // transform is given for the frame, where it has them, else with the frame's own tags.
    void UploadAVFrame(const AVFrame* frame, const ColorParameter* colour = nullptr);
    // Reads a plane of the texture attached to the bound read frame buffer into host memory.
    void Export(void* data, int plane, int alignment);
    void InsertFence();
    void WaitFence();

    unsigned GetTextureId(int selector) const;
    void BindPlane(int selector, unsigned target);
    unsigned GetTarget() const;
    void GetPlaneSize(int plane, int& width, int& height) const;
    void GetSize(int& width, int& height) const;
    PairF GetSizePair() const;
    ImagePixelFormat GetFormat() const { return mState.format; }
    bool IsRgb() const { return static_cast<int>(mState.format) <= 6; }
    bool IsYuv() const { return TextureFormatIsYuv(mState.format); }
    bool HasAlpha() const { return TextureFormatHasAlpha(mState.format); }
    bool IsSemiPlanar() const { return TextureFormatIsSemiPlanar(mState.format); }
    bool IsPacked() const { return mState.format == ImagePixelFormat::AYUV64; }
    bool IsHalfFloat() const { return mState.format == ImagePixelFormat::RGBA16F; }
    int GetBitsMinus8() const { return TextureFormatBitsMinus8(mState.format); }
    // Where a subsampled frame's chroma samples sit on its luma grid, as texture coordinates: the
    // chroma of luma coordinate uv is read (bilinearly) at uv * scale + shift, so chroma is
    // interpolated at the siting the frame declares instead of repeated in blocks. Other textures
    // give scale 1 and shift 0.
    void GetChromaSampling(float scale[2], float shift[2]) const;
    int GetCapacityWidth() const { return mState.capacityWidth; }
    int GetCapacityHeight() const { return mState.capacityHeight; }
    int64_t GetCapacityArea() const {
        return static_cast<int64_t>(mState.capacityWidth) * mState.capacityHeight;
    }
    int GetRowLength(int plane) const { return mState.rowLength[plane]; }
    bool HasFence() const { return mState.fence != nullptr; }

    void SetContentValid(bool valid) { mState.contentValid = valid; }
    bool GetContentValid() const { return mState.contentValid; }
    // The text must outlive the texture's use.
    void SetName(const char* name) { mState.name = name ? name : ""; }
    const char* GetName() const { return mState.name; }

    void Release();
    static void ReleaseHeld(Texture2D*& holder);
    static void Discard(Texture2D*& holder);

    TexturePool* GetPool() const { return mState.pool; }
    void SetPool(TexturePool* pool) { mState.pool = pool; }

private:
    ~Texture2D();
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    // Everything the size guard exchanges between two textures.
    struct State {
        unsigned names[4] = {0, 0, 0, 0};
        unsigned multisampleName = 0;
        AVFrame* frame = nullptr;
        int alignment = 1;
        ImagePixelFormat format = ImagePixelFormat::RGBA;
        int width = 0;
        int height = 0;
        int rowLength[4] = {0, 0, 0, 0};
        int chromaWidth = 0;
        int chromaHeight = 0;
        int chromaLocation = 0;  // AVChromaLocation of the uploaded frame
        bool contentValid = false;
        int allocatedWidth = 0;
        int allocatedHeight = 0;
        ImagePixelFormat allocatedFormat = ImagePixelFormat::RGBA;
        int capacityWidth = 0;
        int capacityHeight = 0;
        TexturePool* pool = nullptr;
        __GLsync* fence = nullptr;
        std::vector<__GLsync*> retiredFences;
        const char* name = "";
    };

    // Where the bytes of one plane come from in an upload, and the row length GL reads them with.
    struct PlaneSource {
        const uint8_t* data = nullptr;
        int rowLength = 0;
        std::vector<uint8_t> packed;
    };

    static void PlaneSizeOf(ImagePixelFormat format, int width, int height, int plane, int& planeWidth,
                            int& planeHeight);
    // Checks every plane of `frame` for `format` without touching the texture; false (logged) when a
    // plane is missing or narrower than its rows.
    static bool PreparePlanes(const AVFrame* frame, ImagePixelFormat format, PlaneSource planes[4]);
    static void FreeHeldFrame(AVFrame*& frame);
    void SetFormatAndSize(int width, int height, ImagePixelFormat format);
    void SizeGuard(int width, int height);
    void SpecifyPlane(int plane, const void* data);
    void RecordAllocation();
    void DeleteRetiredFences();
    void DropFrame();
    void UploadPlanes(const PlaneSource planes[4]);

    State mState;
};
