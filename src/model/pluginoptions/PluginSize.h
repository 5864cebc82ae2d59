#pragma once
// A size value of an option ("width,height").

struct PluginSize {
    float width = 0;
    float height = 0;
};
