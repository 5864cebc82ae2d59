#pragma once
// A libheif error as an exception: its code, subcode and message. Thrown inside the HEIC decoding
// functions and caught there.

#include <stdexcept>
#include <string>

class HEICException : public std::runtime_error {
public:
    HEICException(int code, int subcode, const std::string& message);
    ~HEICException() override;

    int Code() const { return code; }
    int Subcode() const { return subcode; }

private:
    int code;
    int subcode;
};
