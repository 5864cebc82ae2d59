/*
 * Exercises the reference line control: which lines it serves, how they are picked, dragged,
 * created and removed, and what reaches the undo history. A small host without a painter collects
 * recorded commands and reported sets in two lists. Tests put lines in place first, then send
 * mouse, key or drag events through the host or straight to the control, and compare line
 * positions with the two lists. Positions are fractions of the canvas, so 0 and 1 are its edges
 * and anything beyond lies outside the view.
 */
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "src/effects/controls/GLController.h"
#include "src/effects/controls/GLCreateRefLine.h"
#include "src/effects/controls/GLRefLineCtrl.h"
#include "src/foundation/utils/CBaseCommand.h"

using namespace ctltest;

namespace {

constexpr int kLeft = 1;

// A host with a recording undo history: 1000 x 1000 display pixels per canvas, so 5 pixels is 0.005.
struct LineHost {
    // The callbacks capture `this`, so a LineHost has to stay where it was constructed and must
    // not be copied or moved.
    LineHost() : host(nullptr, nullptr, {}, GLController::kRefLineControl) {
        host.SetGeometryCallbacks(
            nullptr, nullptr, nullptr, nullptr,
            [this](const std::shared_ptr<CBaseCommand>& c, int) { history.push_back(c); }, nullptr, nullptr,
            nullptr, nullptr);
        host.SetMappingCallbacks(
            nullptr, nullptr, [] { return P(1000, 1000); }, nullptr, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr, nullptr);
        host.SetAllControlsShown(true);
        lines = dynamic_cast<GLRefLineCtrl*>(host.GetRefLineControl());
        lines->SetChangedCallback([this](const RefLineSet& set) { changes.push_back(set); });
    }
    // Adds a line by exchanging the whole set, which leaves no entry in the undo history. Clearing
    // `changes` afterwards lets a test count the reports from its own actions alone.
    void AddLine(int kind, double position, int red = 255) {
        RefLineSet set = lines->GetSet();
        RefLine line;
        line.kind = kind;
        line.red = red;
        line.position = ValueKey(position, 1e-9);
        set.lines.insert(line);
        lines->ExchangeSet(set);
        changes.clear();
    }
    // Gives the positions in the set's own order, which the tests rely on when they compare lists.
    std::vector<double> Positions(int kind) {
        std::vector<double> out;
        for (const RefLine& line : lines->GetSet().lines)
            if (line.kind == kind) out.push_back(line.position.value);
        return out;
    }
    GLController host;
    GLRefLineCtrl* lines = nullptr;
    std::vector<std::shared_ptr<CBaseCommand>> history;
    std::vector<RefLineSet> changes;
};

// A negative kind takes lines of both kinds.
std::vector<double> Of(const std::vector<RefLine>& lines, int kind = -1) {
    std::vector<double> out;
    for (const RefLine& line : lines)
        if (kind < 0 || line.kind == kind) out.push_back(line.position.value);
    return out;
}

void ExpectPositions(const std::vector<double>& actual, const std::vector<double>& expected) {
    // Stops this helper on a length mismatch, before the loop could index past the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << "at " << i;
}

}  // namespace

