#pragma once
// One row of the output-resolution table: the dots per inch (0: the source's own) and the text
// shown for it in the current language.

#include <cstdint>

#include <QString>

struct DpiOption {
    int32_t dpi = 0;
    QString text;
};
