// DriverProbe: prints the graphics adapters for the driver warning dialog and exits.
#include <cstdio>

#include "src/platform/probes/driver/DriverProbe.h"

int main() {
    std::string vendor;
    std::string renderer;
    DriverProbe::QueryRenderer(vendor, renderer);
    const std::string text = DriverProbe::Format(DriverProbe::ListCards("/sys/class/drm"), vendor, renderer);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
