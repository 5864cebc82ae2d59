#pragma once
// The transform control the controller factory makes (GLTransformCtrl), released to the caller.

class GLCtrlBase;

GLCtrlBase* MakeTransformControlStandIn();
