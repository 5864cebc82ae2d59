/*
 * Takes the new control out of its owning pointer, so the caller must delete it.
 */
#include "pluginbase/effects/Transformer/TransformControlStandIn.h"

#include "pluginbase/OpenGL/GLController/GLControlFactory.h"
#include "pluginbase/OpenGL/GLController/GLCtrlBase.h"

GLCtrlBase* MakeTransformControlStandIn() {
    return GLControlFactory().MakeTransformControl().release();
}
