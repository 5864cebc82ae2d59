#pragma once
// One frame of a media block held still: its inserted time lengthens the file timeline at the
// freeze point, its coverage replaces the footage that follows. The four stored times persist; the
// curve and block positions are derived by every segment rebuild.

#include "src/foundation/utils/TimeKey.h"

class IBlockAttribute;

class FrozenFrame {
public:
    // Coverage (freezeTime, 0) and derived times 0.
    FrozenFrame(IBlockAttribute* owner, const TimeKey& freezeTime, const TimeKey& insertedDuration);

    // mInsertedDuration + mCoverageSourceFileDuration; a frame needs more than 0.
    TimeKey TotalLength() const;
    TimeKey CoverageEnd() const;
    // Its length in source-block time: mInsertedDuration + mCoverageCurveDuration.
    TimeKey SourceBlockLength() const;

    IBlockAttribute* mOwner = nullptr;
    TimeKey mInsertdSourceFileTime;
    TimeKey mInsertedDuration;
    TimeKey mCoverageSourceFileTime;
    TimeKey mCoverageSourceFileDuration;
    TimeKey mInsertedCurveTime;
    TimeKey mCoverageCurveTime;
    TimeKey mCoverageCurveDuration;
    TimeKey mFileTime;
    TimeKey mSourceBlockTime;
};
