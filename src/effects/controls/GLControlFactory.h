#pragma once

#include <functional>
#include <memory>

class GLCtrlBase;

// Makes the controls a GLController builds itself (the default transform control and the built-in
// reference-line, split and viewport controls) and reaches the calls only those kinds have. The
// default makes plain controls that take no input; the editing controllers plug their own in.
class GLControlFactory {
public:
    virtual ~GLControlFactory() = default;
    virtual std::unique_ptr<GLCtrlBase> MakeTransformControl();
    virtual std::unique_ptr<GLCtrlBase> MakeRefLineControl();
    virtual std::unique_ptr<GLCtrlBase> MakeSplitControl();
    virtual std::unique_ptr<GLCtrlBase> MakeViewportControl();
    virtual void SetRefLinesChangedCallback(GLCtrlBase* refLines, std::function<void()> callback);
    virtual void SetViewportEnabled(GLCtrlBase* viewport, bool enabled);
    virtual void ResetSplitPosition(GLCtrlBase* split);
};
