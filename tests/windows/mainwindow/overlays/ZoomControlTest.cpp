// The preview's zoom control driven with the mouse: single and double clicks, the pop-up's
// buttons and slider, its place on the screen, and its layout at two scales.

#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "src/app/app/CNuvrelApp.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextSvgButton.h"
#include "tests/windows/mainwindow/overlays/OverlayTestSupport.h"
#include "src/windows/mainwindow/CPlayerScaleWidget.h"
#include "src/windows/mainwindow/MainWindow.h"
#include "src/windows/imagelist/CPopWidget.h"
#include "src/windows/imagelist/CResSlider.h"

using overlaytest::WaitFor;

namespace {

// A zoom control in its own window, placed so that its zoom button's top-left corner is at
// `origin` on the screen.
struct ZoomFixture {
    explicit ZoomFixture(QPoint origin = QPoint(200, 200)) {
        overlaytest::Window();
        host.setWindowFlags(Qt::FramelessWindowHint);
        zoom = new CPlayerScaleWidget(CNuvrelApp::instance()->services(), &host);
        zoom->initSize(88, 52);
        host.resize(zoom->size());
        host.move(origin - QPoint(2, 26));
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        // As under a user's pointer, the window holding the control is the active one. Otherwise
        // closing the pop-up leaves the keyboard focus with no window of the program, and the
        // program's deactivation, which X reports late on a busy machine, closes the next pop-up.
        host.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    ~ZoomFixture() { zoom->popup()->hide(); }

    // Opens the pop-up with a click and waits for it.
    bool openPopup() {
        QTest::mouseClick(zoom->zoomButton(), Qt::LeftButton);
        return WaitFor([this] { return zoom->popup()->isVisible(); }, 10000);
    }
    CTextButton* preset(int index) const { return static_cast<CTextButton*>(zoom->bottomRow().at(index)); }

    QWidget host;
    CPlayerScaleWidget* zoom;
};

}  // namespace

TEST(ZoomControl, OneClickOpensThePopupAfterTheDelayAndADoubleClickNever) {
    ZoomFixture f;
    QSignalSpy zero(f.zoom, &CPlayerScaleWidget::PlayerScaleZero);
    QTest::mouseClick(f.zoom->zoomButton(), Qt::LeftButton);
    // Not at once: the click waits for a possible second one.
    EXPECT_FALSE(f.zoom->popup()->isVisible());
    EXPECT_TRUE(f.zoom->popupTimer()->isActive());
    ASSERT_TRUE(WaitFor([&] { return f.zoom->popup()->isVisible(); }, 10000));
    EXPECT_EQ(zero.count(), 0);
    f.zoom->popup()->hide();

    // A real double click: press, release, double-click press, release within the delay.
    QTest::mouseClick(f.zoom->zoomButton(), Qt::LeftButton);
    QTest::mouseDClick(f.zoom->zoomButton(), Qt::LeftButton);
    QTest::mouseRelease(f.zoom->zoomButton(), Qt::LeftButton);
    EXPECT_EQ(zero.count(), 1);
    EXPECT_FALSE(f.zoom->popupTimer()->isActive());
    // Longer than the delay: still no pop-up.
    QTest::qWait(CPlayerScaleWidget::kClickDelayMs * 3);
    EXPECT_FALSE(f.zoom->popup()->isVisible());
    EXPECT_EQ(zero.count(), 1);
}

TEST(ZoomControl, ButtonsOfThePopupRequestZooms) {
    ZoomFixture f;
    QSignalSpy changed(f.zoom, &CPlayerScaleWidget::PlayerScaleChanged);
    struct Case {
        const char* what;
        int before;
        std::function<QWidget*()> control;
        int expected;  // -1: nothing is emitted
        int after;
    };
    const std::vector<Case> cases = {
        {"minus at 12", 12, [&] { return f.zoom->minusButton(); }, 10, 10},
        {"minus at 10", 10, [&] { return f.zoom->minusButton(); }, -1, 10},
        {"minus at 100", 100, [&] { return f.zoom->minusButton(); }, 95, 95},
        {"plus at 398", 398, [&] { return f.zoom->plusButton(); }, 400, 400},
        {"plus at 400", 400, [&] { return f.zoom->plusButton(); }, -1, 400},
        {"preset 100 at 100", 100, [&] { return f.preset(2); }, -1, 100},
        {"preset 50 at 100", 100, [&] { return f.preset(1); }, 50, 50},
        {"preset 200 at 37", 37, [&] { return f.preset(4); }, 200, 200},
        {"fit at 150", 150, [&] { return f.zoom->fitButton(); }, 0, 150},
    };
    for (const Case& c : cases) {
        f.zoom->setScale(c.before, true);
        ASSERT_TRUE(f.openPopup()) << c.what;
        changed.clear();
        QTest::mouseClick(c.control(), Qt::LeftButton);
        if (c.expected < 0) {
            EXPECT_EQ(changed.count(), 0) << c.what;
        } else {
            ASSERT_EQ(changed.count(), 1) << c.what;
            EXPECT_EQ(changed.at(0).at(0).toInt(), c.expected) << c.what;
        }
        EXPECT_EQ(f.zoom->currentZoom(), c.after) << c.what;
        // The text follows only what the player applies, never the request.
        EXPECT_EQ(f.zoom->zoomButton()->getText(), QString::number(c.before) + "%") << c.what;
        f.zoom->popup()->hide();
    }
    // The presets carry their numbers in order after Fit.
    ASSERT_EQ(f.zoom->bottomRow().size(), 5);
    EXPECT_EQ(f.zoom->bottomRow().at(0), f.zoom->fitButton());
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(f.preset(i)->getBtnData().toInt(), 50 * i) << i;
}

TEST(ZoomControl, SliderDragsAndSetScale) {
    ZoomFixture f;
    QSignalSpy changed(f.zoom, &CPlayerScaleWidget::PlayerScaleChanged);
    f.zoom->setScale(37, true);
    EXPECT_EQ(f.zoom->zoomButton()->getText(), "37%");
    EXPECT_EQ(static_cast<int>(f.zoom->slider()->getValue()), 37);
    EXPECT_EQ(changed.count(), 0);

    ASSERT_TRUE(f.openPopup());
    CResSlider* slider = f.zoom->slider();
    // Pressing and dragging on the handle where it already is asks for nothing.
    const QPoint handle(slider->valueToPosX(37), slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handle);
    QTest::mouseMove(slider, handle);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, handle);
    EXPECT_EQ(changed.count(), 0);

