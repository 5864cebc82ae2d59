#pragma once
// Exceptions of the inference runtime layer, with the names the OpenVINO runtime uses.

#include <stdexcept>
#include <string>

namespace ov {

// Any failure the runtime reports; what() carries its text.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& what) : std::runtime_error(what) {}
};

// An infer request was started or changed while it was still running.
class Busy : public Exception {
public:
    explicit Busy(const std::string& what) : Exception(what) {}
};

}  // namespace ov