TEST(RefLineCtrl, ServesDefaultThirdAndUserLinesInOrder) {
    LineHost h;
    std::vector<RefLine> horizontal, vertical, all;
    h.host.GetRefLines(horizontal, vertical);
    ExpectPositions(Of(horizontal), {0, 0.5, 1});
    ExpectPositions(Of(vertical), {0, 0.5, 1});

    RefLineSet set = h.lines->GetSet();
    set.showThirds = true;
    h.lines->ExchangeSet(set);
    h.AddLine(RefLine::kVertical, 0.25);
    h.AddLine(RefLine::kHorizontal, 0.5);  // on the centre line: gives way to it among the segments
    h.host.GetRefLines(horizontal, vertical);
    // GetRefLines joins the groups without sorting or merging: the three defaults, the four
    // thirds, then the user's lines. Hence 0, 0.5 and 1 appear twice.
    ExpectPositions(Of(horizontal), {0, 0.5, 1, 0, 1.0 / 3, 2.0 / 3, 1, 0.5});
    ExpectPositions(Of(vertical), {0, 0.5, 1, 0, 1.0 / 3, 2.0 / 3, 1, 0.25});
    h.host.GetRefLineSegments(all);
    // The segments are sorted by position with duplicates merged, horizontal lines first. The
    // eight horizontal entries above shrink to five, the eight vertical ones to six.
    ExpectPositions(Of(all, RefLine::kHorizontal), {0, 1.0 / 3, 0.5, 2.0 / 3, 1});
    ExpectPositions(Of(all, RefLine::kVertical), {0, 0.25, 1.0 / 3, 0.5, 2.0 / 3, 1});
    EXPECT_EQ(all.front().kind, RefLine::kHorizontal);
    // The third entry is the horizontal line at 0.5. The user's line there has red 255, so a red
    // of 0 shows that the default one was kept.
    EXPECT_EQ(all[2].red, 0) << "the default centre line stays";

    // Hidden: the edges and the centre only.
    h.lines->SetVisible(false);
    h.host.GetRefLines(horizontal, vertical);
    ExpectPositions(Of(horizontal), {0, 0.5, 1});
    h.host.GetRefLineSegments(all);
    // Hiding removes both the thirds and the user's lines, leaving three of each kind.
    ExpectPositions(Of(all), {0, 0.5, 1, 0, 0.5, 1});
}

TEST(RefLineCtrl, HitTakesTheLastLineInOrder) {
    LineHost h;
    h.AddLine(RefLine::kHorizontal, 0.300);
    h.AddLine(RefLine::kHorizontal, 0.304);
    MouseShape shape;
    // The press is 0.002, or 2 pixels, from both lines, so reach alone cannot decide between them.
    ASSERT_TRUE(h.lines->mousePress(P(0.9, 0.302), kLeft, 0, shape));
    EXPECT_EQ(shape.shape, 9);
    // A held line is taken out of the set until the drag ends; losing the focus puts it back at
    // its old place.
    ExpectPositions(h.Positions(RefLine::kHorizontal), {0.300});
    h.lines->focusOut();
    ExpectPositions(h.Positions(RefLine::kHorizontal), {0.300, 0.304});

    h.AddLine(RefLine::kVertical, 0.9);
    // Within 2 pixels of the vertical line and of both horizontal ones.
    ASSERT_TRUE(h.lines->mousePress(P(0.902, 0.302), kLeft, 0, shape));
    EXPECT_EQ(shape.shape, 8) << "a vertical line within reach wins";
    h.lines->focusOut();
    // Another button, or nothing within 5 pixels, is not taken.
    EXPECT_FALSE(h.lines->mousePress(P(0.9, 0.302), 2, 0, shape));
    // The nearest line is almost 400 pixels away.
    EXPECT_FALSE(h.lines->mousePress(P(0.5, 0.7), kLeft, 0, shape));
    EXPECT_TRUE(h.history.empty());
}

TEST(RefLineCtrl, PressAndReleaseWithoutMoveRecordsNothingButReportsTheSet) {
    LineHost h;
    h.AddLine(RefLine::kHorizontal, 0.3);
    h.host.mousePress(P(0.5, 0.3), kLeft, 0);
    h.host.mouseRelease(P(0.5, 0.3), kLeft, 0);
    EXPECT_TRUE(h.history.empty());
    // The release reports the set even though nothing moved.
    EXPECT_EQ(h.changes.size(), 1u);
    ExpectPositions(h.Positions(RefLine::kHorizontal), {0.3});
}

