// The "Image Loading" overlay, the rotation control and the pass-through list.

#include <gtest/gtest.h>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QMovie>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "src/platform/component/CLineEdit.h"
#include "src/platform/component/CTextLabel.h"
#include "tests/windows/mainwindow/overlays/OverlayTestSupport.h"
#include "src/windows/mainwindow/NuvrelDecodecWidget.h"
#include "src/windows/mainwindow/ProRotation.h"
#include "src/windows/mainwindow/TransEvenListWidget.h"
#include "src/ui/kit/PorSpinbox.h"
#include "src/ui/kit/ProAngleCtn.h"

using overlaytest::WaitFor;

// One overlay goes through initSize, updateUI and show, and is later rescaled while visible, so
// both the first layout and a relayout are covered.
TEST(DecodeOverlay, GeometryAtScaleTwoAndTheAnimationRuns) {
    NuvrelDecodecWidget overlay;
    overlay.initSize(100, 100);
    overlay.updateUI(2.0);
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
    EXPECT_EQ(overlay.size(), QSize(200, 200));
    // Positions come from the scaled sizes, not from doubling: (200 - 82) / 2 = 59 here, while
    // scale 1 gives (100 - 41) / 2 = 29 after integer division, and twice 29 would be 58.
    EXPECT_EQ(overlay.movieLabel()->geometry(), QRect(59, 32, 82, 82));
    EXPECT_EQ(overlay.movie()->scaledSize(), QSize(82, 82));
    EXPECT_EQ(overlay.caption()->y(), 200 - 80);
    EXPECT_EQ(overlay.caption()->getText(), "Image Loading");

    // Our GIF is read and plays: its frame number moves on.
    QMovie* movie = overlay.movie();
    ASSERT_TRUE(movie->isValid());
    EXPECT_GT(movie->frameCount(), 1);
    EXPECT_EQ(movie->state(), QMovie::Running);
    const int first = movie->currentFrameNumber();
    // Tests for a different frame rather than a higher one, because a looping animation returns to
    // frame 0.
    EXPECT_TRUE(WaitFor([&] { return movie->currentFrameNumber() != first; }, 10000));

    const QImage shot = overlaytest::Screenshot(&overlay, "loading_overlay_scale2");
    EXPECT_TRUE(overlaytest::HasContent(shot));
    // The dark square with the animation inside.
    EXPECT_GT(overlaytest::CountNear(shot, QColor(41, 41, 41), 2), 200 * 200 / 2);
    // Rounded corners through the mask: the corner pixel is outside it.
    EXPECT_FALSE(overlay.mask().contains(QPoint(0, 0)));
    // An empty mask would also pass the corner check, so the centre has to be inside it.
    EXPECT_TRUE(overlay.mask().contains(QPoint(100, 100)));

    overlay.updateUI(1.0);
    const QImage small = overlaytest::Screenshot(&overlay, "loading_overlay_scale1");
    EXPECT_EQ(overlay.movieLabel()->geometry(), QRect(29, 16, 41, 41));
    EXPECT_TRUE(overlaytest::HasContent(small));
}

TEST(RotationControl, TypedValueMovesTheDialWithoutAnEcho) {
    ProRotation rotation;
    rotation.initSize(200, 40);
    rotation.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rotation));
    // Both spies start after the control is shown, so signals sent during setup cannot disturb the
    // counts.
    QSignalSpy angle(&rotation, &ProRotation::sendAngleChanged);
    QSignalSpy dial(rotation.dial(), &ProAngleCtn::angleValueChanged);

    CLineEdit* edit = rotation.numberBox()->edit();
    edit->setFocus();
    // The selection makes the typed digits replace the number already in the box; without it they
    // would be added to that text.
    edit->selectAll();
    QTest::keyClicks(edit, "135");
    QTest::keyClick(edit, Qt::Key_Return);
    // Fatal on failure, because the next line reads the first recorded signal.
    ASSERT_EQ(angle.count(), 1);
    EXPECT_DOUBLE_EQ(angle.at(0).at(0).toDouble(), 135.0);
    EXPECT_DOUBLE_EQ(rotation.dial()->value(), 135.0);
    // Setting the dial from the box must stay silent. A signal here could come back through
    // onAngleCtnValueChanged and report the same angle twice.
    EXPECT_EQ(dial.count(), 0);

    // The dial reported a change: the box follows and the value is reported once.
    angle.clear();
    // The handler is called directly, so the dial itself is not turned. The single report below
    // shows that filling the box does not send a second one.
    rotation.onAngleCtnValueChanged(270);
    EXPECT_DOUBLE_EQ(rotation.numberBox()->getValue(), 270.0);
    ASSERT_EQ(angle.count(), 1);
    EXPECT_DOUBLE_EQ(angle.at(0).at(0).toDouble(), 270.0);

    rotation.updateUI(2.0);
    // At scale 2 the control is 80 high and the dial 72, which leaves 4 above it. The box then
    // starts 40 past the dial's right edge, at 4 + 72 + 40 = 116.
    EXPECT_EQ(rotation.dial()->pos(), QPoint(4, (80 - 72) / 2));
    EXPECT_EQ(rotation.numberBox()->x(), 4 + 72 + 40);
}

namespace {

// Counts the presses and wheel turns that reach the list's parent.
class CountingParent : public QWidget {
public:
    int presses = 0;

protected:
    // Qt offers a press to the parent only when the child ignored it, so this counts just the
    // presses the list lets through.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

}  // namespace

TEST(PassThroughList, SelectAllScrollingAndPresses) {
    CountingParent parent;
    parent.resize(200, 200);
    // The parent owns the list and deletes it when the test ends.
    auto* list = new TransEvenListWidget(&parent);
    list->setGeometry(0, 0, 200, 200);
    for (int i = 0; i < 100; ++i) list->addItem(QString("row %1").arg(i));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy all(list, &TransEvenListWidget::widgetselall);

    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(all.count(), 1);
    // Neither Ctrl+Shift+A nor a plain A may count as select all, so the total stays at 1.
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(list, Qt::Key_A);
    EXPECT_EQ(all.count(), 1);

    QScrollBar* bar = list->verticalScrollBar();
    // The range has to exceed the values used below, or clamping could hide a wrong step.
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(100);
    const QPoint at(50, 50);
    // The event is built by hand and sent directly, so its accepted flag can be read afterwards.
    // An angle delta of -120 is one notch down.
    QWheelEvent down(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &down);
    EXPECT_EQ(bar->value(), 115);
    // Marked ignored, so the window system's wheel event goes on to the parent.
    EXPECT_FALSE(down.isAccepted());
    QWheelEvent up(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &up);
    // One notch is worth 15 in both directions: 100 to 115 and back to 100.
    EXPECT_EQ(bar->value(), 100);
    EXPECT_FALSE(up.isAccepted());

    // By default a press selects and reaches the parent too; with the flag cleared only the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    EXPECT_EQ(parent.presses, 1);
    EXPECT_FALSE(list->selectedItems().isEmpty());
    list->setmouse_ignore(false);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 25));
    // Still 1: the second press stopped at the list.
    EXPECT_EQ(parent.presses, 1);
}
