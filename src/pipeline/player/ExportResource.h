#pragma once
// One pass of one picture in an export group: its input (or finished) image, the picture, the pass
// index and the planned sizes around the pass's effect.

#include <cstdint>
#include <memory>
#include <string>

#include "src/foundation/utils/PairF.h"

class Effect;
class HostImage;
class Resource;

struct ExportResource {
    // What made the picture fail in the group export: its source file (gone, or not a picture the
    // decoders read) or its processing. A failed record comes off the output queue without a
    // picture; the rest of the group goes on.
    // SourceChanged: the file is no longer the picture that was added (another size).
    enum class Failure { None, SourceMissing, SourceUnreadable, SourceChanged, Processing };

    std::shared_ptr<HostImage> image;
    std::shared_ptr<Resource> resource;
    // -1 for the first pass of a picture.
    int32_t step = -1;
    // The index at which the picture is final.
    int32_t lastStep = 0;
    PairF size;
    std::shared_ptr<Effect> effect;
    // (0, 0) keeps the size.
    PairF inSize;
    PairF outSize;

    Failure failure = Failure::None;
    std::string error;  // why, in words for the log

    void SetSizes(const PairF& in, const PairF& out) {
        inSize = in;
        outSize = out;
    }
    void Fail(Failure kind, std::string why) {
        failure = kind;
        error = std::move(why);
    }
    bool Failed() const { return failure != Failure::None; }
};

std::shared_ptr<ExportResource> MakeExportResource(const std::shared_ptr<Resource>& resource, int32_t step,
                                                   int32_t lastStep, const PairF& size,
                                                   const std::shared_ptr<Effect>& effect);
