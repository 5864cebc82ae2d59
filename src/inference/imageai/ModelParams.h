#pragma once
// One model of a category described by its option values (style, scale, ...; never the size).
// Two ModelParams name the same model when their option maps are equal.

#include <map>
#include <string>

struct ModelParams {
    std::map<std::string, std::string> options;
    std::string category;

    // The value of the "scale" option without its first letter ("x4" is 4); 1 when there is no
    // such option or the number is below 2.
    int GetScale() const;
    // "name:value" pairs in option-name order joined by ", ", as log lines show them.
    std::string ToLogText() const;
};
