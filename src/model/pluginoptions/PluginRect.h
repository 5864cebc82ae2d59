#pragma once
// A rectangle value of an option: four numbers in the order of the text.

struct PluginRect {
    float v0 = 0;
    float v1 = 0;
    float v2 = 0;
    float v3 = 0;
};
