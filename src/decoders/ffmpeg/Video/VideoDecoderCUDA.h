#pragma once
// Video decoding on an NVIDIA GPU. In memory-map mode the packets go to a CUVID parser whose
// callbacks create or reconfigure a decoder (kept in a cache at bucket sizes), decode, and copy each
// displayed picture with CUDA into a pooled GL texture; the mapping thread then copies (or, above the
// output limit, scales to RGBA) that texture into one of the frame's own. When the mode is not
// available the open goes to FFmpeg's own CUDA decoding, then software. A failing hardware decode or
// send marks the decoder failed, so the media decoder restarts the task in software.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "src/decoders/ffmpeg/Video/CuDecoder.h"
#include "src/decoders/ffmpeg/Video/VideoDecoder.h"
#include "src/decoders/cuda/CudaApi/CudaApi.h"

class CudaVideoData;
class Texture2D;
struct CudaTexture;

class VideoDecoderCUDA : public CudaApi, public VideoDecoder {
public:
    // Loads the driver binding once per process when a device is given; makes a context and its
    // CUVID lock when CUDA is usable. Never fails.
    explicit VideoDecoderCUDA(GLDevice* device);
    ~VideoDecoderCUDA() override;

    // A context with its lock exists, or CUDA is not usable at all in this process.
    bool IsUsable() const;
    bool UsesMemoryMap() override;
    int GetHwPixelFormat() override;

    // The CUVID codec of an FFmpeg codec id; cudaVideoCodec_NumCodecs when CUVID has none.
    static cudaVideoCodec CuvidCodec(int codecId);
    // The texture format id of a chroma format and bit depth (less 8); planes get 2 or 3.
    static int CuvidTextureFormat(cudaVideoChromaFormat chroma, int depthMinus8, int& planes);
    // Decoder sizes that non-exact decoders are created at, in order.
    static constexpr unsigned kBuckets[4][2] = {{1280, 720}, {1920, 1088}, {2560, 1440}, {4096, 2160}};

    // Moves a texture from the used to the free set; `lease` 0 means its current use, any other
    // value must be that use (a texture handed out again since stays where it is).
    void GiveBackTexture(const std::shared_ptr<CudaTexture>& texture, uint64_t lease);

protected:
    bool OpenCodec() override;
    int SendPacket(AVPacket* packet) override;
    int receiveDecodedFrame(std::shared_ptr<MediaFrame>& frame) override;
    void FlushCodec() override;
    void CloseCodec() override;
    // On the mapping thread: the frame's pooled texture becomes a texture of its own.
    void mapToTex(std::shared_ptr<MediaFrame>& frame) override;

    // The CUVID sequence callback: configures the decoder for a new format; the decode surfaces.
    int HandleVideoSequence(const CUVIDEOFORMAT& format);
    // The CUVID decode callback: remembers whether the picture is intra-coded and decodes it.
    int HandlePictureDecode(CUVIDPICPARAMS& picture);
    // Reconfigures the current decoder when it can take the size, else creates or reuses one.
    bool ReconfigureDecoder(cudaVideoCodec codec, unsigned width, unsigned height,
                            cudaVideoChromaFormat chroma, int depthMinus8, unsigned surfaces,
                            unsigned displayWidth, unsigned displayHeight);
    // Reuses a cached decoder that can take the size (unless exact), else creates one at a bucket size.
    bool CreateDecoder(cudaVideoCodec codec, unsigned width, unsigned height, cudaVideoChromaFormat chroma,
                       int depthMinus8, unsigned surfaces, int targetWidth, int targetHeight, bool exact);
    // Destroys the oldest cached decoders until one more fits under clamp(trackVidCount, 1, 5).
    void TrimDecoderCache();
    void DestroyDecoders();
    // The CUVID display callback: maps the picture (one texture per field for interlaced pictures)
    // and queues a frame per texture for mapping; no information means the end of the stream.
    int HandlePictureDisplay(CUVIDPARSERDISPINFO* display);
    // Copies a displayed picture into pooled textures; a picture whose mapping fails is dropped.
    std::vector<std::shared_ptr<CudaTexture>> MapDisplayedPicture(const CUVIDPARSERDISPINFO& display);
    std::shared_ptr<CudaTexture> TakeCudaTexture(uint64_t& lease);
    // A texture of its own holding the picture of `data` (RGBA and fitted when the picture is above
    // the output limit: `converted`); null when the pooled texture no longer holds that picture.
    Texture2D* CopyToOutputTexture(const CudaVideoData& data, bool& converted);
    bool CreateParser(cudaVideoCodec codec, unsigned decodeSurfaces);
    void ParseVideoData(CUVIDSOURCEDATAPACKET& packet);
    void PushContext();
    void PopContext();

    CUVIDDECODECREATEINFO createInfo{};
    CUvideodecoder cuvid = nullptr;
    std::vector<std::shared_ptr<CuDecoder>> decoderCache;
    std::shared_ptr<CuDecoder> currentDecoder;
    bool forceReconfigure = false;
    std::map<int32_t, bool> keyFrames;
    CUvideoparser parser = nullptr;
    // Laid out as CUVIDEOFORMATEX: the stream's header bytes for the parser.
    std::unique_ptr<uint8_t[]> sequenceHeader;
    bool eosSent = false;
    std::mutex poolMutex;
    std::set<std::shared_ptr<CudaTexture>> usedTextures;
    std::set<std::shared_ptr<CudaTexture>> freeTextures;

private:
    // The CUVID path: needs a context, a GL device, a codec and pixel format CUVID takes, and a
    // parser and decoder that the driver makes.
    bool OpenMemoryMap();
    // Gives back every used texture and releases the GPU objects of every free one.
    void ReleaseTextures();

    static int CUDAAPI SequenceCallback(void* user, CUVIDEOFORMAT* format);
    static int CUDAAPI DecodeCallback(void* user, CUVIDPICPARAMS* picture);
    static int CUDAAPI DisplayCallback(void* user, CUVIDPARSERDISPINFO* display);

    CUcontext cuctx = nullptr;
    CUvideoctxlock vidlock = nullptr;
    bool decodeFailed = false;
    int64_t frameDuration = 0;
};
