#pragma once
// The shortest span a cut, trim or play-duration change may leave in a block: 10 ms.

#include "src/foundation/utils/TimeKey.h"

inline const TimeKey MinimumDuration{10.0};
