#pragma once
// Video decoding on an NVIDIA GPU. Memory-map mode (CUVID parser, pictures copied into pooled GL
// textures) needs a usable driver; this build carries its decoder cache (size buckets, reuse by
// reconfiguring, trimming) and the paths that follow when the mode is not available: FFmpeg's own
// CUDA decoding, then software. A failing hardware decode or send marks the decoder failed, so the
// media decoder restarts the task in software.

#include <map>
#include <memory>
#include <vector>

#include "Decoder/FFmpegDecoder/Video/CuDecoder.h"
#include "Decoder/FFmpegDecoder/Video/VideoDecoder.h"
#include "HardwareApi/CudaApi/CudaApi.h"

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

protected:
    bool OpenCodec() override;
    int SendPacket(AVPacket* packet) override;
    int receiveDecodedFrame(std::shared_ptr<MediaFrame>& frame) override;
    void FlushCodec() override;

    // The CUVID sequence callback: configures the decoder for a new format; the decode surfaces.
    int HandleVideoSequence(const CUVIDEOFORMAT& format);
    // The CUVID decode callback: remembers whether the picture is intra-coded and decodes it.
    int HandlePictureDecode(CUVIDPICPARAMS& picture);
    // Reconfigures the current decoder when it can take the size, else creates or reuses one.
    bool ReconfigureDecoder(cudaVideoCodec codec, unsigned width, unsigned height, cudaVideoChromaFormat chroma,
                            int depthMinus8, unsigned surfaces, unsigned displayWidth, unsigned displayHeight);
    // Reuses a cached decoder that can take the size (unless exact), else creates one at a bucket size.
    bool CreateDecoder(cudaVideoCodec codec, unsigned width, unsigned height, cudaVideoChromaFormat chroma,
                       int depthMinus8, unsigned surfaces, int targetWidth, int targetHeight, bool exact);
    // Destroys the oldest cached decoders until one more fits under clamp(trackVidCount, 1, 5).
    void TrimDecoderCache();
    void DestroyDecoders();

    CUVIDDECODECREATEINFO createInfo{};
    CUvideodecoder cuvid = nullptr;
    std::vector<std::shared_ptr<CuDecoder>> decoderCache;
    std::shared_ptr<CuDecoder> currentDecoder;
    bool forceReconfigure = false;
    std::map<int32_t, bool> keyFrames;

private:
    // The CUVID path; false here unless a context exists and the stream suits it.
    bool OpenMemoryMap();

    CUcontext cuctx = nullptr;
    CUvideoctxlock vidlock = nullptr;
    bool decodeFailed = false;
    int64_t frameDuration = 0;
};
