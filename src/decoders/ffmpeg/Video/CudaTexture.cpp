/*
 * Hands a pooled texture back to its decoder, or takes its CUDA and GL parts down in an order the
 * calls rely on: the planes are unmapped and unregistered before the stream and the GL texture go.
 */
#include "src/decoders/ffmpeg/Video/CudaTexture.h"

#include "src/decoders/ffmpeg/Video/VideoDecoderCUDA.h"
#include "src/decoders/cuda/CudaApi/CudaApi.h"
#include "src/gl/opengl/Texture2D.h"

void CudaTexture::Recycle(uint64_t forLease) {
    if (VideoDecoderCUDA* owner = ownerDecoder) owner->GiveBackTexture(shared_from_this(), forLease);
}

void CudaTexture::Recycle() {
    if (VideoDecoderCUDA* owner = ownerDecoder) owner->GiveBackTexture(shared_from_this(), 0);
}

void CudaTexture::Release() {
    if (sharedTex) {
        for (CUgraphicsResource* resource : {&cudaYResource, &cudaUResource, &cudaVResource}) {
            if (!*resource) continue;
            CudaApi::cuGraphicsUnmapResources(1u, resource, cmdStream);
            CudaApi::cuGraphicsUnregisterResource(*resource);
        }
    }
    // Waits for work still queued on the stream, the unmaps above included, before the GL texture
    // is released.
    if (cmdStream) {
        CudaApi::cuStreamSynchronize(cmdStream);
        CudaApi::cuStreamDestroy(cmdStream);
    }
    if (sharedTex) sharedTex->Release();
    sharedTex = nullptr;
    cudaYResource = cudaUResource = cudaVResource = nullptr;
    cuArrayY = cuArrayU = cuArrayV = nullptr;
    cmdStream = nullptr;
}
