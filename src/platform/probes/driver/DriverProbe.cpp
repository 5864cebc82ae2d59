/*
 * Gathers the graphics cards from a DRM class folder and the OpenGL strings from a short-lived EGL
 * context, then formats both as text lines. ListCards and QueryRenderer work independently, and
 * Format joins their results: the cards decide how many lines there are, while the renderer string
 * supplies the model on each. Without cards, a non-empty renderer still gives one line.
 */
#include "src/platform/probes/driver/DriverProbe.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <GL/gl.h>

#include "src/platform/egl/EglDisplay.h"

namespace {

// A file that is missing or unreadable gives an empty string, which ListCards takes as no vendor.
std::string readFirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string clean(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    }
    return text;
}

}  // namespace

std::string DriverProbe::VendorName(unsigned vendorId) {
    switch (vendorId) {
        case 0x10de:
            return "NVIDIA";
        case 0x1002:
        case 0x1022:
            return "Advanced Micro Devices, Inc.";
        case 0x8086:
            return "Intel Corporation";
        default:
            return {};
    }
}

std::vector<DriverProbe::Card> DriverProbe::ListCards(const std::string& drmFolder) {
    std::vector<std::pair<int, Card>> found;
    std::set<std::string> devices;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(drmFolder, error)) {
        // The length test is needed because all_of is true for an empty range, so a bare "card"
        // would pass.
        const std::string name = entry.path().filename().string();
        // "card0" but not the connectors "card0-HDMI-A-1".
        if (name.rfind("card", 0) != 0 || name.size() == 4 ||
            !std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const std::filesystem::path device = entry.path() / "device";
        const std::string vendor = readFirstLine(device / "vendor");
        if (vendor.empty()) continue;
        // Resolving links makes two entries that lead to one device compare equal, whatever their
        // card names.
        const std::string real = std::filesystem::weakly_canonical(device, error).string();
        if (!devices.insert(real.empty() ? device.string() : real).second) continue;
        Card card;
        card.vendorId = static_cast<unsigned>(std::stoul(vendor, nullptr, 16));
        std::error_code linkError;
        // The last part of the link's target is the driver name: a target ending in drivers/i915
        // gives i915.
        const auto driver = std::filesystem::read_symlink(device / "driver", linkError);
        if (!linkError) card.driver = driver.filename().string();
        found.emplace_back(std::stoi(name.substr(4)), card);
    }
    // Sorted by number, since by name card10 would come before card2.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Card> cards;
    for (auto& [index, card] : found) cards.push_back(card);
    return cards;
}

bool DriverProbe::QueryRenderer(std::string& vendor, std::string& renderer) {
    EglDisplay& display = EglDisplay::Instance();
    if (!display.IsValid()) return false;
    EGLContext context = display.CreateContext(EGL_NO_CONTEXT);
    if (context == EGL_NO_CONTEXT) return false;
    EGLSurface surface = display.CreateHiddenSurface();
    bool ok = false;
    if (display.MakeCurrent(surface, context)) {
        const auto* v = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
        const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        // glGetString may return null, from which a std::string must not be built.
        vendor = v ? v : "";
        renderer = r ? r : "";
        ok = !renderer.empty();
        // Released first, so that neither surface nor context is still current when destroyed.
        display.DoneCurrent();
    }
    if (surface != EGL_NO_SURFACE) display.DestroySurface(surface);
    display.DestroyContext(context);
    return ok;
}

std::string DriverProbe::Format(const std::vector<Card>& cards, const std::string& glVendor,
                                const std::string& renderer) {
    std::string out;
    auto line = [&out](const std::string& vendor, const std::string& model, const std::string& driver) {
        out += "provider:" + clean(vendor) + "\tname:" + clean(model) + "\tdriver:" + clean(driver) + "\r\n";
    };
    if (cards.empty()) {
        if (!renderer.empty()) line(glVendor, renderer, "mesa");
        return out;
    }
    for (const Card& card : cards) {
        const std::string vendor = VendorName(card.vendorId);
        // An id VendorName does not know, such as 0x1234, borrows the OpenGL vendor.
        line(vendor.empty() ? glVendor : vendor, renderer, card.driver);
    }
    return out;
}
