// Numeric spin box, slider row and the two angle dials. Timers are fired from the test.

#include <memory>

#include <gtest/gtest.h>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include "src/platform/component/CLineEdit.h"
#include "src/platform/component/CSlider.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/CTextSvgButton.h"
#include "tests/ui/kit/KitTestSupport.h"
#include "src/ui/kit/CTextSlider.h"
#include "src/ui/kit/ColorAngle.h"
#include "src/ui/kit/PorSpinbox.h"
#include "src/ui/kit/ProAngleCtn.h"

namespace {

// A box over 0 to 10 in steps of 1 that starts at 0, so a test can read the number of steps taken
// straight from the value: one step gives 1, two more give 3.
struct SpinFixture {
    SpinFixture() : box(nullptr, QString(), QString()) {
        box.initSize(80, 24);
        box.updateUI(1.0);
        box.setRange(0, 10, 0);
        box.setPageStep(1);
    }
    PorSpinbox box;
};

// Acts out a user typing a number. The box is shown and its edit focused first, and the FocusIn
// event is also sent by hand, since setFocus() in a window that is not active delivers none. The
// text is then set and the edit's own finish signal emitted, so a commit needs neither a Return
// key nor a loss of focus.
void commitTyped(PorSpinbox& box, const QString& text) {
    box.show();
    box.edit()->setFocus();
    QApplication::processEvents();
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(box.edit(), &in);
    box.edit()->setText(text);
    emit box.edit()->sigEditFinish(text);
}

}  // namespace

// A press only arms the repeat timer. The step of a short click is taken at the release, and only
// if the timer has not ticked in between; otherwise a hold would count one step too many.
TEST(PorSpinboxTest, ShortClickStepsOnceAtReleaseAndHoldingStepsPerTick) {
    SpinFixture f;
    QSignalSpy changed(&f.box, &PorSpinbox::spinValueChanged);
    QSignalSpy start(&f.box, &PorSpinbox::spinValueStartChanged);
    QSignalSpy end(&f.box, &PorSpinbox::spinValueEndChanged);
    emit f.box.upButton()->pressed();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(f.box.repeatTimer()->isActive());
    emit f.box.upButton()->released();
    EXPECT_EQ(f.box.getValue(), 1);
    EXPECT_EQ(changed.count(), 1);
    // The argument of spinValueEndChanged tells whether the gesture moved the value: true here,
    // after 0 became 1, and false further down at the upper limit.
    ASSERT_EQ(end.count(), 1);
    EXPECT_TRUE(end.at(0).at(0).toBool());
    EXPECT_EQ(start.count(), 1);

    // From 1, two ticks lead to 3. A release that still took its own step would give 4.
    emit f.box.upButton()->pressed();
    fireTimer(f.box.repeatTimer());
    fireTimer(f.box.repeatTimer());
    emit f.box.upButton()->released();
    EXPECT_EQ(f.box.getValue(), 3);  // two ticks, no extra step at the release
    EXPECT_FALSE(f.box.repeatTimer()->isActive());

    // The spies are cleared after setValue, so the counts cover only the click at the limit. The
    // value cannot go past 10, so no change is reported, yet the gesture still ends with exactly
    // one signal.
    f.box.setValue(10, true);
    changed.clear();
    end.clear();
    emit f.box.upButton()->pressed();
    emit f.box.upButton()->released();
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(end.count(), 1);
    EXPECT_FALSE(end.at(0).at(0).toBool());
}

