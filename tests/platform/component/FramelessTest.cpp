// Frameless windows under the test display: moving by the head, resizing by the border, every
// way of closing reaching the close hook once, maximise state, scale changes and the main
// window's hooks.

#include <gtest/gtest.h>
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "WaitFor.h"
#include "WindowSystem.h"
#include "src/platform/component/CFramelessWidget.h"
#include "src/platform/component/CFramelessWindow.h"
#include "src/platform/component/DpiScaling.h"
#include "src/platform/component/UpdateInterfaceWidget.h"

namespace {

// Counts every hook call and does nothing else, so a test can tell a hook that ran once from one
// that ran twice or not at all. The using line makes maxBtnClicked callable from the tests.
class RecordingFrameless : public CFramelessWidget {
public:
    RecordingFrameless() {
        // The drag points in the tests follow from these numbers: y = 20 lies inside the 40 high
        // head, y = 150 lies below it, and x = 398 is two pixels inside the right edge.
        setWidgetSize(400, 300);
        setWidgetMiniSize(200, 150);
        setHeadWidgetH(40);
    }
    int closes = 0, sizeChanges = 0, dpiChanges = 0, movePress = 0, moveRelease = 0;
    using CFramelessWidget::maxBtnClicked;

protected:
    void widgetClose() override { ++closes; }
    void subWidgetSizeChange() override { ++sizeChanges; }
    void subWidgetDpiChange() override { ++dpiChanges; }
    void widgetMovePress() override { ++movePress; }
    void widgetMoveRelease() override { ++moveRelease; }
};

class ScaledChild : public UpdateInterfaceWidget {
public:
    using UpdateInterfaceWidget::UpdateInterfaceWidget;
    // Zero until updateUI runs, so a child that the scale never reached fails the comparison with
    // 1.5.
    double lastScale = 0;
    // Notes the scale and still hands it to the base class, so that recording does not replace the
    // base behaviour.
    void updateUI(const double& scale) override {
        lastScale = scale;
        UpdateInterfaceWidget::updateUI(scale);
    }
};

// Sends a mouse event at a point of the widget, with its global position, as the window system would.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons) {
    // Qt reports no causing button for a move; the buttons held down travel in the separate
    // buttons argument.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), button, buttons,
                      Qt::NoModifier);
    // sendEvent runs the handlers before it returns, so the event can live on the stack and its
    // effects on the widget's own state are there for the next line.
    QApplication::sendEvent(widget, &event);
}

