// The dialog base: results of exec for each way of ending it, keys, placement, registration with
// the application's registry, deletion during exec and the shadow cache.

#include <gtest/gtest.h>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "src/platform/component/CBaseDialog.h"
#include "src/platform/component/CFramelessWindow.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextLabel.h"
#include "tests/platform/component/WaitFor.h"
#include "src/ui/kit/CNuvrelDialog.h"
#include "src/ui/kit/DialogRegistry.h"

namespace {

// Writes down each registry call in order instead of acting on it. The stored pointers serve for
// comparison and are not followed, so entries may stay after their dialog has been deleted.
class RecordingRegistry : public DialogRegistry {
public:
    void registerDialog(QWidget* dialog) override { calls.push_back({"register", dialog}); }
    void unregisterDialog(QWidget* dialog) override { calls.push_back({"unregister", dialog}); }
    void recordDialogOffset() override { calls.push_back({"offset", nullptr}); }
    // Without a dialog it counts the calls of that name for all dialogs. Offset calls carry no
    // dialog and are stored with null, so they can be counted in this way alone.
    int count(const std::string& what, QWidget* dialog = nullptr) const {
        int n = 0;
        for (const auto& [name, widget] : calls)
            if (name == what && (!dialog || widget == dialog)) ++n;
        return n;
    }
    std::vector<std::pair<std::string, QWidget*>> calls;
};

// A dialog of 300 x 200 with a title bar 40 high, the sizes on which the expected positions below
// are based. It replaces the hooks of the kit's dialog with counters, so tests can see which hook
// ran and how often.
class TestDialog : public CNuvrelDialog {
public:
    explicit TestDialog(QWidget* parent = nullptr, bool modal = true) : CNuvrelDialog(parent, modal) {
        setDialogSize(300, 200);
        setTitle("Title", 40);
    }
    // Setting the size or title in the constructor may already run hooks, so a test that needs an
    // exact step compares with a reading taken just before.
    int keyEvents = 0, enters = 0, sizeHooks = 0, dpiHooks = 0;

protected:
    void dialogKeyEvent(QEvent* /*event*/) override { ++keyEvents; }
    void dialogKeyEnter() override { ++enters; }
    void subDialogSizeChange() override { ++sizeHooks; }
    void subDialogDpiChange() override { ++dpiHooks; }
};

class DialogTest : public ::testing::Test {
protected:
    // Installed before the test body makes a dialog, since a non-modal dialog registers in its
    // constructor. TearDown takes it out again because the registry is a member of the fixture and
    // would otherwise leave a dangling pointer behind.
    void SetUp() override { DialogRegistry::install(&registry); }
    void TearDown() override { DialogRegistry::install(nullptr); }

    // Runs action once the dialog is shown inside its exec, then returns exec's result.
    static int execWith(CNuvrelDialog* dialog, std::function<void()> action) {
        // The timer is started before exec but fires inside its loop. The action must end the
        // dialog, or exec goes on waiting. Nothing touches the dialog after the action, which lets
        // a test delete it there.
        QTimer::singleShot(0, dialog, [dialog, action] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
            action();
        });
        return dialog->exec();
    }

    RecordingRegistry registry;
};

}  // namespace

TEST_F(DialogTest, ExecReturnsTheResultOfEachWayOfEnding) {
    TestDialog dialog;
    // One dialog is run five times in a row, so this also checks that a finished dialog can be
    // shown again.
    EXPECT_EQ(execWith(&dialog, [&] { dialog.done(2); }), 2);
    EXPECT_FALSE(dialog.isVisible());
    // Each run starts over at -1: a close without a result gives -1, not the 2 from before.
    EXPECT_EQ(execWith(&dialog, [&] { dialog.close(); }), -1);
    EXPECT_EQ(execWith(&dialog, [&] { QTest::mouseClick(dialog.getCloseButton(), Qt::LeftButton); }), -1);
    EXPECT_EQ(execWith(&dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); }), -1);
    EXPECT_EQ(execWith(&dialog, [&] { QTest::keyClick(&dialog, Qt::Key_F4, Qt::AltModifier); }), -1);
}

