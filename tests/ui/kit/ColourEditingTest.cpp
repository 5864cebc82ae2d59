// Colour picker and its numeric editor, swatches, gradient slider, the colour and gradient dialog
// and screen colour sampling under Xvfb.

#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "src/platform/component/CBaseSlider.h"
#include "src/platform/component/CLineEdit.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ColorButton.h"
#include "tests/platform/component/WaitFor.h"
#include "tests/ui/kit/KitTestSupport.h"
#include "src/ui/kit/CColorPicker.h"
#include "src/ui/kit/CGradColorDialog.h"
#include "src/ui/kit/ColorAbsorption.h"
#include "src/ui/kit/ColorAngle.h"
#include "src/ui/kit/ColorEditWidget.h"
#include "src/ui/kit/DefColorWidget.h"
#include "src/ui/kit/GradColorWidget.h"
#include "src/ui/kit/GradientSlider.h"
#include "src/ui/kit/PorSpinbox.h"

namespace {

// Gives the first argument of the newest recorded signal. With no signal recorded it gives an
// invalid QColor instead of reading past the end of the spy, so tests that must prove a report was
// sent also check the spy's count.
QColor lastColour(const QSignalSpy& spy) {
    return spy.isEmpty() ? QColor() : spy.last().at(0).value<QColor>();
}

// A picker of 400 x 300 at scale 1: square from y 57 to 245, hue bar from y 263.
struct PickerFixture {
    // The scale is set before the size, and ensureGeometry runs last, because tests read
    // hueBarRect and squareRect straight after this constructor without showing the picker. Qt
    // holds back the resize event of a hidden widget until it is shown, so the layout is asked for
    // by hand.
    PickerFixture(const QColor& c = QColor(200, 40, 40)) : picker(nullptr, c) {
        picker.updateUI(1.0);
        picker.resize(400, 300);
        picker.ensureGeometry();
    }
    CColorPicker picker;
};

// A bare window of a single known colour for the screen sampler to read. It has no frame, so its
// geometry is all painted area, and it stays on top so that ordinary windows do not cover the
// sampled point.
class PaintedWindow : public QWidget {
public:
    explicit PaintedWindow(const QColor& c) : colour(c) {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    }
    QColor colour;

protected:
    // Fills the whole rectangle without a border or gradient, so the test may sample anywhere
    // inside and expect exactly this colour.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
};

}  // namespace

TEST(CColorPickerTest, HueBarEdgesAndMarker) {
    PickerFixture f;
    QSignalSpy spy(&f.picker, &CColorPicker::sendPickerColorChanged);
    const int y = f.picker.hueBarRect().center().y();
    // With the fixture's width of 400 this is x 391, the last point of the bar.
    const int right = f.picker.width() - 9;
    sendMouse(&f.picker, QEvent::MouseButtonPress, {right, y});
    // At the exact end the picker holds 360 for itself, while the reported colour has hue 0. Both
    // mean the same red, but holding 360 lets the marker stay at the right end, where a hue of 0
    // would send it to the left one.
    EXPECT_EQ(f.picker.hue(), 360);
    EXPECT_EQ(lastColour(spy).hsvHue(), 0);
    EXPECT_EQ(f.picker.hueMarkerX(), right);
    // A drag past the end, here to x 394, gives 359 and not 360, so a press on the end and a drag
    // beyond it leave different hues.
    sendMove(&f.picker, {right + 3, y}, Qt::LeftButton);
    EXPECT_EQ(f.picker.hue(), 359);
    // The release picks a colour as well, here at the other end of the bar. Press, move and
    // release therefore add up to the three reports counted below.
    sendMouse(&f.picker, QEvent::MouseButtonRelease, {2, y});
    EXPECT_EQ(f.picker.hue(), 0);
    EXPECT_EQ(spy.count(), 3);
}