TEST(RefLineCtrl, ADragMovesOneCommandUndoesAndRedoes) {
    LineHost h;
    h.AddLine(RefLine::kHorizontal, 0.3);
    h.host.mousePress(P(0.5, 0.3), kLeft, 0);
    h.host.mouseMove(P(0.5, 0.35), kLeft, 0);
    h.host.mouseMove(P(0.5, 0.4), kLeft, 0);
    h.host.mouseRelease(P(0.5, 0.4), kLeft, 0);
    // Two moves within one drag still make a single command, recorded at the release.
    ASSERT_EQ(h.history.size(), 1u);
    EXPECT_EQ(h.history[0]->GetName(), "RefLine Changed");
    EXPECT_EQ(h.history[0]->GetDescription(), "RefLine Changed");
    // The drag has already put the line at 0.4, so this first execution must leave it there.
    EXPECT_TRUE(h.history[0]->Execute(true));
    ExpectPositions(h.Positions(RefLine::kHorizontal), {0.4});
    // A second edit: the line near the centre snaps onto it.
    h.host.mousePress(P(0.5, 0.4), kLeft, 0);
    // 0.503 is 3 pixels from the centre line, so the line lands exactly on 0.5.
    h.host.mouseMove(P(0.5, 0.503), kLeft, 0);
    h.host.mouseRelease(P(0.5, 0.503), kLeft, 0);
    ASSERT_EQ(h.history.size(), 2u);
    ExpectPositions(h.Positions(RefLine::kHorizontal), {0.5});

    // Undone newest first and redone oldest first, since each command takes the set between the
    // states just before and after its own drag.
    EXPECT_TRUE(h.history[1]->Undo());
    ExpectPositions(h.Positions(RefLine::kHorizontal), {0.4});
    EXPECT_TRUE(h.history[0]->Undo());
    ExpectPositions(h.Positions(RefLine::kHorizontal), {0.3});
    EXPECT_TRUE(h.history[0]->Execute(false));
    ExpectPositions(h.Positions(RefLine::kHorizontal), {0.4});
    EXPECT_TRUE(h.history[1]->Execute(false));
    ExpectPositions(h.Positions(RefLine::kHorizontal), {0.5});
}

TEST(RefLineCtrl, DraggedOutOfTheViewIsRemovedAndUndoBringsItBack) {
    LineHost h;
    h.AddLine(RefLine::kVertical, 0.6);
    h.host.mousePress(P(0.6, 0.5), kLeft, 0);
    // Beyond the right edge at 1, so the release drops the line instead of placing it.
    h.host.mouseMove(P(1.2, 0.5), kLeft, 0);
    h.host.mouseRelease(P(1.2, 0.5), kLeft, 0);
    EXPECT_TRUE(h.Positions(RefLine::kVertical).empty());
    ASSERT_EQ(h.history.size(), 1u);
    h.history[0]->Undo();
    ExpectPositions(h.Positions(RefLine::kVertical), {0.6});
}

TEST(RefLineCtrl, EscapeRestoresTheSetAndIsNotConsumed) {
    LineHost h;
    h.AddLine(RefLine::kVertical, 0.6);
    h.host.mousePress(P(0.6, 0.5), kLeft, 0);
    h.host.mouseMove(P(0.7, 0.5), kLeft, 0);
    MouseShape shape;
    // Escape cancels the drag but returns false, so the key remains available to others.
    EXPECT_FALSE(h.lines->keyPress(P(0.7, 0.5), GLRefLineCtrl::kKeyEscape, 0, shape));
    ExpectPositions(h.Positions(RefLine::kVertical), {0.6});
    EXPECT_FALSE(h.lines->IsBusy());
    EXPECT_TRUE(h.history.empty());
    // The press, the move and the cancel together report the set once.
    EXPECT_EQ(h.changes.size(), 1u);
}

