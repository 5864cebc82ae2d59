// The image navigator over the real player facade, its screens' views holding a test-made
// 800 x 600 image: the frame and its shading, the wheel, the drag (also outside) and the
// navigator too small to map anything.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "EffectTestSupport.h"
#include "PanelTestSupport.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/platform/component/CRoundWidget.h"
#include "src/pipeline/player/ImagePlayer.h"
#include "src/pipeline/player/PlayerZELQ.h"
#include "src/pipeline/player/ScreenRenderer.h"
#include "src/windows/mainwindow/ImageNavigator.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/windows/mainwindow/NuvrelProWidget.h"

using namespace paneltest;

namespace {

QPixmap testPicture() {
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 800, 600);
    gradient.setColorAt(0, QColor(220, 120, 40));
    gradient.setColorAt(1, QColor(40, 160, 220));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    return QPixmap::fromImage(image);
}

void send(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void wheel(QWidget* widget, int angle) {
    QWheelEvent event(QPointF(10, 10), widget->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, angle),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        facade = std::make_unique<PlayerZELQ>(nullptr, nullptr, nullptr, nullptr, nullptr);
        // Every redraw sets the view to its screen's size: let one pass run, then keep that size.
        facade->RefreshScreen();
        facade->WaitUntilIdle();
        PairF displayed, offset;
        facade->GetViewGeometry(displayed, offset, viewSize);
        if (viewSize.x.value <= 0 || viewSize.y.value <= 0) viewSize = PairF(640, 480);
        for (int index : {0, 1, 2}) {
            Viewport& view = facade->GetPlayer().GetScreen(index)->GetViewport();
            view.SetViewSize(viewSize);
            view.SetImageSize(PairF(800, 600), true);
        }
        player()->setPlayer(facade.get());
        player()->clearCalls();
        navigator = std::make_unique<ImageNavigator>(CNuvrelApp::instance()->services());
        navigator->resize(202, 152);  // the thumbnail's aspect plus two pixels: kx = ky = 4 at scale 1
        navigator->setNavPixmap(testPicture());
        navigator->show();
    }
    void TearDown() override {
        navigator.reset();
        player()->setPlayer(nullptr);
        facade.reset();
    }

    void view(double scale, double ox, double oy) {
        facade->SetViewScale(ValueKey(scale), PairF(-1, -1));
        facade->SetViewOffset(PairF(ox, oy));
        navigator->onPlayerViewRefrushSlt();
    }
    PairF offset() {
        ValueKey scale;
        PairF o;
        facade->GetViewScaleOffset(scale, o);
        return o;
    }

    std::unique_ptr<PlayerZELQ> facade;
    std::unique_ptr<ImageNavigator> navigator;
    PairF viewSize;
};

}  // namespace

TEST_F(NavigatorTest, FrameAndShadingFollowTheView) {
    ASSERT_LT(viewSize.x.value, 760);  // the screen shows part of the image at scale 1
    ASSERT_LT(viewSize.y.value, 560);
    view(1.0, 20, 40);
    // 800 x 600 at scale 1 on 200 x 150 inner pixels: 4 preview pixels per navigator pixel.
    EXPECT_DOUBLE_EQ(navigator->getKx(), 4.0);
    EXPECT_DOUBLE_EQ(navigator->getKy(), 4.0);
    const double Vw = viewSize.x.value;
    const double Vh = viewSize.y.value;
    // x = 20 / 4; y = (600 - (40 + Vh)) / 4 (the offset counts from the bottom).
    EXPECT_EQ(navigator->getViewRect(), QRectF(5, (600 - (40 + Vh)) / 4, Vw / 4, Vh / 4));
    const QImage shot = screenshot(navigator.get(), "navigator_x1");
    const QImage plain =
        testPicture().scaled(202, 152, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).toImage();
    // Outside the frame darker than the picture, inside it the picture itself.
    const QRectF frame = navigator->getViewRect();
    const QPoint inside = frame.center().toPoint();
    const QPoint outside[] = {QPoint(2, inside.y()), QPoint(200, inside.y()), QPoint(inside.x(), 150)};
    for (QPoint p : outside)
        EXPECT_LT(qGray(shot.pixel(p)), qGray(plain.pixel(p)) - 20) << p.x() << "," << p.y();
    EXPECT_NEAR(qGray(shot.pixel(inside)), qGray(plain.pixel(inside)), 6);
    // The light frame line on the left edge.
    EXPECT_TRUE(hasColourNear(shot, QRect(5, inside.y() - 5, 1, 10), QColor(244, 244, 244), 4));
    EXPECT_GT(colourCount(shot), 8);

    // At scale 2 the column makes the navigator twice as large: the same frame, doubled.
    navigator->updateUI(2.0);
    navigator->resize(402, 302);
    navigator->onPlayerViewRefrushSlt();
    EXPECT_NEAR(navigator->getViewRect().x(), frame.x() * 2, 0.1);
    const QImage shot2 = screenshot(navigator.get(), "navigator_x2");
    EXPECT_GT(colourCount(shot2), 8);
}

