#pragma once
// The control factory of the preview screens: the split control is the real before/after line
// (GLSplitCtrl); the viewport control offers "Export Image" on a right click; the other built-in
// controls are the default factory's until the editing controllers bring theirs.

#include <memory>

#include "src/effects/controls/GLControlFactory.h"
#include "src/effects/controls/PopupContent.h"

class PreviewControlFactory : public GLControlFactory {
public:
    std::unique_ptr<GLCtrlBase> MakeSplitControl() override;
    std::unique_ptr<GLCtrlBase> MakeViewportControl() override;
    void ResetSplitPosition(GLCtrlBase* split) override;

    // The preview's right-click menu: its entries go straight into the root menu, and the panel acts
    // on "ExportCurrentImage".
    static PopupContent ViewMenu();
};
