#pragma once
// The transform control the controller factory makes, released to the caller. Kept apart from the
// transformer because the control's headers and the rectangle geometry both name a MouseShape.

class GLCtrlBase;

GLCtrlBase* MakeTransformControlStandIn();
