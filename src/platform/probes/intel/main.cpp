/*
 * Hands the argument count to the probe and returns its result.
 */
#include "src/platform/probes/intel/IntelProbe.h"

int main(int argc, char**) {
    return IntelProbeMain(argc);
}
