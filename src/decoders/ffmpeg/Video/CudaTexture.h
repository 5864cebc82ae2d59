#pragma once
// One pooled picture texture of the CUDA video decoder: a GL texture of the decoder's device whose
// planes stay registered with CUDA and mapped (with their arrays and a CUDA stream) while the
// texture is pooled, so a decoded picture is copied into it without leaving the GPU. Destroying the
// record never touches the GPU: Release does, with the decoder's GL device current.

#include <cstdint>
#include <memory>

#include <ffnvcodec/dynlink_loader.h>

class Texture2D;
class VideoDecoderCUDA;

struct CudaTexture : public std::enable_shared_from_this<CudaTexture> {
    explicit CudaTexture(VideoDecoderCUDA* owner) : ownerDecoder(owner) {}

    // Gives the texture back to its decoder's free set, unless it was handed out again since `lease`
    // (a frame outliving the decoder's close must not take back a texture that holds a newer picture).
    void Recycle(uint64_t lease);
    // Gives the texture back for its current use.
    void Recycle();
    // Unmaps and unregisters the planes, ends the stream and returns the GL texture to its pool; all
    // fields are empty afterwards. Needs the decoder's GL device current and its context pushed.
    void Release();

    // Cleared by the decoder when it goes, so late recycling finds no owner.
    VideoDecoderCUDA* ownerDecoder = nullptr;
    Texture2D* sharedTex = nullptr;
    CUgraphicsResource cudaYResource = nullptr;
    CUgraphicsResource cudaUResource = nullptr;
    CUgraphicsResource cudaVResource = nullptr;
    CUarray cuArrayY = nullptr;
    CUarray cuArrayU = nullptr;
    CUarray cuArrayV = nullptr;
    CUstream cmdStream = nullptr;
    // Counts the times the texture was taken from the pool; guarded by the owner's pool mutex.
    uint64_t lease = 0;
};
