#pragma once
// The CUDA device probe: loads the CUDA driver at run time ("libcuda.so.1") and lists its devices
// as device lines (or a table with any argument). Exit code 0 when a device was listed, -1 otherwise.

int NvidiaProbeMain(int argc);
