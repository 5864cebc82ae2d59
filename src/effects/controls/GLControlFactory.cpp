/*
 * Builds the controls and reaches the calls of one kind by downcasting the base pointer, so null
 * or a control of another kind is passed over without effect. Three makers return dedicated
 * classes; the split maker returns a named placeholder that ignores binding and painting.
 */
#include "src/effects/controls/GLControlFactory.h"

#include <string>

#include "src/effects/controls/GLCtrlBase.h"
#include "src/effects/controls/GLExtraCtrl.h"
#include "src/effects/controls/GLRefLineCtrl.h"
#include "src/effects/controls/GLTransformCtrl.h"
#include "src/effects/controls/GLViewportCtrl.h"

namespace {

// A control of a kind that takes no input and draws nothing.
class PlainCtrl : public GLCtrlBase {
public:
    explicit PlainCtrl(std::string name) : mName(std::move(name)) {}
    std::string GetName() override { return mName; }
    void BindEffect(const std::shared_ptr<Effect>&) override {}
    void Paint(TimeKey) override {}

private:
    std::string mName;
};

// The inherited constructor takes the name, so the class adds nothing but its second base.
class PlainExtraCtrl final : public PlainCtrl, public GLExtraCtrl {
public:
    using PlainCtrl::PlainCtrl;
};

}  // namespace

std::unique_ptr<GLCtrlBase> GLControlFactory::MakeTransformControl() {
    return std::make_unique<GLTransformCtrl>();
}

std::unique_ptr<GLCtrlBase> GLControlFactory::MakeRefLineControl() {
    return std::make_unique<GLRefLineCtrl>();
}

std::unique_ptr<GLCtrlBase> GLControlFactory::MakeSplitControl() {
    return std::make_unique<PlainExtraCtrl>("GLSplit");
}

std::unique_ptr<GLCtrlBase> GLControlFactory::MakeViewportControl() {
    return std::make_unique<GLViewportCtrl>();
}

void GLControlFactory::SetRefLinesChangedCallback(GLCtrlBase* refLines, std::function<void()> callback) {
    auto* control = dynamic_cast<GLRefLineCtrl*>(refLines);
    if (!control) return;
    // An empty callback has to clear the control's own one: wrapped in the lambda below it would
    // count as set, and calling it would throw std::bad_function_call.
    if (!callback) {
        control->SetChangedCallback(nullptr);
        return;
    }
    control->SetChangedCallback([callback = std::move(callback)](const RefLineSet&) { callback(); });
}

void GLControlFactory::SetViewportEnabled(GLCtrlBase* viewport, bool enabled) {
    if (auto* control = dynamic_cast<GLViewportCtrl*>(viewport)) control->SetEnabled(enabled);
}

void GLControlFactory::ResetSplitPosition(GLCtrlBase*) {}
