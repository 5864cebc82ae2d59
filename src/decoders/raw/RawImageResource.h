#pragma once
// The resource of a camera RAW or DNG file. Adding one reads only the embedded thumbnail; the
// full picture is developed by LibRaw when it is decoded.

#include <memory>

#include "src/decoders/image/StillImageResource.h"

class CVFrame;

class RawImageResource : public StillImageResource {
public:
    RawImageResource();
    ~RawImageResource() override;

    // The developed picture, 8-bit R, G, B (A); the stream then describes it. Empty for another
    // resource class. A file LibRaw cannot develop throws PictureRefusal (Damaged) with LibRaw's
    // reason: its thumbnail never stands in. File errors throw.
    static std::shared_ptr<CVFrame> DecodeImage(const std::shared_ptr<Resource>& resource);

protected:
    std::shared_ptr<StillImageStream> MakeStream() const override;
};
