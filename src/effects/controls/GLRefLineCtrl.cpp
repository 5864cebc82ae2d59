/*
 * Edits the reference-line set by lifting a line out of it. A press or a creation request puts the
 * line in mCurrent (a requested pair also fills mSecond), moves reposition it there, and
 * FinishEdit puts it back, drops it or restores the earlier set. mPending is the command made
 * before the set changes, and it marks an edit as open. Each input operation opens a Scope, which
 * holds the recursive mutex and delays change notices until the outermost one ends. Positions are
 * canvas fractions, converted to view points for painting and for deciding whether a line has left
 * the view.
 */
#include "src/effects/controls/GLRefLineCtrl.h"

#include <cmath>

#include "src/model/effectmodel/MediaAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/IBlockAttribute.h"
#include "src/effects/controls/CtrlTolerance.h"
#include "src/effects/controls/GLCreateRefLine.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/effects/geometry/Transformer/Transformer.h"
#include "src/foundation/utils/CanvasInfo.h"
#include "src/foundation/utils/Logging.h"

// Nested calls, such as dragMove calling mouseMove, raise mDepth, so the queue is emptied only
// when the outermost scope closes. A plain lock of the mutex held around a Scope would still be
// held while the callback runs.
class GLRefLineCtrl::Scope {
public:
    explicit Scope(GLRefLineCtrl& control) : mControl(control) {
        mControl.Mutex().lock();
        ++mControl.mDepth;
    }
    ~Scope() {
        std::vector<RefLineSet> changes;
        ChangedCallback callback;
        // Queue and callback are taken while the mutex is still held. The calls below then use
        // local copies, so a callback may edit the set or install another callback. Without a
        // callback the queued changes are discarded.
        if (--mControl.mDepth == 0) {
            changes.swap(mControl.mChanges);
            callback = mControl.mOnChanged;
        }
        mControl.Mutex().unlock();
        if (callback) {
            for (const RefLineSet& set : changes) callback(set);
        }
    }

private:
    GLRefLineCtrl& mControl;
};

namespace {

RefLine Line(int kind, double position) {
    RefLine line;
    line.kind = kind;
    line.position = ValueKey(position, 1e-9);
    return line;
}

bool IsHorizontal(const RefLine& line) {
    return line.kind == RefLine::kHorizontal;
}

}  // namespace

GLRefLineCtrl::GLRefLineCtrl(ChangedCallback onChanged)
    : mOnChanged(std::move(onChanged)), mLink(std::make_shared<RefLineChangeCmd::Link>()) {
    mLink->control = this;
}

// The link is shared with the commands made here, which the host may keep longer than the control.
// Its pointer is cleared under the link's own mutex, not the control's.
GLRefLineCtrl::~GLRefLineCtrl() {
    std::lock_guard lock(mLink->mutex);
    mLink->control = nullptr;
}

void GLRefLineCtrl::SetChangedCallback(ChangedCallback onChanged) {
    Scope scope(*this);
    mOnChanged = std::move(onChanged);
}

// Queues a copy of the set as it stands now, so two changes in one scope are reported in order,
// each with its own state. Callers hold a Scope, whose end delivers the copy.
void GLRefLineCtrl::QueueChanged() {
    mChanges.push_back(mSet);
}

RefLineSet GLRefLineCtrl::GetSet() {
    Scope scope(*this);
    return mSet;
}

// The previous set comes back in `set`, so passing the same object again reverses the exchange;
// one operation serves both undo and redo.
void GLRefLineCtrl::ExchangeSet(RefLineSet& set) {
    Scope scope(*this);
    RefLineSet previous = mSet;
    mSet = set;
    QueueChanged();
    RequestRepaint();
    set = std::move(previous);
}

// ---- line services -------------------------------------------------------------------------------

