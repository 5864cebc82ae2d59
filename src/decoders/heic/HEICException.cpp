#include "src/decoders/heic/HEICException.h"

#include <cctype>

namespace {

// libheif ends some messages (its codec plug-ins' errors) with a line break, which would reach the
// log, the import report and the command line's JSON.
std::string WithoutTrailingSpace(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

}  // namespace

HEICException::HEICException(int code, int subcode, const std::string& message)
    : std::runtime_error(WithoutTrailingSpace(message)), code(code), subcode(subcode) {}

HEICException::~HEICException() = default;