TEST(RefLineCtrl, ADragInCreatesALinePairOrNothingWhenDroppedOutside) {
    LineHost h;
    auto request = std::make_shared<GLCreateRefLine>();
    request->green = 200;
    request->pair = true;
    // A request of the base type is refused; the control accepts a GLCreateRefLine.
    EXPECT_FALSE(h.lines->BeginCreate(std::make_shared<GLCreateInfo>()));
    ASSERT_TRUE(h.lines->BeginCreate(request));
    EXPECT_TRUE(h.lines->IsBusy());
    MouseShape shape;
    ASSERT_TRUE(h.host.dragEnter(shape));
    EXPECT_EQ(shape.shape, 1);
    ASSERT_TRUE(h.host.dragMove(P(0.2, 0.7), shape));
    ASSERT_TRUE(h.host.drop(shape));
    // One drop at (0.2, 0.7) gives both lines of the pair: y places the horizontal one and x the
    // vertical one. They share a single history entry.
    ExpectPositions(h.Positions(RefLine::kHorizontal), {0.7});
    ExpectPositions(h.Positions(RefLine::kVertical), {0.2});
    EXPECT_EQ(h.lines->GetSet().lines.begin()->green, 200);
    ASSERT_EQ(h.history.size(), 1u);

    // Dropped before any move: the line stays at -1, outside the view, and is not added.
    auto single = std::make_shared<GLCreateRefLine>();
    single->kind = RefLine::kHorizontal;
    ASSERT_TRUE(h.lines->BeginCreate(single));
    h.host.dragEnter(shape);
    h.host.drop(shape);
    ExpectPositions(h.Positions(RefLine::kHorizontal), {0.7});
    // A drop that adds nothing is recorded all the same, and undoing it leaves the lines as they
    // were.
    ASSERT_EQ(h.history.size(), 2u);
    h.history[1]->Undo();
    ExpectPositions(h.Positions(RefLine::kHorizontal), {0.7});

    // A press that hits nothing drops a pending request.
    ASSERT_TRUE(h.lines->BeginCreate(single));
    // Neither the horizontal line at 0.7 nor the vertical one at 0.2 is near this point.
    EXPECT_FALSE(h.lines->mousePress(P(0.9, 0.1), kLeft, 0, shape));
    EXPECT_FALSE(h.lines->IsBusy());
}

TEST(RefLineCtrl, ACommandOutlivingItsControllerDoesNothing) {
    std::shared_ptr<CBaseCommand> command;
    {
        LineHost h;
        h.AddLine(RefLine::kHorizontal, 0.3);
        h.host.mousePress(P(0.5, 0.3), kLeft, 0);
        h.host.mouseMove(P(0.5, 0.4), kLeft, 0);
        h.host.mouseRelease(P(0.5, 0.4), kLeft, 0);
        ASSERT_EQ(h.history.size(), 1u);
        // Keeps the command alive while the host, its control and its history go out of scope.
        command = h.history[0];
    }
    // Both calls must report failure rather than reach for the destroyed control.
    EXPECT_FALSE(command->Undo());
    EXPECT_FALSE(command->Execute(false));
}

TEST(RefLineCtrl, TheChangeCallbackMayCallBackFromAnotherThread) {
    LineHost h;
    h.AddLine(RefLine::kHorizontal, 0.3);
    int served = -1;
    // Replaces the recorder set by LineHost, so `changes` stays empty in this test.
    h.lines->SetChangedCallback([&](const RefLineSet&) {
        // Another thread asking for the lines while the callback waits would deadlock under the mutex.
        auto asked = std::async(std::launch::async, [&] {
            std::vector<RefLine> all;
            h.lines->GetRefLineSegments(all);
            return static_cast<int>(all.size());
        });
        // The limited wait turns a blocked query into a failed check: `served` then keeps its -1.
        if (asked.wait_for(std::chrono::seconds(10)) == std::future_status::ready) served = asked.get();
    });
    h.host.mousePress(P(0.5, 0.3), kLeft, 0);
    h.host.mouseMove(P(0.5, 0.4), kLeft, 0);
    h.host.mouseRelease(P(0.5, 0.4), kLeft, 0);
    // Three default lines of each kind plus the moved one at 0.4. The count of 7 also shows that
    // the dragged line is back in the set before the callback runs.
    EXPECT_EQ(served, 7);
}
