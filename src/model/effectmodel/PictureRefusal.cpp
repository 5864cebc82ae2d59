#include "src/model/effectmodel/PictureRefusal.h"

#include <cctype>

PictureRefusal::PictureRefusal(Kind kind, std::string path, const std::string& message, int64_t width,
                               int64_t height)
    : std::runtime_error(message), kind(kind), path(std::move(path)), width(width), height(height) {}

PictureRefusal::~PictureRefusal() = default;

PictureRefusal PictureRefusal::Damage(const std::string& path, const std::string& detail) {
    // Libraries end some reasons with a line break (libheif's codec errors), which would reach the
    // report and the command line's JSON.
    std::string text = detail;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return PictureRefusal(Damaged, path, text.empty() ? std::string("its data cannot be read") : text);
}