TEST(PorSpinboxTest, DecimalsFollowTheStep) {
    PorSpinbox box(nullptr, QString(), QString());
    // Before a step has been set, the number is written with two decimals.
    EXPECT_EQ(box.edit()->text(), "0.00");
    const struct {
        double step;
        int decimals;
    } cases[] = {{0.01, 2}, {0.5, 1}, {0.125, 3}, {2, 0}, {1, 0}, {0.00001, 0}};
    // The result is the number of decimals needed to write the step: 0.125 needs three, 2 needs
    // none. A step as small as 0.00001 is treated as having none, not five.
    for (const auto& c : cases) EXPECT_EQ(PorSpinbox::decimalsForStep(c.step), c.decimals) << c.step;
    // Setting the step rewrites the text at once, although the value itself stays 0: "0.0" for a
    // step of 0.5, then "0" for a step of 2.
    box.setPageStep(0.5);
    EXPECT_EQ(box.edit()->text(), "0.0");
    box.setPageStep(2);
    EXPECT_EQ(box.edit()->text(), "0");
}

TEST(PorSpinboxTest, TypedCommitsSnapClampAndReadAnyLocale) {
    // The default locale belongs to the whole process, so the one in force is kept here and put
    // back after the loop.
    const QLocale saved;
    // German writes the decimal mark as a comma and groups digits with a point, so the "40.5" case
    // shows that a typed point is still read as the decimal mark.
    QLocale::setDefault(QLocale(QLocale::German));
    struct Case {
        double step;
        bool snap;
        QString typed;
        double committed;
    };
    // With the range 32 to 4096: 33 lies between the steps 32 and 34 and snaps up to 34, 5000 is
    // cut to 4096, and both -1 and the unreadable "abc" end at the lower limit 32, not at the
    // earlier value 100.
    const Case cases[] = {{2, true, "33", 34}, {2, true, "34", 34}, {1, false, "5000", 4096},
                          {1, false, "-1", 32},  {0.1, false, "40.5", 40.5}, {1, false, "abc", 32}};
    for (const Case& c : cases) {
        PorSpinbox box(nullptr, "W", QString());
        box.setRange(32, 4096, 0);
        box.setPageStep(c.step);
        box.setSnapToStep(c.snap);
        // This is switched on for each case to show that it does not cover typing: a typed -1
        // still becomes 32, while setValue(-1) is kept, as a later test checks.
        box.allowMinusOne();
        // 100 differs from each expected result, so each commit is a real change and the end
        // signal must carry true.
        box.setValue(100, true);
        QSignalSpy end(&box, &PorSpinbox::spinValueEndChanged);
        commitTyped(box, c.typed);
        EXPECT_DOUBLE_EQ(box.getValue(), c.committed) << c.typed.toStdString();
        ASSERT_EQ(end.count(), 1) << c.typed.toStdString();
        EXPECT_TRUE(end.at(0).at(0).toBool());
    }
    QLocale::setDefault(saved);
}

TEST(PorSpinboxTest, CommitOfAnUnchangedNumberReportsNoChange) {
    SpinFixture f;
    f.box.setValue(4, true);
    QSignalSpy changed(&f.box, &PorSpinbox::spinValueChanged);
    // The text reads as 4, the number already held, so the commit has nothing to announce through
    // spinValueChanged.
    commitTyped(f.box, "4");
    EXPECT_EQ(changed.count(), 0);
}

TEST(PorSpinboxTest, SetValueRulesMinusOneUnitAndFocusedTyping) {
    PorSpinbox box(nullptr, QString(), QString());
    box.setRange(32, 4096, 0);
    box.allowMinusOne();
    // -1 lies below the lower limit of 32 and survives only because of allowMinusOne(). The
    // exception is for that one number: 10 is also too low and becomes 32.
    box.setValue(-1, false);
    EXPECT_EQ(box.getValue(), -1);
    EXPECT_EQ(box.edit()->text(), "-1");
    box.setValue(10, false);
    EXPECT_EQ(box.getValue(), 32);
    box.setValue(100, false);
    box.setRange(200, 300, 0);
    EXPECT_EQ(box.getValue(), 100);  // a new range does not move the value

    PorSpinbox angle(nullptr, QString(), QString());
    angle.setRange(0, 359, 0);
    // The unit is part of the shown text but not of the value, so 45 reads "45°" in the edit while
    // getValue() still gives a plain number.
    angle.setUnitText(QStringLiteral("°"));
    angle.setValue(45, false);
    EXPECT_EQ(angle.edit()->text(), QStringLiteral("45°"));

    angle.show();
    // Here the edit needs real keyboard focus, which it has only in an active window. Exposure and
    // focus may arrive with a delay, so both are waited for before the text is set.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&angle));
    QApplication::setActiveWindow(&angle);
    angle.edit()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return angle.edit()->hasFocus(); }, 2000));
    angle.edit()->setText("12");
    // While the edit has focus, a call with false takes the new value but leaves the half-typed
    // "12" alone. The call with true below replaces that text as well.
    angle.setValue(90, false);
    EXPECT_EQ(angle.getValue(), 90);
    EXPECT_EQ(angle.edit()->text(), "12");
    angle.setValue(91, true);
    EXPECT_EQ(angle.edit()->text(), QStringLiteral("91°"));
}

