#pragma once

// Marks the controller's built-in controls (split view, reference lines, viewport).
class GLExtraCtrl {
public:
    virtual ~GLExtraCtrl() = default;
};
