#include "probes/IntelProbe/IntelProbe.h"

int main(int argc, char**) {
    return IntelProbeMain(argc);
}
