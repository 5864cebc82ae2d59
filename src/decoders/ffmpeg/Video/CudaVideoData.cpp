/*
 * Holds a texture for one lease and recycles it under that lease when destroyed.
 */
#include "src/decoders/ffmpeg/Video/CudaVideoData.h"

#include "src/decoders/ffmpeg/Video/CudaTexture.h"

CudaVideoData::CudaVideoData(std::shared_ptr<CudaTexture> texture, uint64_t lease)
    : texture(std::move(texture)), lease(lease) {}

CudaVideoData::~CudaVideoData() {
    if (texture) texture->Recycle(lease);
}