TEST(CColorPickerTest, GreyColourAndCarriedAlpha) {
    PickerFixture f;
    // Grey has no hue, and QColor answers -1 for it, but the picker must hold 0 so that its marker
    // and later picks have a usable number. The alpha of 100 is kept aside: givenColor shows 255,
    // and the 100 comes back in the next reported colour.
    f.picker.setColor(QColor(128, 128, 128, 100));
    EXPECT_EQ(f.picker.hue(), 0);
    EXPECT_EQ(f.picker.saturation(), 0);
    EXPECT_EQ(f.picker.value(), 128);
    EXPECT_EQ(f.picker.givenColor(), QColor(128, 128, 128, 255));
    QSignalSpy spy(&f.picker, &CColorPicker::sendPickerColorChanged);
    const QRect sq = f.picker.squareRect();
    // Halfway along the top row the value is at its maximum, so the pick raises it from 128 to 255
    // while the carried alpha stays 100.
    sendMouse(&f.picker, QEvent::MouseButtonPress, sq.topLeft() + QPoint(sq.width() / 2, 0));
    sendMouse(&f.picker, QEvent::MouseButtonRelease, sq.topLeft() + QPoint(sq.width() / 2, 0));
    ASSERT_FALSE(spy.isEmpty());
    EXPECT_EQ(lastColour(spy).alpha(), 100);
    EXPECT_EQ(f.picker.value(), 255);
    // A press under the square's bottom edge on the visible part of the ring starts a square drag.
    f.picker.setColor(QColor(0, 0, 0));
    const QRect ring = f.picker.ringRect();
    // For black the ring is centred low enough to stick out below the square. Without this check
    // the press three pixels under the edge could miss the ring and the test would prove nothing.
    ASSERT_GT(ring.bottom(), sq.bottom());
    spy.clear();
    sendMouse(&f.picker, QEvent::MouseButtonPress, {ring.center().x(), sq.bottom() + 3});
    EXPECT_EQ(spy.count(), 1);
    // The press lies outside the square, so the value is held at 0 and does not go negative.
    EXPECT_EQ(f.picker.value(), 0);
}

TEST(CColorPickerTest, InlineRgbEditingPreviewsAndCommits) {
    PickerFixture f(QColor(10, 20, 30));
    f.picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.picker));
    ColorEditWidget* editor = f.picker.editor();
    // Two spies watch the two stages of an edit. The editor reports both previews and commits and
    // tells them apart by its second argument, while the picker's own signal is expected for
    // commits alone.
    QSignalSpy edits(editor, &ColorEditWidget::sendColorValueChanged);
    QSignalSpy picks(&f.picker, &CColorPicker::sendPickerColorChanged);
    // repaint paints at once, so the field rectangle read next does not depend on when the event
    // loop would deliver the first paint.
    editor->repaint();
    const QRect red = editor->fieldRect(1);
    QTest::mouseDClick(editor, Qt::LeftButton, Qt::NoModifier, red.center());
    ASSERT_TRUE(editor->edit()->isVisible());
    EXPECT_EQ(editor->edit()->text(), "10");
    // Setting the text stands for typing. It must give a preview, with false as second argument,
    // that changes red from 10 to 99 and keeps green 20 and blue 30.
    editor->edit()->setText("99");
    ASSERT_GE(edits.count(), 1);
    EXPECT_FALSE(edits.last().at(1).toBool());
    EXPECT_EQ(edits.last().at(0).value<QColor>(), QColor(99, 20, 30));
    EXPECT_EQ(picks.count(), 0);  // previews reach only the preview half
    EXPECT_EQ(f.picker.currentColor(), QColor(99, 20, 30));
    // The signal is sent by hand to stand for the end of editing. It turns the preview into a
    // commit: the flag becomes true, the picker reports once and the field closes.
    emit editor->edit()->sigEditFinish("99");
    EXPECT_TRUE(edits.last().at(1).toBool());
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(lastColour(picks), QColor(99, 20, 30));
    EXPECT_FALSE(editor->edit()->isVisible());

    // Committing an unchanged number reports nothing.
    edits.clear();
    // Field 2 holds green, which is still 20 after the red edit. The spy was cleared before the
    // double click, so this also shows that opening a field sends no report by itself.
    QTest::mouseDClick(editor, Qt::LeftButton, Qt::NoModifier, editor->fieldRect(2).center());
    emit editor->edit()->sigEditFinish("20");
    EXPECT_EQ(edits.count(), 0);
    // A colour pushed in while a field is open closes it without a report.
    QTest::mouseDClick(editor, Qt::LeftButton, Qt::NoModifier, editor->fieldRect(3).center());
    ASSERT_TRUE(editor->edit()->isVisible());
    // The new colour comes from the program and not from the user. A report here would look like
    // an edit and could send the caller's own colour back to it.
    f.picker.setColor(QColor(1, 2, 3));
    EXPECT_FALSE(editor->edit()->isVisible());
    EXPECT_EQ(edits.count(), 0);
    EXPECT_EQ(editor->shownColor(), QColor(1, 2, 3));
}