// A box that is a window loses its edit's focus while QWidget's destructor closes it: the number
// typed then is not committed into the half-destroyed box.
TEST(PorSpinboxTest, DestroyingAWindowWithAFocusedEditCommitsNothing) {
    // The box is held by pointer so that reset() can destroy it in the middle of the test. The
    // spies are objects of their own and keep their counts after the box is gone.
    auto box = std::make_unique<PorSpinbox>(nullptr, QString(), QString());
    box->setRange(0, 100, 0);
    box->setValue(10, false);
    QSignalSpy changed(box.get(), &PorSpinbox::spinValueChanged);
    QSignalSpy ended(box.get(), &PorSpinbox::spinValueEndChanged);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    QApplication::setActiveWindow(box.get());
    box->edit()->setFocus();
    // Without this check the test could pass for the wrong reason: an edit that never had focus
    // has none to lose during destruction.
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->edit()->hasFocus(); }, 2000));
    box->edit()->setText("42");
    box.reset();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(ended.count(), 0);
}

TEST(PorSpinboxTest, CtrlDragReportsStepsOnlyBeyondFourPixels) {
    SpinFixture f;
    QSignalSpy narrow(&f.box, &PorSpinbox::spinboxNarrowClick);
    QSignalSpy end(&f.box, &PorSpinbox::spinValueEndChanged);
    // The press at x = 10 is the origin of the drag. The moves to 13 and 14 are 3 and 4 pixels
    // away and stay silent; 15 is the first position beyond the limit.
    sendMouse(&f.box, QEvent::MouseButtonPress, {10, 10});
    sendMove(&f.box, {13, 10}, Qt::LeftButton, Qt::ControlModifier);
    sendMove(&f.box, {14, 10}, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(narrow.count(), 0);
    sendMove(&f.box, {15, 10}, Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(narrow.count(), 1);
    EXPECT_TRUE(narrow.at(0).at(0).toBool());
    EXPECT_DOUBLE_EQ(narrow.at(0).at(1).toDouble(), 2.0);
    // Going back from 15 to 12 reports false for the direction and 3 for the amount. 12 is only 2
    // pixels from the press, so the four-pixel limit no longer applies once the drag has begun.
    sendMove(&f.box, {12, 10}, Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(narrow.count(), 2);
    EXPECT_FALSE(narrow.at(1).at(0).toBool());
    EXPECT_DOUBLE_EQ(narrow.at(1).at(1).toDouble(), 3.0);
    sendMouse(&f.box, QEvent::MouseButtonRelease, {12, 10});
    ASSERT_EQ(end.count(), 1);
    EXPECT_FALSE(end.at(0).at(0).toBool());  // the box never applies drag steps itself
}

// Releasing the key does not end the gesture. It starts the release timer, and the end signal
// comes only when that timer expires.
TEST(PorSpinboxTest, KeyGestureEndsAfterTheReleaseTimer) {
    SpinFixture f;
    QSignalSpy end(&f.box, &PorSpinbox::spinValueEndChanged);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(f.box.edit(), &press);
    fireTimer(f.box.repeatTimer());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(f.box.edit(), &release);
    EXPECT_TRUE(f.box.releaseTimer()->isActive());
    EXPECT_EQ(end.count(), 0);
    // The timer is stopped before it is fired by hand, so its real expiry cannot end the gesture a
    // second time.
    f.box.releaseTimer()->stop();
    fireTimer(f.box.releaseTimer());
    EXPECT_EQ(f.box.getValue(), 1);
    ASSERT_EQ(end.count(), 1);
}

TEST(CTextSliderTest, LayoutAtWidth200) {
    CTextSlider row(QStringLiteral("Size"), 40, false, nullptr);
    row.initSize(200, 24, true);
    row.updateUI(1.0);
    // Across the width of 200 the label takes 40, then a gap of 4, the slider 88 up to 132,
    // another gap of 4, and the spin box 64 up to the right edge.
    EXPECT_EQ(row.slider()->geometry(), QRect(44, 0, 88, 24));
    EXPECT_EQ(row.spinBox()->geometry(), QRect(136, 0, 64, 24));
    row.grab().save(screenshotFolder() + "/text_slider.png");
}

TEST(CTextSliderTest, ResetButtonFollowsTheDefaultWithinTolerance) {
    struct Case {
        int decimals;
        double value;
        bool shown;
    };
    // The default is 1. At two decimals a difference of 0.004 is ignored and 0.006 is not; at
    // three decimals the same holds for 0.0004 and 0.0006. With no decimals there is no such
    // allowance, so even 1.004 shows the button.
    const Case cases[] = {{2, 1.004, false}, {2, 1.006, true}, {3, 1.0004, false}, {3, 1.0006, true}, {0, 1.004, true}};
    for (const Case& c : cases) {
        CTextSlider row(QString(), 0, true, nullptr);
        row.setRange(0, 10);
        row.setDecimals(c.decimals);
        // With true the value also becomes the default, which hides the button. syncValue() below
        // moves the value and leaves the default where it is.
        row.setValue(1.0, true);
        // The row is never shown, so isVisible() would be false in either case. isVisibleTo() asks
        // whether the button would appear if the row did.
        EXPECT_FALSE(row.resetButton()->isVisibleTo(&row));
        row.syncValue(c.value);
        EXPECT_EQ(row.resetButton()->isVisibleTo(&row), c.shown) << c.decimals << " " << c.value;
    }
}

TEST(CTextSliderTest, ResetCases) {
    CTextSlider row(QString(), 0, true, nullptr);
    row.setRange(0, 10);
    QSignalSpy reset(&row, &CTextSlider::textSliderResetSig);
    QSignalSpy start(&row, &CTextSlider::textSliderStartChanged);
    QSignalSpy change(&row, &CTextSlider::textSliderChange);
    QSignalSpy end(&row, &CTextSlider::textSliderEndChanged);
    row.setValue(3, false);  // no default known
    EXPECT_TRUE(row.resetButton()->isVisibleTo(&row));
    EXPECT_EQ(change.count() + start.count(), 0);
    // With no default to go back to, the row sends only textSliderResetSig and hides the button.
    // None of the three change signals may accompany it.
    row.resetToDefault();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(start.count() + change.count() + end.count(), 0);
    EXPECT_FALSE(row.resetButton()->isVisibleTo(&row));

    // Now 5 is both value and default. A reset still runs through start, change and end, but the
    // end carries false because nothing moved.
    row.setValue(5, true);
    row.resetToDefault();
    EXPECT_EQ(start.count(), 1);
    ASSERT_EQ(change.count(), 1);
    EXPECT_EQ(change.at(0).at(0).toDouble(), 5);
    ASSERT_EQ(end.count(), 1);
    EXPECT_FALSE(end.at(0).at(0).toBool());

    row.syncValue(7);
    EXPECT_TRUE(row.resetButton()->isVisibleTo(&row));
    row.resetToDefault();
    // The spy was not cleared, so entry 0 belongs to the reset before and entry 1 to this one,
    // which went from 7 back to 5.
    EXPECT_TRUE(end.at(1).at(0).toBool());
    EXPECT_EQ(row.slider()->getValue(), 5);
    EXPECT_EQ(row.spinBox()->getValue(), 5);
}

TEST(CTextSliderTest, SpinBoxChangeMovesTheSlider) {
    CTextSlider row(QString(), 0, false, nullptr);
    row.setRange(2, 100);
    row.setPageStep(1);
    QSignalSpy change(&row, &CTextSlider::textSliderChange);
    // The signal is emitted by hand, so only the row's wiring is tested. The count of one below
    // also shows that moving the slider does not come back as a second change.
    emit row.spinBox()->spinValueChanged(40);
    EXPECT_EQ(row.slider()->getValue(), 40);
    ASSERT_EQ(change.count(), 1);
    EXPECT_EQ(change.at(0).at(0).toDouble(), 40);
}

TEST(ProAngleCtnTest, SetAngleDerivesTurnsAndDial) {
    const struct {
        double v;
        int turns;
        double dial;
    } cases[] = {{90, 1, 270}, {370, 2, 350}, {-370, -1, 10}, {720, 2, 0}, {-30, 0, 30}, {0.5, 1, 359.5}};
    for (const auto& c : cases) {
        ProAngleCtn dial(nullptr);
        dial.setAngle(c.v);
        EXPECT_EQ(dial.turns(), c.turns) << c.v;
        EXPECT_DOUBLE_EQ(dial.dialAngle(), c.dial) << c.v;
        // The value keeps its full turns and its sign; 370 is not reduced to 10.
        EXPECT_DOUBLE_EQ(dial.value(), c.v);
    }
}

TEST(ProAngleCtnTest, DragAcrossTwelveRunsOnAndSnaps) {
    ProAngleCtn dial(nullptr);
    dial.resize(100, 100);
    const QPointF c = dial.centre();
    // Gives the pixel 40 away from the centre at a clockwise angle from 12 o'clock. The cosine is
    // subtracted because y grows downwards. Rounding to whole pixels turns the angle slightly,
    // hence the tolerance of 1 degree in the comparisons.
    auto at = [&](double clockwiseFromTwelve) {
        const double a = qDegreesToRadians(clockwiseFromTwelve);
        return QPoint(qRound(c.x() + 40 * std::sin(a)), qRound(c.y() - 40 * std::cos(a)));
    };
    dial.setAngle(330);
    QSignalSpy values(&dial, &ProAngleCtn::angleValueChanged);
    sendMouse(&dial, QEvent::MouseButtonPress, at(330));
    sendMove(&dial, at(0), Qt::LeftButton);
    sendMove(&dial, at(30), Qt::LeftButton);
    sendMouse(&dial, QEvent::MouseButtonRelease, at(30));
    // The press reports a value too, so a press and two moves make three; the release adds none.
    ASSERT_EQ(values.count(), 3);
    EXPECT_NEAR(values.at(0).at(0).toDouble(), 330, 1.0);
    // Crossing 12 o'clock continues from 330 to 360 and on to 390 instead of falling back to 0.
    // The comparison can be exact because the angle snaps there.
    EXPECT_DOUBLE_EQ(values.at(1).at(0).toDouble(), 360);
    EXPECT_NEAR(values.at(2).at(0).toDouble(), 390, 1.0);

    // The same crossing in the other direction: 30, 0, then -30 and not 330. The points from at()
    // fit this dial too, since both are 100 by 100.
    ProAngleCtn back(nullptr);
    back.resize(100, 100);
    back.setAngle(30);
    QSignalSpy backValues(&back, &ProAngleCtn::angleValueChanged);
    sendMouse(&back, QEvent::MouseButtonPress, at(30));
    sendMove(&back, at(0), Qt::LeftButton);
    sendMove(&back, at(330), Qt::LeftButton);
    ASSERT_EQ(backValues.count(), 3);
    EXPECT_DOUBLE_EQ(backValues.at(1).at(0).toDouble(), 0);
    EXPECT_NEAR(backValues.at(2).at(0).toDouble(), -30, 1.0);

    EXPECT_DOUBLE_EQ(ProAngleCtn::snapAngle(273), 270);  // 3 degrees clockwise past 9 o'clock
    // 6.5 degrees away from 270 is too far to snap, so the angle comes back unchanged.
    EXPECT_DOUBLE_EQ(ProAngleCtn::snapAngle(276.5), 276.5);
    // Snapping upwards over 12 o'clock gives 0, not 360.
    EXPECT_DOUBLE_EQ(ProAngleCtn::snapAngle(357), 0);
}

TEST(ProAngleCtnTest, PressWithoutMovementEndsUnchanged) {
    ProAngleCtn dial(nullptr);
    dial.resize(100, 100);
    const QPointF c = dial.centre();
    QSignalSpy start(&dial, &ProAngleCtn::angleStartChanged);
    QSignalSpy end(&dial, &ProAngleCtn::angleEndChanged);
    // The press picks the angle the dial already has, so the gesture is reported with a start and
    // an end, but as one without a change.
    sendMouse(&dial, QEvent::MouseButtonPress, QPoint(qRound(c.x()), qRound(c.y()) - 30));  // 12 o'clock = 0
    sendMouse(&dial, QEvent::MouseButtonRelease, QPoint(qRound(c.x()), qRound(c.y()) - 30));
    EXPECT_EQ(start.count(), 1);
    ASSERT_EQ(end.count(), 1);
    EXPECT_FALSE(end.at(0).at(0).toBool());
}

TEST(ColorAngleTest, AnglesAndGestureSignals) {
    ColorAngle dial(nullptr);
    dial.resize(32, 32);
    const QPoint c = dial.centre();
    // This dial has its zero at 3 o'clock and grows clockwise, since y points down: 45 at lower
    // right, 90 straight below. Just above the zero line it wraps to a little under 360 and does
    // not turn negative.
    EXPECT_EQ(dial.angleAt(c + QPoint(10, 0)), 0);
    EXPECT_EQ(dial.angleAt(c + QPoint(10, 10)), 45);
    EXPECT_EQ(dial.angleAt(c + QPoint(0, 10)), 90);
    EXPECT_GE(dial.angleAt(c + QPoint(10, -1)), 350);

    QSignalSpy start(&dial, &ColorAngle::angleStartChanged);
    QSignalSpy value(&dial, &ColorAngle::angleValueChanged);
    QSignalSpy end(&dial, &ColorAngle::angleEndChanged);
    sendMouse(&dial, QEvent::MouseButtonPress, c + QPoint(10, 0));
    sendMouse(&dial, QEvent::MouseButtonRelease, c + QPoint(10, 0));
    EXPECT_EQ(start.count(), 1);
    EXPECT_EQ(value.count(), 1);  // reported although the angle did not change
    ASSERT_EQ(end.count(), 1);
    EXPECT_FALSE(end.at(0).at(0).toBool());
    sendMouse(&dial, QEvent::MouseButtonPress, c + QPoint(0, 10));
    sendMouse(&dial, QEvent::MouseButtonRelease, c + QPoint(0, 10));
    EXPECT_EQ(dial.angle(), 90);
    EXPECT_TRUE(end.at(1).at(0).toBool());

    // A fresh spy is used because the earlier one already holds the values of the two gestures.
    // Setting the angle from code is silent, whether or not it changes.
    QSignalSpy any(&dial, &ColorAngle::angleValueChanged);
    dial.setAngle(120);
    dial.setAngle(120);
    EXPECT_EQ(any.count(), 0);
    // Qt drops mouse events for a disabled widget. The press at the zero position would otherwise
    // turn the dial from 120 to 0. The grab then runs the painting in the disabled state.
    dial.setEnabled(false);
    sendMouse(&dial, QEvent::MouseButtonPress, c + QPoint(10, 0));
    EXPECT_EQ(dial.angle(), 120);
    EXPECT_FALSE(dial.grab().isNull());
}
