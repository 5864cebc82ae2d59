#include "Decoder/FFmpegDecoder/Video/CudaVideoData.h"

#include "Decoder/FFmpegDecoder/Video/CudaTexture.h"

CudaVideoData::CudaVideoData(std::shared_ptr<CudaTexture> texture, uint64_t lease)
    : texture(std::move(texture)), lease(lease) {}

CudaVideoData::~CudaVideoData() {
    if (texture) texture->Recycle(lease);
}
