#pragma once
// The process-wide switch that lets AI work run. The player clears it while it cancels an export
// or waits for its preview thread to become idle, and sets it again afterwards; AI effects read it
// before each unit of work (a pass, a tile) and stop with a false answer when it is false. True at
// start. Written only with atomic exchanges, read with atomic loads.

#include <atomic>

extern std::atomic<bool> AIProcessingEnabled;
