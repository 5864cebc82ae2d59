/*
 * Creates the split control and resets its position; a null pointer or another control type is
 * left alone.
 */
#include "player/PreviewControlFactory.h"

#include "pluginbase/effects/Split/GLSplitCtrl.h"

std::unique_ptr<GLCtrlBase> PreviewControlFactory::MakeSplitControl() {
    return std::make_unique<GLSplitCtrl>();
}

void PreviewControlFactory::ResetSplitPosition(GLCtrlBase* split) {
    if (auto* control = dynamic_cast<GLSplitCtrl*>(split)) control->ResetSplitPosition();
}