TEST_F(DialogTest, SecondExecReturnsAtOnce) {
    TestDialog dialog;
    int inner = 0;
    EXPECT_EQ(execWith(&dialog,
                       [&] {
                           // The dialog is already running its loop here. The nested call must
                           // return -1 without a second loop and without hiding the dialog, after
                           // which done(1) still ends the outer run. Starting inner at 0 shows
                           // that the -1 came from the call.
                           inner = dialog.exec();
                           EXPECT_TRUE(dialog.isVisible());
                           dialog.done(1);
                       }),
              1);
    EXPECT_EQ(inner, -1);
}

TEST_F(DialogTest, KeysRespectKeyCloseAndTheCloseButton) {
    TestDialog dialog;
    const int result = execWith(&dialog, [&] {
        dialog.setKeyCloseDisabled(true);
        // Presses are sent without releases, so keyEvents goes up by one per key. With key closing
        // disabled both keys still reach the general hook, but neither closes the dialog nor runs
        // the Enter hook.
        QTest::keyPress(&dialog, Qt::Key_Escape);
        QTest::keyPress(&dialog, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.enters, 0);
        EXPECT_EQ(dialog.keyEvents, 2);

        dialog.setKeyCloseDisabled(false);
        // Keys are allowed again, but Escape stands for the close button and must do nothing while
        // that is disabled. Enter does not depend on the button and still reaches its hook.
        dialog.setCloseBtnDisabled(true);
        QTest::keyPress(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.keyEvents, 3);
        QTest::keyPress(&dialog, Qt::Key_Enter);
        EXPECT_EQ(dialog.enters, 1);
        dialog.done(7);
    });
    EXPECT_EQ(result, 7);
}

// The kit's dialog is the one frameless modal base dressed: its loop is CBaseDialog's, run through
// the base, and the kit's placement still comes first.
TEST_F(DialogTest, TheKitDialogRunsTheOneDialogBasesLoop) {
    TestDialog dialog;
    CBaseDialog* base = &dialog;
    // The cast starts from a plain QObject pointer, so it succeeds only if the meta-object names
    // CBaseDialog as a base.
    EXPECT_EQ(qobject_cast<CBaseDialog*>(static_cast<QObject*>(&dialog)), base);
    const QRect area = CFramelessWidget::getCurScreenByPos(QCursor::pos())->availableGeometry();
    // execWith calls exec on the kit's type, so this test queues its own action in order to enter
    // through the base pointer.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.pos(),
                  QPoint(area.x() + (area.width() - 300) / 2, area.y() + (area.height() - 200) / 2));
        // The refusal of a nested exec holds through the base as well, and done called on the base
        // ends the outer run.
        EXPECT_EQ(base->exec(), -1);
        base->done(5);
    });
    EXPECT_EQ(base->exec(), 5);
    EXPECT_EQ(base->result(), 5);
}

TEST_F(DialogTest, DialogWithoutParentIsTopmostAndCentredOnTheScreen) {
    TestDialog dialog;
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    // The screen is the one under the pointer, and the available area leaves out panels and task
    // bars. The expected position is worked out from the same area before the dialog is shown.
    const QRect area = CFramelessWidget::getCurScreenByPos(QCursor::pos())->availableGeometry();
    execWith(&dialog, [&] {
        EXPECT_EQ(dialog.pos(),
                  QPoint(area.x() + (area.width() - 300) / 2, area.y() + (area.height() - 200) / 2));
        dialog.done(0);
    });
}