TEST(CColorPickerTest, ScreenshotMatchesTheKnownColour) {
    PickerFixture f(QColor(255, 0, 0));
    f.picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.picker));
    const QImage shot = f.picker.grab().toImage();
    shot.save(screenshotFolder() + "/colour_picker.png");
    const QRect sq = f.picker.squareRect();
    // Allows 8 levels of difference in each channel, since the samples lie in gradients and not
    // exactly on their ends. One row down in a square of 189 rows already costs about 255 / 188,
    // or 1.4 levels.
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
    };
    // Square: white at the top left, the pure hue at the top right, black along the bottom.
    EXPECT_TRUE(near(shot.pixelColor(sq.left() + 1, sq.top() + 1), Qt::white));
    EXPECT_TRUE(near(shot.pixelColor(sq.right() - 1, sq.top() + 1), QColor(255, 0, 0)));
    EXPECT_TRUE(near(shot.pixelColor(sq.center().x(), sq.bottom()), QColor(0, 0, 0)));
    // The ring sits on the picked point: full saturation and value, the top right corner.
    EXPECT_LE(std::abs(f.picker.ringRect().center().x() - sq.right()), 10);
    const int barY = f.picker.hueBarRect().center().y();
    // Hue bar: the gradient runs from x 0 to width - 9, so its middle (cyan) is at 195.5.
    const QColor left = shot.pixelColor(12, barY);
    // At x 12 the hue is 12 / 391 * 360, about 11 degrees. Red is still full there and green has
    // reached about 11 / 60 * 255 = 47, hence the limit of 60 for green and nearly none for blue.
    EXPECT_GE(left.red(), 245);
    EXPECT_LE(left.green(), 60);
    EXPECT_LE(left.blue(), 8);
    EXPECT_TRUE(near(shot.pixelColor(196, barY), QColor(0, 255, 255)));
    // Preview: both halves show the colour.
    const QRect preview = f.picker.previewRect();
    // The preview is a flat fill, so the comparison is exact and needs no tolerance. Two pixels
    // inside the edge keeps clear of the border.
    EXPECT_EQ(shot.pixelColor(preview.left() + 2, preview.center().y()), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(preview.right() - 2, preview.center().y()), QColor(255, 0, 0));
}

TEST(DefColorWidgetTest, GridRecentRowAndClicks) {
    ServicesGuard guard;
    // The recent colours are added before the panel is built, because the panel's first layout is
    // what gets checked. The one added last must come first in the row.
    guard.services.addRecentColor(QColor(1, 2, 3));
    guard.services.addRecentColor(QColor(4, 5, 6));
    DefColorWidget panel(nullptr);
    panel.updateUI(1.0);
    panel.resize(360, 348);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const auto& buttons = panel.defaultButtons();
    ASSERT_EQ(buttons.size(), 90);
    // Sets drop repeated coordinates, so 90 buttons leave 10 different y and 9 different x values
    // if they form a full grid. One button out of line would add an extra value.
    std::set<int> rows, columns;
    for (ColorButton* b : buttons) {
        rows.insert(b->y());
        columns.insert(b->x());
    }
    EXPECT_EQ(rows.size(), 10u);
    EXPECT_EQ(columns.size(), 9u);
    // The last button lies in the bottom row, so its lower edge plus one pixel ends the grid. The
    // label of the recent row follows 4 pixels below that.
    const int gridBottom = buttons.last()->y() + buttons.last()->height() + 1;
    EXPECT_EQ(panel.recentLabel()->y(), gridBottom + 4);
    ASSERT_EQ(panel.recentButtons().size(), 2);
    EXPECT_EQ(panel.recentButtons().first()->getTitleFlatColor(), QColor(4, 5, 6));
    panel.grab().save(screenshotFolder() + "/colour_swatches.png");

    QSignalSpy spy(&panel, &DefColorWidget::sendColorWidgetSelect);
    // The two (237, 198, 93) swatches report the same colour.
    std::vector<ColorButton*> twins;
    for (ColorButton* b : buttons) if (b->getTitleFlatColor() == QColor(237, 198, 93)) twins.push_back(b);
    ASSERT_EQ(twins.size(), 2u);
    // The clicks are sent as signals and not as mouse events, so position and visibility play no
    // part. Two twins and one recent button make three reports, in the order sent.
    for (ColorButton* b : twins) emit b->clicked();
    emit panel.recentButtons().first()->clicked();
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).value<QColor>(), spy.at(1).at(0).value<QColor>());
    EXPECT_EQ(spy.at(2).at(0).value<QColor>(), QColor(4, 5, 6));

    // The light spot follows the pointer over a swatch and goes when the pointer leaves.
    sendMove(buttons.at(10), {5, 5});
    EXPECT_TRUE(panel.swatchPanel()->isHovering());
    // The spot is kept in the coordinates of the panel, not of the swatch: the swatch's own
    // position is added to the (5, 5) inside it.
    EXPECT_EQ(panel.swatchPanel()->hoverPoint(), buttons.at(10)->pos() + QPoint(5, 5));
    // The moves above are made up and the real pointer is elsewhere, so the window system would
    // not send this event. It has to be delivered by hand.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(panel.swatchPanel(), &leave);
    EXPECT_FALSE(panel.swatchPanel()->isHovering());
}