    // A drag to the far right end asks for 400 once per new value, and the last request is 400.
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handle);
    const QPoint middle(slider->valueToPosX(200), slider->height() / 2);
    QTest::mouseMove(slider, middle);
    const QPoint end(slider->width() - 1, slider->height() / 2);
    QTest::mouseMove(slider, end);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, end);
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toInt(), 400);
    EXPECT_EQ(f.zoom->currentZoom(), 400);
    for (const auto& call : changed) {
        EXPECT_GE(call.at(0).toInt(), CPlayerScaleWidget::kMinZoom);
        EXPECT_LE(call.at(0).toInt(), CPlayerScaleWidget::kMaxZoom);
    }
    // The text still shows the applied zoom.
    EXPECT_EQ(f.zoom->zoomButton()->getText(), "37%");

    // Typed text: in range it becomes the current zoom without a request, out of range nothing.
    changed.clear();
    f.zoom->onEditTextChanged("120");
    EXPECT_EQ(f.zoom->currentZoom(), 120);
    f.zoom->onEditTextChanged("401");
    f.zoom->onEditTextChanged("abc");
    EXPECT_EQ(f.zoom->currentZoom(), 120);
    EXPECT_EQ(changed.count(), 0);
}

TEST(ZoomControl, PopupOpensBelowOrAboveByTheRoomOnTheScreen) {
    const QRect available = overlaytest::Window()->getScreenAvailableGeometry();
    {
        ZoomFixture f(QPoint(300, 200));
        ASSERT_TRUE(f.openPopup());
        const QPoint button = f.zoom->zoomButton()->mapToGlobal(QPoint(0, 0));
        CPopWidget* pop = f.zoom->popup();
        EXPECT_FALSE(pop->isArrowBottom());
        EXPECT_EQ(pop->y(), button.y() + f.zoom->zoomButton()->height());
        EXPECT_EQ(pop->x(), button.x() + f.zoom->zoomButton()->width() / 2 - pop->width() / 2);
        // With the pointer on top the upper row starts 8 below the pop-up's top.
        EXPECT_EQ(f.zoom->minusButton()->y(), 8 + (68 - 8 - 20 - f.zoom->minusButton()->height()) / 2);
        overlaytest::Screenshot(pop, "zoom_popup_below_scale1");
    }
    {
        // The zoom button at the bottom edge of the screen: no room below.
        ZoomFixture f(QPoint(300, available.bottom() - 24));
        ASSERT_TRUE(f.openPopup());
        const QPoint button = f.zoom->zoomButton()->mapToGlobal(QPoint(0, 0));
        CPopWidget* pop = f.zoom->popup();
        EXPECT_TRUE(pop->isArrowBottom());
        EXPECT_EQ(pop->y(), button.y() - pop->height());
        EXPECT_EQ(f.zoom->minusButton()->y(), (68 - 8 - 20 - f.zoom->minusButton()->height()) / 2);
        const QImage shot = overlaytest::Screenshot(pop, "zoom_popup_above_scale1");
        EXPECT_TRUE(overlaytest::HasContent(shot));
        // The pointer sits at the bottom: the bottom centre is the pop-up's colour, the top centre too.
        EXPECT_GT(shot.pixelColor(shot.width() / 2, shot.height() - 3).alpha(), 100);
        EXPECT_LT(shot.pixelColor(2, shot.height() - 2).alpha(), 10);
    }
}

