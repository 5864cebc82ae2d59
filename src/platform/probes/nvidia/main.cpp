/*
 * Hands the argument count to the probe and returns its result.
 */
#include "src/platform/probes/nvidia/NvidiaProbe.h"

int main(int argc, char**) {
    return NvidiaProbeMain(argc);
}
