// The popup frame, the flat slider and the strip's arrow button, read back from grabs.

#include <gtest/gtest.h>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "src/windows/imagelist/CPopWidget.h"
#include "src/windows/imagelist/CResSlider.h"
#include "src/windows/imagelist/ResHorMoveButton.h"

namespace {

QImage grabOf(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Rows of column x whose pixel matches colour within a small tolerance.
QVector<int> rowsOf(const QImage& image, int x, QColor colour) {
    QVector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (c.alpha() > 200 && std::abs(c.red() - colour.red()) < 8 &&
            std::abs(c.green() - colour.green()) < 8 && std::abs(c.blue() - colour.blue()) < 8)
            rows.append(y);
    }
    return rows;
}

}  // namespace

TEST(CPopWidget, ScaledSizeAndPointerFromTheGrab) {
    CPopWidget pop(QColor(40, 90, 200));
    pop.initSize(268, 68);
    EXPECT_EQ(pop.size(), QSize(268, 68));
    pop.updateUI(1.5);
    ASSERT_EQ(pop.size(), QSize(402, 102));
    const QImage top = grabOf(pop);
    // Pointer 12 high on top: the body starts at 12, above it only the pointer's column.
    const int c = 402 / 2;
    EXPECT_LT(top.pixelColor(5, 11).alpha(), 10);
    EXPECT_GT(top.pixelColor(5, 13).alpha(), 200);
    EXPECT_GT(top.pixelColor(c, 3).alpha(), 100);
    // Base of the pointer at row 11: 26 wide, centred.
    int covered = 0;
    for (int x = 0; x < 402; ++x) covered += top.pixelColor(x, 11).alpha() > 127;
    EXPECT_NEAR(covered, 26, 2);

    pop.setArrowBottom(true);
    const QImage bottom = grabOf(pop);
    EXPECT_GT(bottom.pixelColor(5, 2).alpha(), 200);
    EXPECT_LT(bottom.pixelColor(5, 101 - 11).alpha(), 10);
    EXPECT_GT(bottom.pixelColor(c, 98).alpha(), 100);
    EXPECT_TRUE(pop.windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(pop.windowFlags().testFlag(Qt::NoDropShadowWindowHint));
}

TEST(CResSlider, GrooveAndHandleGeometry) {
    QWidget host;
    host.setStyleSheet("background: black");
    host.resize(200, 24);
    CResSlider slider(&host);
    slider.setGeometry(0, 0, 200, 24);
    slider.setRange(0, 100);
    slider.setValue(50);
    const QImage image = host.grab().toImage();
    EXPECT_DOUBLE_EQ(slider.grooveY(), 14.0);
    // Groove (60,60,60) is 3 pixels thick around y 14, away from the handle.
    const QVector<int> groove = rowsOf(image, 180, QColor(60, 60, 60));
    EXPECT_EQ(groove, (QVector<int>{13, 14, 15}));
    // The value stroke (82,82,82) runs left of the handle.
    EXPECT_EQ(rowsOf(image, 30, QColor(82, 82, 82)), (QVector<int>{13, 14, 15}));
    // The white handle is 3 wide and 8 high from y 10.
    const int hx = slider.valueToPosX(50);
    EXPECT_EQ(rowsOf(image, hx, Qt::white), (QVector<int>{10, 11, 12, 13, 14, 15, 16, 17}));
    int whiteCols = 0;
    for (int x = 0; x < 200; ++x) whiteCols += image.pixelColor(x, 12) == QColor(Qt::white);
    EXPECT_EQ(whiteCols, 3);
}

TEST(CResSlider, NegativeValueStrokesToZeroAndNeverSnaps) {
    QWidget host;
    host.setStyleSheet("background: black");
    host.resize(200, 24);
    CResSlider slider(&host);
    slider.setGeometry(0, 0, 200, 24);
    slider.setRange(-100, 100);
    slider.setPageStep(50);
    slider.setValue(-50);
    const QImage image = host.grab().toImage();
    const int zero = slider.valueToPosX(0);
    EXPECT_EQ(rowsOf(image, zero - 5, QColor(82, 82, 82)).size(), 3);
    EXPECT_EQ(rowsOf(image, zero + 5, QColor(60, 60, 60)).size(), 3);
    // A click lands where it is, not on a page step.
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QSignalSpy spy(&slider, &CBaseSlider::valueChanged);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(slider.valueToPosX(10), 12));
    ASSERT_GE(spy.size(), 1);
    EXPECT_NEAR(slider.getValue(), 10, 1.5);
}

TEST(ResHorMoveButton, BackgroundTilesDownAndIconIsCentred) {
    ResHorMoveButton button(nullptr, "left", "arrow_left", false);
    button.resize(19, 126);
    ASSERT_EQ(button.currentBackground().size(), QSize(19, 40));
    const QImage image = grabOf(button);
    // The background picture has a uniform colour; its copies start at 0, 40, 80 and 120.
    const QColor bg = button.currentBackground().toImage().pixelColor(0, 0);
    for (int y : {0, 39, 40, 80, 120, 125}) EXPECT_EQ(image.pixelColor(0, y), bg) << y;
    // The icon (8 x 12) sits at ((19 - 8) / 2, (126 - 12) / 2).
    const QImage icon = button.currentIcon().toImage();
    ASSERT_EQ(icon.size(), QSize(8, 12));
    bool iconDrawn = false;
    for (int y = 57; y < 69; ++y)
        for (int x = 5; x < 13; ++x) iconDrawn |= image.pixelColor(x, y) != bg;
    EXPECT_TRUE(iconDrawn);
    for (int y : {50, 75}) EXPECT_EQ(image.pixelColor(9, y), bg);
}

TEST(ResHorMoveButton, CurvedCornerAndStateImages) {
    QWidget host;
    host.setStyleSheet("background: rgb(0,255,0)");
    host.resize(19, 126);
    ResHorMoveButton button(&host, "right", "arrow_right", true);
    button.setGeometry(0, 0, 19, 126);
    const QPixmap normal = button.currentBackground();
    button.setEnabled(false);  // state 3
    EXPECT_NE(button.currentBackground().toImage(), normal.toImage());
    EXPECT_TRUE(button.styleSheet().contains("border-bottom-right-radius: 9px"));
    const QImage image = host.grab().toImage();
    const QColor bg = button.currentBackground().toImage().pixelColor(0, 0);
    // The corner pixel shows the parent, the rest of the bottom row and the left edge the button.
    EXPECT_EQ(image.pixelColor(18, 125), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(0, 125), bg);
    EXPECT_EQ(image.pixelColor(18, 0), bg);
    // Points just inside and outside the radius-9 arc around (9.5, 116.5).
    EXPECT_EQ(image.pixelColor(17, 124), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(14, 120), bg);

    // A new scale renders new pictures but the shown ones wait for the next state change.
    button.updateUI(2.0);
    EXPECT_EQ(button.currentBackground().size(), QSize(19, 40));
    button.setEnabled(true);
    EXPECT_EQ(button.currentBackground().size(), QSize(38, 80));
}