TEST_F(NavigatorTest, WholeImageWellInsideTheViewClampsToTheEdges) {
    // Half the fitting zoom (set on the views themselves; the facade holds zooms in its range):
    // the image sits well inside the view with negative offsets.
    for (int index : {0, 1, 2}) facade->GetPlayer().GetScreen(index)->GetViewport().SetScale(ValueKey(0.4));
    navigator->onPlayerViewRefrushSlt();
    ValueKey scale;
    PairF o;
    facade->GetViewScaleOffset(scale, o);
    ASSERT_LT(800 * scale.value + 16, viewSize.x.value) << "the view must be larger than the image";
    EXPECT_EQ(navigator->getViewRect(), QRectF(0, 0, 201, 151));
    const QImage shot = navigator->grab().toImage();
    const QImage plain =
        testPicture().scaled(202, 152, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).toImage();
    // The frame runs along the right and bottom edges (over their one-pixel bands); the inside is
    // the picture, unshaded.
    EXPECT_EQ(QColor(shot.pixel(201, 70)), QColor(244, 244, 244));
    EXPECT_EQ(QColor(shot.pixel(100, 151)), QColor(244, 244, 244));
    EXPECT_NEAR(qGray(shot.pixel(100, 70)), qGray(plain.pixel(100, 70)), 6);
}

TEST_F(NavigatorTest, WheelStepsAndAZeroAngleZoomsOut) {
    view(1.0, 20, 40);
    wheel(navigator.get(), 120);
    EXPECT_NEAR(navigator->getViewScale(), 1.05, 1e-9);
    wheel(navigator.get(), 0);
    EXPECT_NEAR(navigator->getViewScale(), 1.0, 1e-9);
    wheel(navigator.get(), 0);
    EXPECT_NEAR(navigator->getViewScale(), 0.95, 1e-9);
    ValueKey scale;
    PairF o;
    facade->GetViewScaleOffset(scale, o);
    EXPECT_NEAR(scale.value, 0.95, 1e-6);
    EXPECT_EQ(player()->calls().count("refreshViewZoom"), 3);
}

TEST_F(NavigatorTest, DragPansByKxAndContinuesOutsideUntilRelease) {
    view(1.0, 20, 40);
    const QPoint start = navigator->getViewRect().center().toPoint();
    send(navigator.get(), QEvent::MouseButtonPress, start, Qt::LeftButton);
    ASSERT_TRUE(navigator->isDragging());
    send(navigator.get(), QEvent::MouseMove, start + QPoint(10, 0), Qt::LeftButton);
    EXPECT_NEAR(offset().x.value, 60, 1e-4);  // 10 navigator pixels right: +40
    send(navigator.get(), QEvent::MouseMove, start + QPoint(10, -5), Qt::LeftButton);
    EXPECT_NEAR(offset().y.value, 60, 1e-4);  // up: Oy grows by 20
    send(navigator.get(), QEvent::MouseMove, start + QPoint(10, 0), Qt::LeftButton);
    EXPECT_NEAR(offset().y.value, 40, 1e-4);  // and back down
    // Outside the navigator the drag goes on.
    send(navigator.get(), QEvent::MouseMove, QPoint(-30, start.y()), Qt::LeftButton);
    EXPECT_NEAR(offset().x.value, 0, 1e-4);  // far left of the press: clamped at the left edge
    send(navigator.get(), QEvent::MouseButtonRelease, QPoint(-30, start.y()), Qt::NoButton);
    EXPECT_FALSE(navigator->isDragging());
    const PairF after = offset();
    send(navigator.get(), QEvent::MouseMove, QPoint(150, 100), Qt::NoButton);
    EXPECT_EQ(offset(), after);

    // A modal dialog opening ends the drag.
    navigator->onPlayerViewRefrushSlt();
    send(navigator.get(), QEvent::MouseButtonPress, navigator->getViewRect().center().toPoint(),
         Qt::LeftButton);
    ASSERT_TRUE(navigator->isDragging());
    QEvent blocked(QEvent::WindowBlocked);
    QCoreApplication::sendEvent(navigator.get(), &blocked);
    EXPECT_FALSE(navigator->isDragging());
}