TEST(DefColorWidgetTest, EmptyRecentListShowsAnEmptyStrip) {
    ServicesGuard guard;
    DefColorWidget panel(nullptr);
    panel.resize(360, 348);
    EXPECT_TRUE(panel.recentButtons().isEmpty());
    // With no recent colours the strip still takes up height, so an empty list does not make it
    // collapse.
    EXPECT_GT(panel.recentPanel()->height(), 0);
}

namespace {
// Shows a slider of 410 x 44 with the given stops. The two flags choose whether handles are drawn
// and whether stops may be moved, added or removed. The repaint at the end lets tests read handle
// rectangles straight away.
struct SliderFixture {
    SliderFixture(std::map<float, QColor> stops, bool handles = true, bool editable = true)
        : slider(std::move(stops), handles, nullptr, editable) {
        slider.resize(410, 44);
        slider.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&slider));
        slider.repaint();
    }
    // Reads the rectangles afresh on each call, since handles move with their stops. The index
    // counts stops from left to right and must exist; after stops are added or removed the tests
    // repaint before they ask again.
    QPoint handleCentre(int i) const {
        const QRectF r = slider.handleRects().at(i);
        return QPoint(int(r.x() + r.width() * 0.5), int(r.center().y()));
    }
    GradientSlider slider;
};
// Three stops with plainly different colours, so a report tells by its colour which stop was
// selected. The map orders them by position from 0 to 1.
const std::map<float, QColor> kThree{{0.f, Qt::red}, {0.5f, Qt::green}, {1.f, Qt::blue}};
}  // namespace

TEST(GradientSliderTest, SelectAndDragWithinLimits) {
    SliderFixture f(kThree);
    QSignalSpy selected(&f.slider, &GradientSlider::sendSelectSliderColor);
    const QPoint middle = f.handleCentre(1);
    sendMouse(&f.slider, QEvent::MouseButtonPress, middle);
    EXPECT_EQ(f.slider.selectedIndex(), 1);
    EXPECT_EQ(lastColour(selected), QColor(Qt::green));
    // A shift of 4 pixels counts as a shaky click and not as a drag. Without such a threshold,
    // merely selecting a stop could change the gradient.
    sendMove(&f.slider, middle + QPoint(4, 0), Qt::LeftButton);
    EXPECT_FLOAT_EQ(f.slider.getStops().begin()->first, 0.f);
    EXPECT_EQ(std::next(f.slider.getStops().begin())->first, 0.5f);  // 4 pixels do not move it
    sendMove(&f.slider, {f.slider.width() - 1, middle.y()}, Qt::LeftButton);
    const auto stops = f.slider.getStops();
    ASSERT_EQ(stops.size(), 3u);
    // The middle stop is dragged to the right end but halts one minGap before the last stop. Stops
    // are keyed by position, so reaching exactly 1.0 would clash with the blue stop and leave two
    // entries instead of three.
    EXPECT_NEAR(std::next(stops.begin())->first, 1.0 - f.slider.minGap(), 1e-6);
    sendMouse(&f.slider, QEvent::MouseButtonRelease, {f.slider.width() - 1, middle.y()});
    // Moving a stop means removing its key and adding another, so the colour has to be carried
    // over.
    EXPECT_EQ(std::next(f.slider.getStops().begin())->second, QColor(Qt::green));

    // The first stop cannot go below 0.
    sendMouse(&f.slider, QEvent::MouseButtonPress, f.handleCentre(0));
    // The handle is first dragged to the edge and then 50 pixels beyond it, which takes the
    // gesture past the click threshold. The position stays at 0.
    sendMove(&f.slider, {0, middle.y()}, Qt::LeftButton);
    sendMove(&f.slider, {-50, middle.y()}, Qt::LeftButton);
    sendMouse(&f.slider, QEvent::MouseButtonRelease, {-50, middle.y()});
    EXPECT_FLOAT_EQ(f.slider.getStops().begin()->first, 0.f);
}

