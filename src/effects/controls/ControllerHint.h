#pragma once

#include <string>

// A status hint a control hands its host: what a modifier (mask 1 Control, 2 Alt, 4 Shift) or the
// pointer does where the pointer is.
struct ControllerHint {
    int modifierMask = 0;
    int kind = 0;
    std::string text;
};
