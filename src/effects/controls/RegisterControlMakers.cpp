#include "pluginbase/OpenGL/GLController/RegisterControlMakers.h"

#include "frames/ControlMakers.h"
#include "pluginbase/OpenGL/GLController/GLControlFactory.h"
#include "pluginbase/OpenGL/GLController/GLCropCtrl.h"
#include "pluginbase/OpenGL/GLController/GLCtrlBase.h"

void RegisterControlMakers() {
    ControlMakers::Register("GLCropCtrl", [] { return static_cast<GLCtrlBase*>(new GLCropCtrl()); });
    ControlMakers::Register("GLTransformer", [] { return GLControlFactory().MakeTransformControl().release(); });
}