TEST_F(DialogTest, DialogIsCentredOnItsParent) {
    CFramelessWindow window;
    window.setGeometry(100, 80, 800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    {
        TestDialog dialog(&window);
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        // An odd width makes the rounding visible: (800 - 101) / 2 is 349.5 and becomes 349, so x
        // is 449, and y is 80 + 200 = 280.
        dialog.setDialogSize(101, 200);
        execWith(&dialog, [&] {
            EXPECT_EQ(dialog.pos(), QPoint(100 + (800 - 101) / 2, 80 + (600 - 200) / 2));
            dialog.done(0);
        });
    }
    // A widget inside another window: its rectangle in global coordinates; odd differences truncate.
    QWidget* inner = new QWidget(&window);
    inner->setGeometry(30, 40, 200, 100);
    inner->show();
    TestDialog dialog(inner);
    dialog.setDialogSize(101, 60);
    execWith(&dialog, [&] {
        const QPoint origin = inner->mapToGlobal(QPoint(0, 0));
        // The widget is 200 x 100: (200 - 101) / 2 gives 49 and (100 - 60) / 2 gives 20, counted
        // from the widget's own corner and not the window's.
        EXPECT_EQ(dialog.pos(), QPoint(origin.x() + 49, origin.y() + 20));
        dialog.done(0);
    });
}

TEST_F(DialogTest, ModalDialogsNeverReachTheRegistry) {
    {
        TestDialog dialog(nullptr, true);
        execWith(&dialog, [&] {
            // Press and release on the title bar, where a non-modal dialog would begin a move. The
            // inner block then destroys the dialog, so construction, display, dragging and
            // destruction are all covered by the empty log.
            QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(100, 20));
            QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(100, 20));
            dialog.done(0);
        });
    }
    EXPECT_TRUE(registry.calls.empty());
}

TEST_F(DialogTest, NonModalDialogRegistersOnceAndUnregistersOnClose) {
    // Made on the heap so that the test chooses when it is destroyed. Registration happens in the
    // constructor; showing must not repeat it, and closing already unregisters, so the delete adds
    // no second call.
    auto* dialog = new TestDialog(nullptr, false);
    EXPECT_EQ(registry.count("register", dialog), 1);
    execWith(dialog, [&] { dialog->done(0); });
    EXPECT_EQ(registry.count("register", dialog), 1);
    EXPECT_EQ(registry.count("unregister", dialog), 1);
    EXPECT_GE(registry.count("offset"), 1);  // placing it records its offset
    delete dialog;
    EXPECT_EQ(registry.count("unregister", dialog), 1);

    // Never shown: it leaves the registry when destroyed. The calls so far are set aside first: the
    // allocator may well hand the new dialog the address the deleted one had.
    registry.calls.clear();
    auto* unused = new TestDialog(nullptr, false);
    EXPECT_EQ(registry.count("register", unused), 1);
    delete unused;
    EXPECT_EQ(registry.count("unregister", unused), 1);
}

TEST_F(DialogTest, DialogsRegisterNowhereWithoutARegistry) {
    // Undoes SetUp for this test. The dialog must run normally without a registry, and the
    // recording one, no longer installed, must stay empty.
    DialogRegistry::install(nullptr);
    TestDialog dialog(nullptr, false);
    EXPECT_EQ(execWith(&dialog, [&] { dialog.done(3); }), 3);
    EXPECT_TRUE(registry.calls.empty());
}

TEST_F(DialogTest, DeletingTheDialogDuringExecEndsTheLoop) {
    auto* owner = new QWidget;
    owner->setGeometry(10, 10, 400, 300);
    owner->show();
    QPointer<TestDialog> dialog = new TestDialog(owner, false);
    // Deleting the parent destroys the dialog while its own loop is running. exec has to notice
    // and return -1 without using the dead object, and the QPointer turns null.
    const int result = execWith(dialog, [&] { delete owner; });
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(dialog.isNull());
    // Counted without naming a dialog, since the pointer is null by now.
    EXPECT_GE(registry.count("unregister"), 1);
}

TEST_F(DialogTest, ResizeAndScaleRebuildTheShadowOnce) {
    TestDialog dialog;
    execWith(&dialog, [&] {
        EXPECT_EVENTUALLY_TRUE(!dialog.isShadowDirty());
        // Read only after the first shadow is finished, otherwise that build would be counted as
        // one caused by the steps below.
        const int built = dialog.shadowBuildCount();
        dialog.update();
        QTest::qWait(30);
        EXPECT_EQ(dialog.shadowBuildCount(), built);  // a plain repaint reuses the cache
        dialog.resize(360, 240);
        EXPECT_EVENTUALLY_EQ(dialog.shadowBuildCount(), built + 1);
        const int dpiBefore = dialog.dpiHooks;
        dialog.setScaleFactor(1.5);
        EXPECT_EQ(dialog.dpiHooks, dpiBefore + 1);
        // Scaling starts from the set size of 300 x 200 and not from the later resize to 360 x
        // 240, so 1.5 gives 450 x 300.
        EXPECT_EQ(dialog.size(), QSize(450, 300));
        EXPECT_EQ(dialog.getCloseButton()->width(), 60);
        // The scale change alters both size and scale but must cost a single rebuild, making two
        // in all since the first reading.
        EXPECT_EVENTUALLY_EQ(dialog.shadowBuildCount(), built + 2);
        dialog.done(0);
    });
}

