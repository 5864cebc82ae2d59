#pragma once
// The resource of a HEIC or AVIF file. The preview comes from the embedded thumbnail; the full
// picture is the primary image, decoded by libheif.

#include <memory>

#include "src/decoders/image/StillImageResource.h"

class CVFrame;

class HEICResource : public StillImageResource {
public:
    HEICResource();
    ~HEICResource() override;

    // The primary image (the thumbnail when it cannot be decoded), 8-bit R, G, B (A), with the
    // stream's colour parameters; the stream then describes the decoded picture. Empty for another
    // resource class or when nothing decodes. File errors throw.
    static std::shared_ptr<CVFrame> DecodeImage(const std::shared_ptr<Resource>& resource);

protected:
    std::shared_ptr<StillImageStream> MakeStream() const override;
};