TEST(GradientSliderTest, AddTakesTheShownColourAndDeleteKeepsTwo) {
    SliderFixture f({{0.f, QColor(255, 0, 0, 255)}, {1.f, QColor(0, 0, 255, 255)}});
    QSignalSpy selected(&f.slider, &GradientSlider::sendSelectSliderColor);
    // The press is at x 205, halfway between the two handles and on the bar itself, so it adds a
    // stop and does not pick an existing one.
    const int x = f.slider.width() / 2;
    sendMouse(&f.slider, QEvent::MouseButtonPress, {x, 10});
    sendMouse(&f.slider, QEvent::MouseButtonRelease, {x, 10});
    ASSERT_EQ(f.slider.getStops().size(), 3u);
    EXPECT_EQ(f.slider.selectedIndex(), 1);
    const QColor added = lastColour(selected);
    // Halfway between red and blue the mix is near (127, 0, 127). The limit of 60 leaves room for
    // the exact way of mixing but still rejects a copy of either end colour, which has 0 in one of
    // the two channels.
    EXPECT_GT(added.red(), 60);
    EXPECT_GT(added.blue(), 60);
    EXPECT_EQ(added.alpha(), 255);

    // The new stop changed the row of handles, so it is painted again before handle 0 is looked up
    // for the right click.
    f.slider.repaint();
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(f.handleCentre(0)), f.slider.mapToGlobal(QPointF(f.handleCentre(0))),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&f.slider, &right);
    ASSERT_NE(f.slider.lastMenu(), nullptr);
    // The entry is triggered from code, which does not close the menu, so the menu is closed
    // explicitly.
    f.slider.lastMenu()->actions().first()->trigger();
    f.slider.lastMenu()->close();
    ASSERT_EQ(f.slider.getStops().size(), 2u);
    EXPECT_EQ(f.slider.selectedIndex(), 0);  // the first stop went; index 0 stays selected
    // Deleting index 0 from red, added, blue leaves added, blue. The number stays 0 but now means
    // another stop, so the slider must report that stop's colour or a listener would go on showing
    // red.
    EXPECT_EQ(lastColour(selected), added);
    f.slider.repaint();
    QMouseEvent again(QEvent::MouseButtonPress, QPointF(f.handleCentre(0)), f.slider.mapToGlobal(QPointF(f.handleCentre(0))),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&f.slider, &again);
    // The first right click left a menu in lastMenu, so null here also shows that the old one is
    // not handed out again.
    EXPECT_EQ(f.slider.lastMenu(), nullptr);  // two stops: no Delete offered
}

TEST(GradientSliderTest, FixedStopsSelectOnlyAndBarOnlyHasNoHandles) {
    SliderFixture fixed(kThree, true, false);
    sendMouse(&fixed.slider, QEvent::MouseButtonPress, fixed.handleCentre(2));
    // A drag of 60 pixels is far beyond the click threshold. The stops must still equal kThree,
    // while the press alone did select index 2.
    sendMove(&fixed.slider, fixed.handleCentre(2) - QPoint(60, 0), Qt::LeftButton);
    sendMouse(&fixed.slider, QEvent::MouseButtonRelease, fixed.handleCentre(2) - QPoint(60, 0));
    EXPECT_EQ(fixed.slider.selectedIndex(), 2);
    EXPECT_EQ(fixed.slider.getStops(), kThree);
    // The same kind of press on the bar that adds a stop to an editable slider must leave three
    // stops here.
    sendMouse(&fixed.slider, QEvent::MouseButtonPress, {100, 10});
    sendMouse(&fixed.slider, QEvent::MouseButtonRelease, {100, 10});
    EXPECT_EQ(fixed.slider.getStops().size(), 3u);

    // Without handles a single stop is enough, and the slider is just a strip of colour.
    SliderFixture bar({{0.f, QColor(10, 20, 30, 128)}}, false, false);
    EXPECT_TRUE(bar.slider.handleRects().isEmpty());
    const QImage shot = bar.slider.grab().toImage();
    // Both points lie in the lower strip, where handles would be. Equal pixels at the middle and
    // at the left show that nothing is drawn there.
    EXPECT_EQ(shot.pixelColor(bar.slider.width() / 2, 38), shot.pixelColor(5, 43));  // nothing below the bar
}