TEST_F(DialogTest, ZoomButtonFollowsTheMaximiseState) {
    TestDialog dialog;
    EXPECT_TRUE(dialog.getZoomButton()->isEnabled());
    // The signal is sent by hand, so the button is tested without really maximising the window.
    emit dialog.upMaxBtnState(CFramelessWidget::MaxMaximized);
    EXPECT_EQ(dialog.getZoomButton()->getImagePrefixName(), "reZoom");
    emit dialog.upMaxBtnState(CFramelessWidget::MaxNormal);
    EXPECT_EQ(dialog.getZoomButton()->getImagePrefixName(), "zoom");
    dialog.setResizeDisabled(true);
    EXPECT_FALSE(dialog.getZoomButton()->isEnabled());
    // The dialog has not been shown, so isVisible would be false anyway. isHidden tells that the
    // button itself was hidden.
    EXPECT_TRUE(dialog.getZoomButton()->isHidden());
}

TEST_F(DialogTest, TitleBarLayout) {
    TestDialog dialog;
    dialog.setDialogSize(420, 260);
    QImage shot;
    execWith(&dialog, [&] {
        const QWidget* bar = dialog.getHeadWidget();
        EXPECT_EQ(bar->geometry(), QRect(0, 0, dialog.getContentWidget()->width(), 40));
        const QWidget* close = dialog.getCloseButton();
        const QWidget* zoom = dialog.getZoomButton();
        // The buttons are packed from the right without a gap: close touches the end of the bar
        // and zoom touches close.
        EXPECT_EQ(close->pos(), QPoint(bar->width() - close->width(), 0));
        EXPECT_EQ(zoom->pos(), QPoint(close->x() - zoom->width(), 0));
        const QWidget* title = dialog.getTitleLabel();
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->pos(),
                  QPoint((bar->width() - title->width()) / 2, (bar->height() - title->height()) / 2));
        // Gives pending paints time to finish before the picture is taken. It is kept in a
        // variable outside the action, so saving and checking happen after the dialog has closed.
        QTest::qWait(30);
        shot = dialog.grab().toImage();
        dialog.done(0);
    });
    const QString folder = QDir(QStringLiteral(PM_TEST_BIN_DIR "/../tests/screenshots")).absolutePath();
    QDir().mkpath(folder);
    shot.save(folder + "/dialog_base.png");
    // The body colour of the default dialog.
    EXPECT_EQ(shot.pixelColor(8 + 20, 8 + 60), QColor(41, 41, 41));
}

TEST_F(DialogTest, MovingANonModalDialogRecordsItsOffset) {
    TestDialog dialog(nullptr, false);
    execWith(&dialog, [&] {
        // Placing the dialog has already recorded offsets, so the drag is measured against this
        // reading.
        const int before = registry.count("offset");
        const QPoint start = dialog.pos();
        const QPoint from(150, 20);
        // Taken before the drag starts. Once the dialog moves, the same local point maps to
        // another place on the screen, and the later events would be off.
        const QPoint global = dialog.mapToGlobal(from);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), QPointF(global), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &press);
        // Local and global position shift by the same (30, 10). A move names no button that caused
        // it, but the left one must be listed as held or it would not count as a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(30, 10)), QPointF(global + QPoint(30, 10)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(from + QPoint(30, 10)),
                            QPointF(global + QPoint(30, 10)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &release);
        // The window system may carry out the move later, so the position is waited for. The whole
        // drag must add exactly one offset record.
        EXPECT_EVENTUALLY_EQ(dialog.pos(), start + QPoint(30, 10));
        EXPECT_EQ(registry.count("offset"), before + 1);
        dialog.done(0);
    });
}
