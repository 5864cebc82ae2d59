#pragma once
// One piece of a block's timeline inside which every time domain runs linearly or through the
// speed curve alone: footage (no frozen frame) or a frozen frame's still followed by the footage
// it covers. Held by both segment indexes of the block duration.

#include <memory>

#include "src/foundation/utils/TimeKey.h"

class FrozenFrame;

struct FileSegment {
    TimeKey sourceFileStart;
    TimeKey sourceFileDuration;
    TimeKey curveStart;
    TimeKey curveDuration;
    TimeKey fileStart;
    TimeKey fileDuration;
    TimeKey sourceBlockStart;
    TimeKey sourceBlockDuration;
    std::shared_ptr<FrozenFrame> frozenFrame;

    TimeKey SourceFileEnd() const { return sourceFileStart + sourceFileDuration; }
    TimeKey FileEnd() const { return fileStart + fileDuration; }
    TimeKey SourceBlockEnd() const { return sourceBlockStart + sourceBlockDuration; }
};