TEST(GradientSliderTest, OpacityAndColourOfTheSelectedStop) {
    SliderFixture f(kThree);
    QSignalSpy selected(&f.slider, &GradientSlider::sendSelectSliderColor);
    // No stop has been clicked yet, so this relies on a new slider having one selected. The
    // percentage is rounded before use: 49.6 becomes 50 and gives alpha 128, whereas 49.6 taken
    // directly would give 126.
    f.slider.setSelectedOpacity(49.6);
    EXPECT_EQ(f.slider.selectedColor().alpha(), qRound(0.5 * 255));
    ASSERT_EQ(selected.count(), 1);
    // With true the stop keeps its own alpha of 128 and takes just red, green and blue. With false
    // the alpha of the given colour replaces it too.
    f.slider.setSelectedColor(QColor(1, 2, 3, 255), true);
    EXPECT_EQ(f.slider.selectedColor(), QColor(1, 2, 3, qRound(0.5 * 255)));
    f.slider.setSelectedColor(QColor(1, 2, 3, 255), false);
    EXPECT_EQ(f.slider.selectedColor().alpha(), 255);
}

namespace {
// exec blocks, so the action is queued first and runs inside the dialog's own event loop once the
// window is exposed. The action has to end the dialog, or exec does not return. The dialog is the
// timer's context, so nothing fires if it is destroyed earlier.
int execWith(CGradColorDialog* dialog, const std::function<void()>& action) {
    QTimer::singleShot(0, dialog, [dialog, action] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        action();
    });
    return dialog->exec();
}
}  // namespace

TEST(CGradColorDialogTest, FlatColourModeReturnsOneStop) {
    ServicesGuard guard;
    // One stop and mode 0 make a plain colour dialog. The alpha of 128 is about 50.2 percent,
    // which the opacity slider shows as 50.
    CGradColorDialog dialog({{0.f, QColor(10, 20, 30, 128)}}, 45, 0, nullptr);
    dialog.setDialogSize(800, 568);
    dialog.setTitle(QString(), 24);
    EXPECT_EQ(dialog.opacitySlider()->getValue(), 50);
    const int result = execWith(&dialog, [&] {
        EXPECT_FALSE(dialog.angleDial()->isVisible());
        dialog.grab().save(screenshotFolder() + "/colour_dialog_mode0.png");
        emit dialog.swatches()->sendColorWidgetSelect(QColor(255, 0, 0));
        QTest::mouseClick(dialog.doneButton(), Qt::LeftButton);
    });
    EXPECT_EQ(result, 0);
    // An unlikely starting value shows whether the angle is written. Without a gradient it must be
    // left alone, so the caller keeps -7 and does not receive the 45 passed in.
    int angle = -7;
    const auto stops = dialog.getGradientStops(&angle);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops.begin()->first, 0.f);
    EXPECT_EQ(stops.begin()->second, QColor(255, 0, 0, 255));
    EXPECT_EQ(angle, -7);
    // Confirming is what stores the colour among the recent ones. The stored alpha is 255, since
    // the swatch replaced the original 128.
    ASSERT_EQ(guard.services.getRecentColors().size(), 1);
    EXPECT_EQ(guard.services.getRecentColors().first(), QColor(255, 0, 0, 255));
}

