#include "probes/NvidiaProbe/NvidiaProbe.h"

int main(int argc, char**) {
    return NvidiaProbeMain(argc);
}
