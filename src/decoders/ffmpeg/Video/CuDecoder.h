#pragma once
// One CUVID decoder kept by the CUDA video decoder for reuse: the record it was created with (its
// maximum size stays that of the creation), its handle, and whether it displayed interlaced pictures
// (such a decoder is never reused or reconfigured).

#include <ffnvcodec/dynlink_loader.h>

struct CuDecoder {
    CUVIDDECODECREATEINFO createInfo{};
    CUvideodecoder cuvid = nullptr;
    bool interlaced = false;
};
