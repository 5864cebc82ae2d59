#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/effects/controls/GLCtrlBase.h"
#include "src/effects/controls/GLExtraCtrl.h"
#include "src/effects/controls/RefLineChangeCmd.h"
#include "src/effects/controls/RefLineSet.h"

struct GLCreateRefLine;

// The preview's reference lines: serves the edge, centre, thirds and user lines to the other controls
// for snapping, moves a user line with the left button (snapping to the canvas centre and the frames'
// corners and anchors), removes one dragged out of the view, creates lines by a drag the host starts
// from outside, draws them, and records each finished change as one "RefLine Changed" command. The
// change callback runs after the control's mutex is released, so it may call back into the control.
class GLRefLineCtrl : public GLExtraCtrl, public GLCtrlBase {
public:
    using ChangedCallback = std::function<void(const RefLineSet&)>;
    static constexpr int kKeyEscape = 0x01000000;
    static constexpr int kKeyShift = 0x01000020;

    explicit GLRefLineCtrl(ChangedCallback onChanged = nullptr);
    ~GLRefLineCtrl() override;

    void SetChangedCallback(ChangedCallback onChanged);
    std::string GetName() override { return "GLRefLineCtrl"; }
    void BindEffect(const std::shared_ptr<Effect>& effect) override { SetEffect(effect); }
    void GetRefLines(std::vector<RefLine>& horizontal, std::vector<RefLine>& vertical) override;
    void GetRefLineSegments(std::vector<RefLine>& lines) override;
    bool mousePress(PairF point, int buttons, int modifiers, MouseShape& shape) override;
    bool mouseMove(PairF point, int buttons, int modifiers, MouseShape& shape) override;
    bool mouseRelease(PairF point, int buttons, int modifiers, MouseShape& shape) override;
    bool dragEnter(MouseShape& shape) override;
    bool dragMove(PairF point, MouseShape& shape) override;
    bool dragLeave(MouseShape& shape) override;
    bool drop(MouseShape& shape) override;
    bool keyPress(PairF point, int key, int modifiers, MouseShape& shape) override;
    bool keyRelease(PairF point, int key, int modifiers, MouseShape& shape) override;
    bool focusOut() override;
    bool BeginCreate(std::shared_ptr<GLCreateInfo> info) override;
    void FinishPending() override;
    bool IsBusy() override;
    void Paint(TimeKey time) override;

    RefLineSet GetSet();
    // Installs `set` as the control's set and gives back the one it had (undo and redo).
    void ExchangeSet(RefLineSet& set);

private:
    // Locks the control; the outermost scope calls the change callback for every change queued
    // meanwhile, after the mutex is released.
    class Scope;

    bool Usable();
    bool HitTest(PairF point, bool take, MouseShape& shape);
    void StartEdit();
    void CreateRequestedLines();
    void MoveLine(PairF point, const std::shared_ptr<RefLine>& line);
    bool FinishEdit(bool commit);
    void SetLineShape(MouseShape& shape);
    PairF ViewPointOf(const RefLine& line);
    void QueueChanged();

    RefLineSet mSet;
    std::shared_ptr<RefLine> mCurrent;
    std::shared_ptr<RefLine> mSecond;
    bool mModified = false;
    std::shared_ptr<GLCreateRefLine> mRequest;
    bool mDragIn = false;
    ChangedCallback mOnChanged;
    std::shared_ptr<RefLineChangeCmd> mPending;
    std::shared_ptr<RefLineChangeCmd::Link> mLink;
    int mDepth = 0;
    std::vector<RefLineSet> mChanges;
};
