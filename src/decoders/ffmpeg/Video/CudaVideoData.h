#pragma once
// The device data of a frame the CUDA video decoder displayed: the pooled texture holding its
// picture and the use of that texture it belongs to. Going away gives the texture back to the pool.

#include <cstdint>
#include <memory>

#include "src/decoders/ffmpeg/FFmpegVideoData.h"

struct CudaTexture;

class CudaVideoData : public FFmpegVideoData {
public:
    CudaVideoData(std::shared_ptr<CudaTexture> texture, uint64_t lease);
    ~CudaVideoData() override;

    const std::shared_ptr<CudaTexture>& GetTexture() const { return texture; }
    uint64_t GetLease() const { return lease; }

private:
    std::shared_ptr<CudaTexture> texture;
    uint64_t lease;
};
