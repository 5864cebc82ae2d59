#pragma once

// Marks the controller's built-in controls (split view, reference lines, viewport); the host tells them
// from effect controls by casting to it.
class GLExtraCtrl {
public:
    virtual ~GLExtraCtrl() = default;
};