void GLRefLineCtrl::GetRefLines(std::vector<RefLine>& horizontal, std::vector<RefLine>& vertical) {
    // Edges and centre are served even while the control is hidden; thirds and user lines need it
    // visible. Duplicates stay in: with showCentre and showThirds on, each list holds 0, 0.5, 1,
    // 0, 1/3, 2/3, 1 before the user lines. A held line is out of mSet and so is not offered as a
    // snap target.
    Scope scope(*this);
    horizontal.clear();
    vertical.clear();
    for (int kind : {RefLine::kHorizontal, RefLine::kVertical}) {
        auto& list = kind == RefLine::kHorizontal ? horizontal : vertical;
        list.push_back(Line(kind, 0.0));
        if (mSet.showCentre) list.push_back(Line(kind, 0.5));
        list.push_back(Line(kind, 1.0));
    }
    if (!IsVisible()) return;
    if (mSet.showThirds) {
        for (double p : {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0}) {
            horizontal.push_back(Line(RefLine::kHorizontal, p));
            vertical.push_back(Line(RefLine::kVertical, p));
        }
    }
    if (mSet.showUserLines) {
        for (const RefLine& line : mSet.lines) (IsHorizontal(line) ? horizontal : vertical).push_back(line);
    }
}

void GLRefLineCtrl::GetRefLineSegments(std::vector<RefLine>& lines) {
    Scope scope(*this);
    lines.clear();
    // The set merges what GetRefLines lists twice: the 0 and 1 that come with the thirds fall on
    // the edge lines already inserted. The result follows RefLineOrder.
    std::set<RefLine, RefLineOrder> all;
    for (int kind : {RefLine::kHorizontal, RefLine::kVertical}) {
        all.insert(Line(kind, 0.0));
        if (mSet.showCentre) all.insert(Line(kind, 0.5));
        all.insert(Line(kind, 1.0));
    }
    if (IsVisible()) {
        if (mSet.showThirds) {
            for (double p : {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0}) {
                all.insert(Line(RefLine::kHorizontal, p));
                all.insert(Line(RefLine::kVertical, p));
            }
        }
        // Inserting keeps what is there: a user line on a default line gives way to it.
        if (mSet.showUserLines) all.insert(mSet.lines.begin(), mSet.lines.end());
    }
    lines.assign(all.begin(), all.end());
}

// ---- input ---------------------------------------------------------------------------------------

bool GLRefLineCtrl::Usable() {
    return IsInteractive() && mSet.showUserLines && mSet.editable;
}

// A pair has no single direction and gets its own shape. With nothing held the shape is left as
// the caller set it.
void GLRefLineCtrl::SetLineShape(MouseShape& shape) {
    if (mSecond) {
        shape.shape = 1;
    } else if (mCurrent) {
        shape.shape = IsHorizontal(*mCurrent) ? 9 : 8;
    }
}

bool GLRefLineCtrl::mousePress(PairF point, int buttons, int, MouseShape& shape) {
    Scope scope(*this);
    if (!Usable() || buttons != 1) return false;
    // A requested line already follows the pointer, so the press is taken without opening a second
    // edit.
    if (mCurrent) return true;
    // StartEdit must run before HitTest: a hit erases the line from mSet, and the command has to
    // be built from the set that still contains it.
    StartEdit();
    mModified = false;
    if (!HitTest(point, true, shape)) {
        // On a miss no line is held, so this only drops the command just made, together with any
        // creation request still waiting.
        FinishEdit(true);
        return false;
    }
    return true;
}

// Turns a stored request into held lines, once; later calls return because mCurrent is set. The
// lines start at -1, outside the 0 to 1 canvas, until MoveLine places them. mSet is untouched
// here, so StartEdit may follow.
void GLRefLineCtrl::CreateRequestedLines() {
    if (!mRequest || mCurrent) return;
    RefLine line;
    line.red = mRequest->red;
    line.green = mRequest->green;
    line.blue = mRequest->blue;
    line.position = ValueKey(-1.0, 1e-9);
    if (mRequest->pair) {
        line.kind = RefLine::kHorizontal;
        mCurrent = std::make_shared<RefLine>(line);
        line.kind = RefLine::kVertical;
        mSecond = std::make_shared<RefLine>(line);
    } else {
        line.kind = mRequest->kind;
        mCurrent = std::make_shared<RefLine>(line);
    }
    StartEdit();
    mModified = true;
}

