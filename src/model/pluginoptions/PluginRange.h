#pragma once
// A range value of an option: two numbers in the order of the text.

struct PluginRange {
    double first = 0;
    double second = 0;
};
