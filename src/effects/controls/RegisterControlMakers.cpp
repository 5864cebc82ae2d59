/*
 * Registers two makers that return raw pointers to new controls; release() gives up the smart
 * pointer's ownership, so the receiver must take it.
 */
#include "src/effects/controls/RegisterControlMakers.h"

#include "src/gl/frames/ControlMakers.h"
#include "src/effects/controls/GLControlFactory.h"
#include "src/effects/controls/GLCropCtrl.h"
#include "src/effects/controls/GLCtrlBase.h"

void RegisterControlMakers() {
    ControlMakers::Register("GLCropCtrl", [] { return static_cast<GLCtrlBase*>(new GLCropCtrl()); });
    ControlMakers::Register("GLTransformer", [] { return GLControlFactory().MakeTransformControl().release(); });
}
