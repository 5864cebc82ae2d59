// The library's plain dialog: its loop ends with done, Escape and deletion during exec.

#include <gtest/gtest.h>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "src/platform/component/CBaseDialog.h"

namespace {
// exec blocks, so the action is queued beforehand and runs inside the dialog's own loop, once the
// window is up. The dialog is also the timer's context, so the call is dropped if the dialog dies
// first.
int execWith(CBaseDialog* dialog, std::function<void()> action) {
    QTimer::singleShot(0, dialog, [dialog, action] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        action();
    });
    return dialog->exec();
}
}  // namespace

TEST(CBaseDialogTest, ExecEndsWithDoneEscapeOrClose) {
    CBaseDialog dialog;
    dialog.resize(200, 120);
    EXPECT_EQ(execWith(&dialog, [&] { dialog.done(4); }), 4);
    EXPECT_EQ(execWith(&dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); }), -1);
    EXPECT_EQ(execWith(&dialog, [&] { dialog.close(); }), -1);
    int inner = 0;
    EXPECT_EQ(execWith(&dialog,
                       [&] {
                           // A second exec on a dialog already in its loop gives -1 and leaves the
                           // outer loop running, which done(2) then ends.
                           inner = dialog.exec();
                           dialog.done(2);
                       }),
              2);
    EXPECT_EQ(inner, -1);
}

TEST(CBaseDialogTest, HiddenKeyCloseIgnoresEscape) {
    CBaseDialog dialog;
    dialog.resize(200, 120);
    dialog.setMaxAndCloseHide(true);
    EXPECT_EQ(execWith(&dialog,
                       [&] {
                           QTest::keyClick(&dialog, Qt::Key_Escape);
                           // Escape had no effect, so done(1) must supply the result.
                           EXPECT_TRUE(dialog.isVisible());
                           dialog.done(1);
                       }),
              1);
}

TEST(CBaseDialogTest, DeletionDuringExecReturnsMinusOne) {
    auto* owner = new QWidget;
    QPointer<CBaseDialog> dialog = new CBaseDialog(owner);
    dialog->resize(200, 120);
    // The dialog is a child of owner and dies with it, while exec is still on the stack.
    EXPECT_EQ(execWith(dialog, [&] { delete owner; }), -1);
    EXPECT_TRUE(dialog.isNull());
}