// Plays one press, one move and one release. Both points are in the widget's own coordinates: with
// the window at (100, 100), a drag from (150, 20) by (60, 35) goes from global (250, 120) to (310,
// 155).
void drag(QWidget* widget, const QPoint& from, const QPoint& delta) {
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // The global positions are taken before the window moves, as a real pointer's would be.
    const QPoint globalFrom = widget->mapToGlobal(from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + delta), QPointF(globalFrom + delta), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    // Built from globalFrom and not through sendMouse, because the window may have moved by now.
    // Mapping (210, 55) again from a window at (160, 135) would give (370, 190) instead of (310,
    // 155) and count the shift twice.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(from + delta), QPointF(globalFrom + delta),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Returns a window at a known place, owned by the caller. The exposure check is an EXPECT because
// GoogleTest's ASSERT macros cannot be used in a function that returns a value.
std::unique_ptr<RecordingFrameless> shownFrameless() {
    auto window = std::make_unique<RecordingFrameless>();
    window->move(100, 100);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

}  // namespace

TEST(CFramelessWidgetTest, DraggingTheHeadMovesTheWindowByTheDrag) {
    auto window = shownFrameless();
    // The drag computes global points from the window's position, so that has to settle first.
    EXPECT_EVENTUALLY_EQ(window->pos(), QPoint(100, 100));
    drag(window.get(), QPoint(150, 20), QPoint(60, 35));
    EXPECT_EVENTUALLY_EQ(window->pos(), QPoint(160, 135));
    EXPECT_EQ(window->movePress, 1);
    EXPECT_EQ(window->moveRelease, 1);
    // A press below the head does not move it.
    drag(window.get(), QPoint(150, 150), QPoint(60, 35));
    // No change is expected here, so there is no state to wait for; a wrongly started move gets 50
    // ms to show itself.
    QTest::qWait(50);
    EXPECT_EQ(window->pos(), QPoint(160, 135));
}

TEST(CFramelessWidgetTest, EdgeDragResizesUnlessDisabled) {
    auto window = shownFrameless();
    EXPECT_EVENTUALLY_EQ(window->size(), QSize(400, 300));
    // Showing the window may already have run the hook, so only the growth from here on is
    // compared.
    const int before = window->sizeChanges;
    drag(window.get(), QPoint(398, 150), QPoint(40, 0));
    EXPECT_EVENTUALLY_EQ(window->size(), QSize(440, 300));
    EXPECT_GT(window->sizeChanges, before);
    // Two pixels above the bottom edge and far from both corners, so only the height grows: 300 +
    // 25 = 325.
    drag(window.get(), QPoint(200, 298), QPoint(0, 25));
    EXPECT_EVENTUALLY_EQ(window->size(), QSize(440, 325));
    // Never below the minimum size.
    drag(window.get(), QPoint(438, 150), QPoint(-1000, 0));
    // The grab point 438 is two pixels inside the 440 wide window. A drag of -1000 would make the
    // width negative, so it stops at the minimum of 200.
    EXPECT_EVENTUALLY_EQ(window->width(), 200);

    window->setDisWidgetSizeChange(true);
    const QSize fixed = window->size();
    // The grab point comes from the current width, 200 - 2 = 198, so it still hits the border and
    // only the disabled flag can stop the resize.
    drag(window.get(), QPoint(fixed.width() - 2, 150), QPoint(40, 0));
    QTest::qWait(50);
    EXPECT_EQ(window->size(), fixed);
}

// Each block makes its own window, so its counter starts at zero. The X11 case has to stay last,
// because GTEST_SKIP leaves the whole test and would drop any block after it.
TEST(CFramelessWidgetTest, EveryWayOfClosingCallsWidgetCloseOnce) {
    {
        auto window = shownFrameless();
        window->close();
        EXPECT_EQ(window->closes, 1);
        EXPECT_FALSE(window->isVisible());
    }
    {
        auto window = shownFrameless();
        QTest::keyClick(window.get(), Qt::Key_F4, Qt::AltModifier);
        EXPECT_EQ(window->closes, 1);
        EXPECT_FALSE(window->isVisible());
    }
    {
        auto window = shownFrameless();
        if (!sendWindowSystemClose(window.get())) GTEST_SKIP() << "not on X11";
        EXPECT_EVENTUALLY_TRUE(!window->isVisible());
        // The window is already hidden; the extra time lets a second call of the hook arrive
        // before the count is compared with exactly one.
        QTest::qWait(50);
        EXPECT_EQ(window->closes, 1);
    }
}

TEST(CFramelessWidgetTest, MaximiseAndRestoreReportTheirState) {
    auto window = shownFrameless();
    // Created after the window is shown, so the signal counts below cover only what the test
    // itself triggers.
    QSignalSpy states(window.get(), &CFramelessWidget::upMaxBtnState);
    const QRect normal = window->geometry();
    window->maxBtnClicked();
    EXPECT_TRUE(window->widgetIsMax());
    // The flag is checked at once, but the geometry is waited for, since the window system may
    // apply it later.
    EXPECT_EVENTUALLY_EQ(window->geometry(), window->getCurScreen()->availableGeometry());
    window->maxBtnClicked();
    EXPECT_FALSE(window->widgetIsMax());
    EXPECT_EVENTUALLY_EQ(window->geometry(), normal);
    ASSERT_EQ(states.count(), 2);
    EXPECT_EQ(states.at(0).at(0).value<CFramelessWidget::MaxBtnState>(), CFramelessWidget::MaxMaximized);
    EXPECT_EQ(states.at(1).at(0).value<CFramelessWidget::MaxBtnState>(), CFramelessWidget::MaxNormal);

    window->setDisWidgetSizeChange(true);
    // Disabling the size change reports a state by itself, without a click. The ASSERT keeps at(2)
    // below from reading past the list.
    ASSERT_EQ(states.count(), 3);
    EXPECT_EQ(states.at(2).at(0).value<CFramelessWidget::MaxBtnState>(), CFramelessWidget::MaxDisabled);
    window->maxBtnClicked();
    EXPECT_FALSE(window->widgetIsMax());
}

TEST(CFramelessWidgetTest, ScaleChangeReachesTheHookAndTheChildren) {
    auto window = shownFrameless();
    auto* child = new ScaledChild(window.get());
    child->initSize(100, 20);
    const int before = window->dpiChanges;
    // Emitting the signal by hand stands in for a real change of scale. At 1.5 the child goes from
    // 100x20 to 150x30, the window from 400x300 to 600x450 and its minimum from 200x150 to
    // 300x225.
    emit window->dpiScaling()->dpiScalingChange(1.5);
    EXPECT_DOUBLE_EQ(window->getScaleFactor(), 1.5);
    EXPECT_EQ(window->dpiChanges, before + 1);
    EXPECT_DOUBLE_EQ(child->lastScale, 1.5);
    EXPECT_EQ(child->size(), QSize(150, 30));
    EXPECT_EVENTUALLY_EQ(window->size(), QSize(600, 450));
    EXPECT_EQ(window->minimumSize(), QSize(300, 225));
}

// QT_FONT_DPI has to be set in both runs, since an unset variable reads as 0 and makes the
// expected scale 0. With 144 the scale is 1.5, so the window measures 600x450 without being shown.
TEST(DpiScalingTest, WindowsStartAtTheScreensScale) {
    // Run at the default 96 DPI and again with QT_FONT_DPI=144 (scale 1.5).
    const double expected = qEnvironmentVariableIntValue("QT_FONT_DPI") / 96.0;
    DpiScaling dpi(false);
    EXPECT_DOUBLE_EQ(dpi.getCurScale(), expected);
    RecordingFrameless window;
    EXPECT_DOUBLE_EQ(window.getScaleFactor(), expected);
    EXPECT_EQ(window.size(), QSize(static_cast<int>(400 * expected), static_cast<int>(300 * expected)));
    EXPECT_EQ(window.minimumSize(),
              QSize(static_cast<int>(200 * expected), static_cast<int>(150 * expected)));
}

TEST(DpiScalingTest, ScaleIsLogicalDpiOver96) {
    DpiScaling dpi(false);
    QScreen* screen = dpi.getCurScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_DOUBLE_EQ(dpi.getCurScale(), screen->logicalDotsPerInch() / 96.0);
    EXPECT_EQ(dpi.getCurScreenRect(), screen->geometry());
}

namespace {

// Records the hooks of CFramelessWindow and supplies the head it is dragged by. The member
// allowClose is the answer given to the close check, so a test can refuse a close and later permit
// it.
class RecordingWindow : public CFramelessWindow {
public:
    RecordingWindow() {
        head = new QWidget(this);
        // Starts at (4, 4), inside the four pixel margins that the layout test expects. Being 28
        // high, it contains the point (100, 10) that the head tests press.
        head->setGeometry(4, 4, 600, 28);
        setHeadWidget(head);
        setWindowMinSize(300, 200);
    }
    QWidget* head;
    int layouts = 0, closes = 0, checks = 0, moveBegins = 0, moves = 0, dpiChanges = 0;
    // Keeps the order of the reports as well as their number; a maximise followed by a restore
    // gives 1, 0.
    std::vector<int> maxStates;
    bool allowClose = true;

protected:
    void windowReLayout() override { ++layouts; }
    void windowDpiChanged() override { ++dpiChanges; }
    void windowMaxChanged(int state) override { maxStates.push_back(state); }
    // Counts before answering, so a refused close is seen too.
    bool windowCloseCheck() override {
        ++checks;
        return allowClose;
    }
    void windowClose() override { ++closes; }
    void windowMoveBegin() override { ++moveBegins; }
    void windowMoved() override { ++moves; }
};

std::unique_ptr<RecordingWindow> shownWindow() {
    auto window = std::make_unique<RecordingWindow>();
    window->setGeometry(50, 60, 640, 480);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

}  // namespace

TEST(CFramelessWindowTest, LayoutHookRunsOnResize) {
    auto window = shownWindow();
    const int before = window->layouts;
    window->resize(700, 500);
    EXPECT_EVENTUALLY_TRUE(window->layouts > before);
    EXPECT_EQ(window->getScreenAvailableGeometry(), window->getCurScreen()->availableGeometry());
    int left = 0, top = 0, right = 0, bottom = 0;
    window->getContentsMargins(&left, &top, &right, &bottom);
    EXPECT_EQ(left, 4);
    EXPECT_EQ(bottom, 4);
}

TEST(CFramelessWindowTest, HeadDragMovesTheWindowAndTellsTheHooks) {
    auto window = shownWindow();
    EXPECT_EVENTUALLY_EQ(window->pos(), QPoint(50, 60));
    // The point is relative to the head, not to the window. The expected position is (50 + 30, 60
    // + 20).
    drag(window->head, QPoint(100, 10), QPoint(30, 20));
    EXPECT_EVENTUALLY_EQ(window->pos(), QPoint(80, 80));
    EXPECT_EQ(window->moveBegins, 1);
    // One drag begins once, but the number of move reports is left open.
    EXPECT_GE(window->moves, 1);
}

// A close() from code goes straight to the close hook; the check is asked only for closes that
// come from the user or the system, as the next test shows.
TEST(CFramelessWindowTest, CloseFromCodeRunsTheCloseHookOnce) {
    auto window = shownWindow();
    window->close();
    EXPECT_EQ(window->closes, 1);
    EXPECT_EQ(window->checks, 0);
}

TEST(CFramelessWindowTest, SystemCloseAsksFirst) {
    auto window = shownWindow();
    window->allowClose = false;
    QTest::keyClick(window.get(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(window->checks, 1);
    EXPECT_EQ(window->closes, 0);
    EXPECT_TRUE(window->isVisible());

    if (!sendWindowSystemClose(window.get())) GTEST_SKIP() << "not on X11";
    // A refused close leaves the window as it was, so the counter is the only sign that the
    // message has arrived.
    EXPECT_EVENTUALLY_EQ(window->checks, 2);
    EXPECT_TRUE(window->isVisible());

    window->allowClose = true;
    // The result can be ignored, as the call above has already shown that the program runs on X11.
    sendWindowSystemClose(window.get());
    EXPECT_EVENTUALLY_TRUE(!window->isVisible());
    EXPECT_EQ(window->closes, 1);
}

TEST(CFramelessWindowTest, ScaleChangeReachesTheDpiHook) {
    auto window = shownWindow();
    emit window->dpiScaling()->dpiScalingChange(1.5);
    EXPECT_EQ(window->dpiChanges, 1);
    // The minimum of 300x200 set in the constructor, times 1.5.
    EXPECT_EQ(window->minimumSize(), QSize(450, 300));
}

TEST(CFramelessWindowTest, DoubleClickOnTheHeadMaximisesAndRestores) {
    auto window = shownWindow();
    const QRect normal = window->geometry();
    QTest::mouseDClick(window->head, Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_TRUE(window->widgetIsMax());
    EXPECT_EVENTUALLY_EQ(window->geometry(), window->getScreenAvailableGeometry());
    EXPECT_TRUE(window->windowState().testFlag(Qt::WindowMaximized));
    window->showNormal();
    EXPECT_EVENTUALLY_EQ(window->geometry(), normal);
    // Exactly one report for each change: a repeated report of the same state would lengthen the
    // list and fail here.
    EXPECT_EQ(window->maxStates, (std::vector<int>{1, 0}));
}

TEST(CFramelessWindowTest, ShowMaximizedAndShowNormalWorkWithoutAWindowManager) {
    auto window = shownWindow();
    const QRect normal = window->geometry();
    window->showMaximized();
    // The state has to be right as soon as the call returns, without a window manager to confirm
    // it; only the geometry is waited for.
    EXPECT_TRUE(window->widgetIsMax());
    EXPECT_EVENTUALLY_EQ(window->geometry(), window->getScreenAvailableGeometry());
    window->showNormal();
    EXPECT_FALSE(window->widgetIsMax());
    EXPECT_EVENTUALLY_EQ(window->geometry(), normal);
    EXPECT_EQ(window->maxStates, (std::vector<int>{1, 0}));
}
