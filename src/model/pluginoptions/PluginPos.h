#pragma once
// A position value of an option ("x,y").

struct PluginPos {
    float x = 0.0f;
    float y = 0.0f;
};