bool GLRefLineCtrl::mouseMove(PairF point, int, int, MouseShape& shape) {
    Scope scope(*this);
    if (!Usable()) return false;
    CreateRequestedLines();
    // A held line follows the pointer whatever the buttons say, because a requested line moves
    // without a press. MoveLine ignores the null mSecond of a single line.
    if (mCurrent) {
        SetLineShape(shape);
        MoveLine(point, mCurrent);
        MoveLine(point, mSecond);
        mModified = true;
        RequestRepaint();
        return true;
    }
    return HitTest(point, false, shape);
}

bool GLRefLineCtrl::mouseRelease(PairF, int, int, MouseShape& shape) {
    Scope scope(*this);
    if (!Usable()) return false;
    if (mCurrent) shape.shape = IsHorizontal(*mCurrent) ? 9 : 8;
    return FinishEdit(true);
}

bool GLRefLineCtrl::dragEnter(MouseShape& shape) {
    Scope scope(*this);
    if (!Usable() || !mRequest) return false;
    mDragIn = true;
    CreateRequestedLines();
    SetLineShape(shape);
    return true;
}

bool GLRefLineCtrl::dragMove(PairF point, MouseShape& shape) {
    Scope scope(*this);
    if (!Usable() || !mDragIn) return false;
    mouseMove(point, 0, 0, shape);
    return true;
}

bool GLRefLineCtrl::dragLeave(MouseShape& shape) {
    Scope scope(*this);
    if (!Usable() || !mDragIn) return false;
    // The view point (-1, -1) is converted to canvas coordinates so that the held lines leave the
    // view: a commit now would discard them. mDragIn stays set, so a drag that returns goes on
    // with the same lines.
    mouseMove(WidgetToScreen(PairF(ValueKey(-1.0), ValueKey(-1.0))), 0, 0, shape);
    return true;
}

bool GLRefLineCtrl::drop(MouseShape&) {
    Scope scope(*this);
    if (!Usable() || !mDragIn) return false;
    mDragIn = false;
    FinishEdit(true);
    return true;
}

bool GLRefLineCtrl::keyPress(PairF point, int key, int modifiers, MouseShape& shape) {
    Scope scope(*this);
    if (!Usable()) return false;
    if (key == kKeyEscape) {
        focusOut();
        // Escape undoes the edit but is reported as not taken.
        return false;
    }
    if (key == kKeyShift) {
        mouseMove(point, 0, modifiers, shape);
        RequestRepaint();
        return true;
    }
    return false;
}

bool GLRefLineCtrl::keyRelease(PairF point, int key, int modifiers, MouseShape& shape) {
    Scope scope(*this);
    if (!Usable()) return false;
    if (key == kKeyShift && IsBusy()) {
        mouseMove(point, 0, modifiers, shape);
        RequestRepaint();
        return true;
    }
    return false;
}

bool GLRefLineCtrl::focusOut() {
    Scope scope(*this);
    if (!Usable()) return false;
    return FinishEdit(false);
}

bool GLRefLineCtrl::BeginCreate(std::shared_ptr<GLCreateInfo> info) {
    Scope scope(*this);
    if (!Usable()) return false;
    auto request = std::dynamic_pointer_cast<GLCreateRefLine>(info);
    if (!request) return false;
    // The request is only stored; the lines appear at the first mouseMove or dragEnter, when there
    // is a pointer to follow.
    mRequest = std::move(request);
    mModified = false;
    FocusView();
    return true;
}

void GLRefLineCtrl::FinishPending() {
    Scope scope(*this);
    if (!Usable()) return;
    // A drag from outside is committed as it stands, and any other open edit is undone.
    FinishEdit(mDragIn);
}

