/*
 * Starts a still with no coverage and computes its lengths on demand from the public fields, so
 * they follow later changes.
 */
#include "src/model/effectmodel/Attribute/BlockAttribute/FrozenFrame.h"

FrozenFrame::FrozenFrame(IBlockAttribute* owner, const TimeKey& freezeTime, const TimeKey& insertedDuration)
    : mOwner(owner),
      mInsertdSourceFileTime(freezeTime.value),
      mInsertedDuration(insertedDuration.value),
      mCoverageSourceFileTime(freezeTime.value) {}

TimeKey FrozenFrame::TotalLength() const {
    return mInsertedDuration + mCoverageSourceFileDuration;
}

TimeKey FrozenFrame::CoverageEnd() const {
    return mCoverageSourceFileTime + mCoverageSourceFileDuration;
}

// Covered footage counts by its curve length: 500 inserted plus 400 covered gives 900.
TimeKey FrozenFrame::SourceBlockLength() const {
    return mInsertedDuration + mCoverageCurveDuration;
}