TEST(ZoomControl, LayoutAtScalesOneAndTwo) {
    for (double s : {1.0, 2.0}) {
        ZoomFixture f;
        f.zoom->updateUI(s);
        f.host.resize(f.zoom->size());
        const int k = static_cast<int>(s);
        EXPECT_EQ(f.zoom->size(), QSize(88 * k, 52 * k)) << s;
        EXPECT_EQ(f.zoom->refreshButton()->pos(), QPoint(2 * k, 0)) << s;
        EXPECT_EQ(f.zoom->zoomButton()->pos(), QPoint(2 * k, 26 * k)) << s;
        EXPECT_EQ(f.zoom->zoomButton()->size(), QSize(80 * k, 24 * k)) << s;
        auto* line = f.zoom->findChild<CSplitLine*>();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->geometry(), QRect(0, 25 * k, 88 * k, 1)) << s;
        EXPECT_EQ(f.zoom->popup()->size(), QSize(268 * k, 68 * k)) << s;
        EXPECT_EQ(f.zoom->styleSheet(),
                  QString("CPlayerScaleWidget {background-color:rgba(19,19,19,200);border-radius:%1px;}")
                      .arg(3 * s));

        f.zoom->setScale(125, true);
        ASSERT_TRUE(f.openPopup());
        // Bottom row: Fit then four presets, side by side from x 0 at the row's top.
        const int d = 8 * k;
        const int rowTop = d + (68 * k - d - 20 * k);
        int x = 0;
        for (QWidget* button : f.zoom->bottomRow()) {
            EXPECT_EQ(button->pos(), QPoint(x, rowTop)) << s;
            EXPECT_EQ(button->height(), 20 * k) << s;
            x += button->width();
        }
        EXPECT_EQ(f.zoom->bottomRow().at(1)->width(), ((268 - 68) / 4 + 1) * k) << s;
        EXPECT_EQ(f.zoom->minusButton()->x(), d) << s;
        EXPECT_EQ(f.zoom->plusButton()->x(), 268 * k - d - f.zoom->plusButton()->width()) << s;
        EXPECT_EQ(f.zoom->slider()->x(), f.zoom->minusButton()->x() + f.zoom->minusButton()->width() + d)
            << s;

        const QString tag = QString("scale%1").arg(k);
        const QImage control = overlaytest::Screenshot(&f.host, "zoom_control_" + tag);
        const QImage pop = overlaytest::Screenshot(f.zoom->popup(), "zoom_popup_" + tag);
        EXPECT_TRUE(overlaytest::HasContent(control)) << s;
        EXPECT_TRUE(overlaytest::HasContent(pop)) << s;
        // "125%" is drawn: light text pixels on the zoom button's row right of its picture.
        const QImage zoomRow = control.copy(f.zoom->zoomButton()->geometry().adjusted(24 * k, 0, -16 * k, 0));
        EXPECT_GT(overlaytest::CountNear(zoomRow, QColor(230, 230, 230), 30), 10 * k) << s;
        f.zoom->popup()->hide();
    }
}
