#pragma once

// Private to fx_low: not in the fixture's public list.
inline int LowDetailValue() { return 1; }
