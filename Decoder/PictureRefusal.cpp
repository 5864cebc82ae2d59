/*
 * An exception that carries the picture's path and size beside its message, so whoever catches it
 * can report them without parsing text.
 */
#include "Decoder/PictureRefusal.h"

PictureRefusal::PictureRefusal(Kind kind, std::string path, const std::string& message, int64_t width,
                               int64_t height)
    : std::runtime_error(message), kind(kind), path(std::move(path)), width(width), height(height) {}

PictureRefusal::~PictureRefusal() = default;

PictureRefusal PictureRefusal::Damage(const std::string& path, const std::string& detail) {
    // An empty detail is replaced by a general phrase, so the message still gives a reason.
    return PictureRefusal(Damaged, path, detail.empty() ? std::string("its data cannot be read") : detail);
}
