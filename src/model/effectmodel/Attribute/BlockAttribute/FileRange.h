#pragma once
// A range of file or source-file time of a block: start, length (negative when it runs backwards)
// and the total length of its domain.

#include "src/foundation/utils/TimeKey.h"

struct FileRange {
    TimeKey start;
    TimeKey length;
    TimeKey total;
};
