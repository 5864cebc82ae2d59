#pragma once
// The graphics adapters as the driver warning dialog reads them: one CR LF line per adapter with
// three TAB-separated fields, "provider:<vendor>", "name:<model>" and "driver:<driver>". The
// vendor comes from the DRM cards' PCI vendor ids, the model from the OpenGL renderer on EGL.

#include <string>
#include <vector>

class DriverProbe {
public:
    struct Card {
        unsigned vendorId = 0;
        std::string driver;
    };

    // The vendor name of a PCI vendor id ("NVIDIA", "Advanced Micro Devices, Inc.", "Intel
    // Corporation"); empty for any other.
    static std::string VendorName(unsigned vendorId);
    // The cards below a DRM class folder (/sys/class/drm): "card<N>" entries with a device
    // vendor file, each PCI device once, in card order.
    static std::vector<Card> ListCards(const std::string& drmFolder);
    // The OpenGL vendor and renderer of a surfaceless EGL context; false when none can be made.
    static bool QueryRenderer(std::string& vendor, std::string& renderer);
    // The lines: one per card; without a card, one for the renderer's own vendor (software
    // rendering). Tabs and line breaks in the texts become blanks.
    static std::string Format(const std::vector<Card>& cards, const std::string& glVendor,
                              const std::string& renderer);
};
