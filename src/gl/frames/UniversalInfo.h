#pragma once
// Base of the information record a render pass hands to every effect's filter; effects convert it
// to the record of their kind of media.

#include <cstdint>

class UniversalInfo {
public:
    UniversalInfo() = default;
    UniversalInfo(const UniversalInfo&) = default;
    UniversalInfo& operator=(const UniversalInfo&) = default;
    virtual ~UniversalInfo() = default;

    int64_t reserved1 = 0;
    int64_t reserved2 = 0;
};