TEST(CGradColorDialogTest, GradientModeEditsStopsAndConfirms) {
    ServicesGuard guard;
    // One colour is already in the list, so the end of the test can show that the confirmed colour
    // goes in front of it.
    guard.services.addRecentColor(QColor(9, 9, 9));
    CGradColorDialog dialog({{0.f, QColor(255, 0, 0, 100)}, {1.f, QColor(0, 0, 255, 255)}}, 30, 2, nullptr);
    dialog.setDialogSize(800, 568);
    dialog.setTitle(QString(), 24);
    const int result = execWith(&dialog, [&] {
        EXPECT_TRUE(dialog.angleDial()->isVisible());
        dialog.grab().save(screenshotFolder() + "/colour_dialog_mode2.png");
        // The picker keeps the stop's alpha; a swatch replaces it.
        emit dialog.picker()->sendPickerColorChanged(QColor(0, 255, 0, 255));
        EXPECT_EQ(dialog.gradientSlider()->selectedColor(), QColor(0, 255, 0, 100));
        emit dialog.swatches()->sendColorWidgetSelect(QColor(255, 255, 0));
        EXPECT_EQ(dialog.gradientSlider()->selectedColor(), QColor(255, 255, 0, 255));
        EXPECT_EQ(dialog.opacityValue()->getText(), "100");
        // The dial moves the box, the box moves the dial.
        emit dialog.angleDial()->angleValueChanged(90);
        EXPECT_EQ(dialog.angleBox()->getValue(), 90);
        // Sending the box's signal by hand turns the dial to 120. This is the second half of the
        // two-way link between box and dial.
        emit dialog.angleBox()->spinValueChanged(120);
        EXPECT_EQ(dialog.angleDial()->angle(), 120);
        QTest::keyClick(&dialog, Qt::Key_Return);  // Return does not confirm
        EXPECT_TRUE(dialog.isVisible());
        QTest::mouseClick(dialog.doneButton(), Qt::LeftButton);
    });
    EXPECT_EQ(result, 0);
    int angle = 0;
    const auto stops = dialog.getGradientStops(&angle);
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops.begin()->second, QColor(255, 255, 0, 255));
    // The dial ended at 120, yet the result is the 90 that had reached the box, so the returned
    // angle is not read from the dial.
    EXPECT_EQ(angle, 90);
    const QList<QColor> recent = guard.services.getRecentColors();
    // Two stops were in the gradient but just one entry was added: the colour of the selected
    // stop, not the untouched blue one.
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(recent.first(), QColor(255, 255, 0, 255));
}

