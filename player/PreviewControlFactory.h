#pragma once
// The control factory of the preview screens: the split control is the real before/after line
// (GLSplitCtrl); the other built-in controls are the default factory's until the editing controllers
// bring theirs.

#include <memory>

#include "pluginbase/OpenGL/GLController/GLControlFactory.h"

class PreviewControlFactory : public GLControlFactory {
public:
    std::unique_ptr<GLCtrlBase> MakeSplitControl() override;
    void ResetSplitPosition(GLCtrlBase* split) override;
};
