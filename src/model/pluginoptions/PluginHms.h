#pragma once
// A time value of an option ("h,m,s").

#include <cstdint>

struct PluginHms {
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
};
