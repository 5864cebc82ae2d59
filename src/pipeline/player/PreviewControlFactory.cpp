/*
 * Builds the preview screens' split and viewport controls and hands them out as GLCtrlBase, so the
 * code that asks for them needs neither concrete type.
 */
#include "src/pipeline/player/PreviewControlFactory.h"

#include "src/effects/controls/GLViewportCtrl.h"
#include "src/effects/split/GLSplitCtrl.h"

std::unique_ptr<GLCtrlBase> PreviewControlFactory::MakeSplitControl() {
    return std::make_unique<GLSplitCtrl>();
}

std::unique_ptr<GLCtrlBase> PreviewControlFactory::MakeViewportControl() {
    auto viewport = std::make_unique<GLViewportCtrl>();
    viewport->SetContextMenu(ViewMenu());
    return viewport;
}

void PreviewControlFactory::ResetSplitPosition(GLCtrlBase* split) {
    // The cast gives null for a null pointer or a control of another type, and the call then does
    // nothing.
    if (auto* control = dynamic_cast<GLSplitCtrl*>(split)) control->ResetSplitPosition();
}

PopupContent PreviewControlFactory::ViewMenu() {
    PopupContent exportImage;
    exportImage.id = 2;  // not checkable
    exportImage.name = "ExportCurrentImage";
    exportImage.flag = 1;  // enabled
    PopupContent menu;
    menu.id = 2;
    menu.name = "GLViewportCtrl";
    menu.flag = 1;
    menu.children = {exportImage};
    return menu;
}