TEST_F(NavigatorTest, NoThumbnailAndTinyNavigatorDrawNothingAndNeverDrag) {
    view(1.0, 20, 40);
    navigator->setNavPixmap(QPixmap());
    navigator->grab();
    EXPECT_TRUE(navigator->getViewRect().isEmpty());
    send(navigator.get(), QEvent::MouseButtonPress, QPoint(70, 70), Qt::LeftButton);
    EXPECT_FALSE(navigator->isDragging());

    navigator->setNavPixmap(testPicture());
    for (QSize size : {QSize(2, 152), QSize(202, 2), QSize(1, 1)}) {
        navigator->resize(size);
        EXPECT_FALSE(navigator->updateViewRect());
        navigator->grab();
        send(navigator.get(), QEvent::MouseButtonPress, QPoint(0, 0), Qt::LeftButton);
        EXPECT_FALSE(navigator->isDragging());
        wheel(navigator.get(), 120);
    }
}

// A panorama wider than any texture (17000 x 2400, its left half red, its right half blue) left the
// side column's overview empty: the whole picture was read at once and refused. The X server shows
// the picture in the navigator, the part in view framed and the rest shaded.
TEST_F(NavigatorTest, APanoramaWiderThanAnyTextureShowsItsPictureAndTheViewFrame) {
    constexpr int kWidth = 17000, kHeight = 2400;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("panorama.png");
    {
        QImage picture(kWidth, kHeight, QImage::Format_RGB888);
        ASSERT_FALSE(picture.isNull());
        QPainter painter(&picture);
        painter.fillRect(0, 0, kWidth / 2, kHeight, QColor(210, 40, 30));
        painter.fillRect(kWidth / 2, 0, kWidth - kWidth / 2, kHeight, QColor(30, 60, 210));
        painter.end();
        ASSERT_TRUE(picture.save(file, "PNG", 90));
    }
    for (int index : {0, 1, 2})
        facade->GetPlayer().GetScreen(index)->GetViewport().SetImageSize(PairF(kWidth, kHeight), true);
    auto resource = std::make_shared<effecttest::MediaResource>("panorama");
    resource->SetPath(file.toStdString());

    NuvrelProWidget column{CNuvrelApp::instance()->services()};
    column.resize(330, 700);
    column.updateUI(1.0);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    column.onPlayerRefreshFinSlt(resource);
    ASSERT_FALSE(column.navigatorPixmap().isNull()) << "no overview picture was made";
    // At scale 1 the view shows the panorama's left end.
    facade->SetViewScale(ValueKey(1.0), PairF(-1, -1));
    facade->SetViewOffset(PairF(0, 0));
    ImageNavigator* overview = column.navigator();
    overview->onPlayerViewRefrushSlt();
    const QRectF frame = overview->getViewRect();
    ASSERT_FALSE(frame.isEmpty());
    ASSERT_LT(frame.right(), overview->width() / 2.0) << "the view is in the red half";

    const QPoint origin = overview->mapTo(&column, QPoint(0, 0)) +
                          (column.geometry().topLeft() - column.frameGeometry().topLeft());
    const QRect area(origin, overview->size());
    const auto near = [](QRgb pixel, QColor colour, int tolerance) {
        return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
               std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
               std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
    };
    const QPoint inView = area.topLeft() + frame.center().toPoint();
    const QPoint farRight = area.topLeft() + QPoint(area.width() * 7 / 8, area.height() / 2);
    const QPoint leftShaded = area.topLeft() + QPoint(area.width() / 3, area.height() / 2);
    QImage shown;
    waitFor([&] {
        shown = rootShot(&column, "navigator_panorama");
        return near(shown.pixel(inView), QColor(210, 40, 30), 16);
    });
    // The part in view is the picture itself.
    EXPECT_TRUE(near(shown.pixel(inView), QColor(210, 40, 30), 16))
        << std::hex << shown.pixel(inView) << " is not the picture's red";
    // Outside the view the picture shaded: red on the left, blue on the right, not the background.
    const QRgb left = shown.pixel(leftShaded);
    const QRgb right = shown.pixel(farRight);
    EXPECT_GT(qRed(left), qBlue(left) + 20) << std::hex << left;
    EXPECT_GT(qBlue(right), qRed(right) + 20) << std::hex << right;
    EXPECT_LT(qGray(right), qGray(QColor(30, 60, 210).rgb())) << "the part out of view is shaded";
    // The light frame line at the view's right edge.
    const int frameX = area.left() + int(frame.right());
    EXPECT_TRUE(hasColourNear(shown, QRect(frameX - 1, area.top() + 1, 3, area.height() - 2),
                              QColor(244, 244, 244), 6));
    column.hide();
    resource.reset();
}