TEST(CGradColorDialogTest, EscapeAddsNothingAndReturnsMinusOne) {
    ServicesGuard guard;
    CGradColorDialog dialog({{0.f, QColor(1, 2, 3)}}, 0, 0, nullptr);
    dialog.setDialogSize(800, 568);
    // Cancelling gives -1, which keeps it apart from the 0 of the Done button, and it must not
    // touch the recent colours.
    const int result = execWith(&dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(guard.services.getRecentColors().isEmpty());
}

TEST(RecentColoursTest, SwapWithFirstAndKeepNine) {
    KitServices services;
    // Ten colours go into a list that holds nine. The oldest, 0, drops out and the order is 9 down
    // to 1.
    for (int i = 0; i < 10; ++i) services.addRecentColor(QColor(i, i, i));
    QList<QColor> recent = services.getRecentColors();
    ASSERT_EQ(recent.size(), 9);
    EXPECT_EQ(recent.first(), QColor(9, 9, 9));
    EXPECT_EQ(recent.last(), QColor(1, 1, 1));
    services.addRecentColor(QColor(5, 5, 5));
    recent = services.getRecentColors();
    EXPECT_EQ(recent.first(), QColor(5, 5, 5));
    // A colour already in the list trades places with the first one; the others do not shift. From
    // 9, 8, 7, 6, 5 the list becomes 5, 8, 7, 6, 9, so 9 is now at index 4 and the length is
    // unchanged.
    EXPECT_EQ(recent.at(4), QColor(9, 9, 9));
    EXPECT_EQ(recent.size(), 9);
}

TEST(ColorAbsorptionTest, LeftClickTakesThePaintedColourRightClickNothing) {
    ASSERT_TRUE(ColorAbsorption::isAvailable());
    PaintedWindow window(QColor(12, 200, 99));
    // The bottom right corner of the screen: other test programs running on the same display
    // centre their dialogs or start at the top left, so nothing of theirs lands here.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.setGeometry(screen.right() - 220, screen.bottom() - 170, 200, 150);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // An exposed window may not have its pixels on the screen yet, and the sampler reads the
    // screen. The pause gives the painting time to arrive.
    QTest::qWait(100);
    QWidget cursorOwner;
    ColorAbsorption* sampler = ColorAbsorption::getInstance();
    window.raise();
    const QPoint target = window.geometry().center();
    // pickColor blocks until the user chooses, so the click is queued beforehand and runs inside
    // its loop. The button is captured by value because the timer fires after clickLater has
    // returned; the other captures are locals of the test, which outlive the timer.
    auto clickLater = [&](Qt::MouseButton button) {
        QTimer::singleShot(50, [&, button] {
            ASSERT_TRUE(QTest::qWaitFor([&] { return sampler->sampler() && sampler->sampler()->isVisible(); }, 20000));
            VirColorWidget* cover = sampler->sampler();
            // The target is a point on the screen, while the events need the coordinates of the
            // covering widget.
            const QPoint local = cover->mapFromGlobal(target);
            sendMove(cover, local);
            // Runs the magnifier's update now instead of waiting for its timer, so the sampled
            // colour belongs to the move just sent.
            fireTimer(sampler->magnifierTimer());
            EXPECT_EQ(cover->sampleColour(), QColor(12, 200, 99));
            cover->grab().copy(QRect(local - QPoint(120, 120), QSize(240, 240))).save(screenshotFolder() + "/screen_sampler.png");
            sendMouse(cover, QEvent::MouseButtonPress, local, button);
        });
    };
    // The starting colour differs from the painted one, so a match afterwards shows that the pick
    // was written.
    QColor picked(1, 1, 1);
    clickLater(Qt::LeftButton);
    EXPECT_TRUE(sampler->pickColor(&cursorOwner, QGuiApplication::screens(), &picked));
    EXPECT_EQ(picked, QColor(12, 200, 99));
    // The sampler must give back mouse and keyboard when it ends. A grab left behind would keep
    // input from every other widget of the program.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);

    QColor untouched(1, 1, 1);
    // The right button goes through the same steps, sampling included, and differs in the last
    // press alone. The result must be false and the caller's colour unchanged, although a colour
    // had been sampled.
    clickLater(Qt::RightButton);
    EXPECT_FALSE(sampler->pickColor(&cursorOwner, QGuiApplication::screens(), &untouched));
    EXPECT_EQ(untouched, QColor(1, 1, 1));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // Escape cancels too, and leaves no grab behind.
    QTimer::singleShot(50, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return sampler->sampler() && sampler->sampler()->isVisible(); }, 20000));
        QTest::keyClick(sampler->sampler(), Qt::Key_Escape);
    });
    EXPECT_FALSE(sampler->pickColor(&cursorOwner, QGuiApplication::screens(), &untouched));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}

TEST(ColorAbsorptionTest, NoScreensEndsAtOnce) {
    QColor untouched(1, 1, 1);
    // With an empty screen list there is nothing to cover, so the call must return by itself; no
    // timer is queued here that could end it. A null owner is passed as well, and no sampler may
    // remain.
    EXPECT_FALSE(ColorAbsorption::getInstance()->pickColor(nullptr, {}, &untouched));
    EXPECT_EQ(untouched, QColor(1, 1, 1));
    EXPECT_EQ(ColorAbsorption::getInstance()->sampler(), nullptr);
}

TEST(ColorAbsorptionTest, MagnifierFlipsNearEdgesAndHslOfGrey) {
    // Normally the box starts at the pointer's x and 8 pixels below it: (10, 10) gives (10, 18).
    EXPECT_EQ(VirColorWidget::magnifierBox(10, 10, 1920, 1080, 1.0), QRect(10, 18, 90, 60));
    // Both directions overflow here: 1900 + 90 is past 1920 and 1060 + 8 + 60 is past 1080. The
    // box moves left by its width to 1810 and up to 1060 - 60 - 68 = 932.
    EXPECT_EQ(VirColorWidget::magnifierBox(1900, 1060, 1920, 1080, 1.0), QRect(1810, 1060 - 60 - 68, 90, 60));
    // The -1 is QColor's hue for a colour without one and is shown as it is. Lightness is 128 /
    // 255, about 50 percent.
    EXPECT_EQ(VirColorWidget::hslText(QColor(128, 128, 128)), QStringLiteral("HSL:(-1,0,50)"));
    EXPECT_EQ(VirColorWidget::rgbText(QColor(1, 22, 255)), QStringLiteral("RGB:(1,22,255)"));
}