bool GLRefLineCtrl::IsBusy() {
    Scope scope(*this);
    return mCurrent != nullptr || mRequest != nullptr;
}

// ---- edits ---------------------------------------------------------------------------------------

bool GLRefLineCtrl::HitTest(PairF point, bool take, MouseShape& shape) {
    const PairF scale = GetPixelScale();
    const ValueKey tolerance = HitTolerance(1.0);
    // Walks the set backwards, against the paint order, so of two lines within reach the one drawn
    // on top is found. Distances are in pixels: 0.502 against 0.5 on a 1000-pixel axis is 2.
    for (auto it = mSet.lines.rbegin(); it != mSet.lines.rend(); ++it) {
        const bool horizontal = IsHorizontal(*it);
        const double distance = horizontal ? std::fabs(point.y.value - it->position.value) * scale.y.value
                                           : std::fabs(point.x.value - it->position.value) * scale.x.value;
        if (!(ValueKey(distance) <= tolerance)) continue;
        if (take) {
            mCurrent = std::make_shared<RefLine>(*it);
            // base() of a reverse iterator points one element past it, so the next one's base() is
            // this very element. `it` is invalid after the erase, which is why the function
            // returns without touching it again.
            mSet.lines.erase(std::next(it).base());
        }
        shape.shape = horizontal ? 9 : 8;
        shape.scale = ValueKey(1.0);
        return true;
    }
    return false;
}

void GLRefLineCtrl::StartEdit() {
    if (mPending) {
        LOG_WARN("Last GLRefLineCtrl is not finished.");
        return;
    }
    mPending = std::make_shared<RefLineChangeCmd>(mLink, mSet);
}

// Works on a held line, outside the set, so its position can change without upsetting the set's
// order. A line snaps to the first candidate within tolerance, not the nearest; the canvas centre
// is tried first, then each target's corners and anchor.
void GLRefLineCtrl::MoveLine(PairF point, const std::shared_ptr<RefLine>& line) {
    if (!line) return;
    const bool horizontal = IsHorizontal(*line);
    std::vector<double> candidates{0.5};
    const PairF scale = GetPixelScale();
    for (const Target& target : GetHostList()) {
        if (!target) continue;
        const std::shared_ptr<IBlockAttribute> block = GetBlocks(target);
        if (!block) continue;
        std::shared_ptr<MediaAttribute> attribute = block->GetAttribute("VideoAttribute");
        if (!attribute) attribute = block->GetAttribute("TextAttribute");
        if (!attribute) continue;
        const auto found = attribute->GetEnabledEffectsOfResource("Transformer");
        auto transformer = found.empty() ? nullptr : std::dynamic_pointer_cast<Transformer>(found.front());
        if (!transformer) continue;
        const TimeKey t = GetEditTime(target, transformer, transformer->GetAnchorPositionSetting());
        const CanvasInfo canvas(scale.x.ToInt(), scale.y.ToInt(), GetZoom(), ValueKey(-1.0));
        for (const RectPoint& handle : transformer->GetHandles(t, canvas)) {
            if (!handle.IsCorner()) continue;
            candidates.push_back(horizontal ? handle.position.y.value : handle.position.x.value);
        }
        const PairF anchor = transformer->AnchorCanvasPointFor(t, canvas);
        candidates.push_back(horizontal ? anchor.y.value : anchor.x.value);
    }
    double position = horizontal ? point.y.value : point.x.value;
    const int pixels = horizontal ? scale.y.ToInt() : scale.x.ToInt();
    // A zero-size display has no pixel to snap within.
    const double tolerance = pixels > 0 ? HitTolerance(1.0).value / pixels : 0.0;
    for (double candidate : candidates) {
        if (std::fabs(candidate - position) < tolerance) {
            position = candidate;
            break;
        }
    }
    line->position = ValueKey(position, 1e-9);
}

PairF GLRefLineCtrl::ViewPointOf(const RefLine& line) {
    // The 0.5 only fills the free coordinate; callers read y for a horizontal line and x for a
    // vertical one.
    const PairF canvasPoint =
        IsHorizontal(line) ? PairF(ValueKey(0.5), line.position) : PairF(line.position, ValueKey(0.5));
    return ScreenToWidget(canvasPoint);
}

// Closes the edit and returns whether a line was held. Without one, just the request and the
// command are cleared.
bool GLRefLineCtrl::FinishEdit(bool commit) {
    if (!mCurrent || !mPending) {
        mRequest.reset();
        mPending.reset();
        return false;
    }
    if (!commit) {
        mCurrent.reset();
        mSecond.reset();
        mRequest.reset();
        // The edit state is emptied before Undo runs, so a call it makes back into this control
        // finds no open edit.
        const std::shared_ptr<RefLineChangeCmd> pending = std::move(mPending);
        mPending.reset();
        pending->Undo();
        return true;
    }
    // The loop goes over the members' addresses so that reset() clears the member itself. A line
    // at view position 1.02 is emptied here and not inserted below, which is how dragging out
    // deletes it.
    for (std::shared_ptr<RefLine>* line : {&mCurrent, &mSecond}) {
        if (!*line) continue;
        const PairF view = ViewPointOf(**line);
        const ValueKey across = IsHorizontal(**line) ? view.y : view.x;
        if (across < ValueKey(0.0) || ValueKey(1.0) < across) line->reset();
    }
    for (const std::shared_ptr<RefLine>& line : {mCurrent, mSecond}) {
        if (!line) continue;
        // insert() keeps an equal element that is already there, so the old one is erased first
        // and the dropped line, with its colour, takes its place.
        mSet.lines.erase(*line);
        mSet.lines.insert(*line);
    }
    mCurrent.reset();
    mSecond.reset();
    mRequest.reset();
    QueueChanged();
    // A press and release without a move puts the line back and reports the set, but leaves no
    // command in the host's history.
    if (mModified) {
        PushCommand(mPending);
        mModified = false;
    }
    mPending.reset();
    return true;
}

// ---- painting ------------------------------------------------------------------------------------

void GLRefLineCtrl::Paint(TimeKey) {
    Scope scope(*this);
    if (!IsVisible()) return;
    GLPainter* painter = GetGLContext();
    if (!painter) return;
    const PairF size = GetCanvasSize();
    if (mSet.showUserLines) {
        std::vector<RefLine> lines(mSet.lines.begin(), mSet.lines.end());
        // Held lines are missing from mSet during an edit and have to be added to be seen.
        if (mCurrent) lines.push_back(*mCurrent);
        if (mSecond) lines.push_back(*mSecond);
        for (const RefLine& line : lines) {
            const PairF view = ViewPointOf(line);
            const ColorRGBA colour{line.red / 255.0f, line.green / 255.0f, line.blue / 255.0f, 1.0f};
            if (IsHorizontal(line)) {
                painter->RenderLine(PairF(ValueKey(0.0), view.y), PairF(ValueKey(1.0), view.y), ValueKey(1.0),
                                    ValueKey(0.0), colour, size);
            } else {
                painter->RenderLine(PairF(view.x, ValueKey(0.0)), PairF(view.x, ValueKey(1.0)), ValueKey(1.0),
                                    ValueKey(0.0), colour, size);
            }
        }
    }
    if (mSet.showThirds) {
        const double third = 1.0 / 3.0;
        const PairF ends[4][2] = {{PairF(third, 0.0), PairF(third, 1.0)},
                                  {PairF(2 * third, 0.0), PairF(2 * third, 1.0)},
                                  {PairF(0.0, third), PairF(1.0, third)},
                                  {PairF(0.0, 2 * third), PairF(1.0, 2 * third)}};
        for (const auto& end : ends) {
            painter->RenderDotLine(ScreenToWidget(end[0]), ScreenToWidget(end[1]), ColorRGBA{1, 1, 1, 0.5f},
                                   ColorRGBA{0, 0, 0, 0}, ValueKey(10.0), ValueKey(4.0), size);
        }
    }
}
