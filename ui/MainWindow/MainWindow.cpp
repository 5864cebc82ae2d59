/*
 * Builds the frameless main window: a body widget holding a head bar with title and close button,
 * over a background the window paints itself. Positions are set by hand in windowReLayout(), which
 * the constructor and a DPI change both use and which multiplies its fixed sizes by the current
 * scale factor. The painted head strip uses the same scaled height, so both must change together.
 */
#include "ui/MainWindow/MainWindow.h"

#include <QCoreApplication>
#include <QPainter>

#include "platform/component/CSvgButton.h"
#include "platform/component/CTextLabel.h"

namespace {
constexpr int kHeadHeight = 40;
}

MainWindow::MainWindow(QWidget* parent) : CFramelessWindow(parent) {
    setWindowTitle(QStringLiteral("Nuvrel Pixelmend"));
    setObjectName(QStringLiteral("MainWindow"));
    setWindowMinSize(1024, 640);

    mBody = new QWidget(this);
    setCentralWidget(mBody);
    mHead = new QWidget(mBody);
    // A plain child widget does not fill its background from the palette unless this is set.
    mHead->setAutoFillBackground(true);
    QPalette headPalette = mHead->palette();
    headPalette.setColor(QPalette::Window, QColor(32, 32, 34));
    mHead->setPalette(headPalette);
    setHeadWidget(mHead);

    mTitle = new CTextLabel(mHead, QStringLiteral("Nuvrel Pixelmend"));
    mTitle->setTextBgTrans(true);
    mTitle->setTextColor(QColor(230, 230, 230), QColor(120, 120, 120));
    mTitle->setTextPixSize(14, true);
    mTitle->initSize(320, 24);

    mCloseButton = new CSvgButton(mHead);
    mCloseButton->setImagePrefixName(QStringLiteral("close"));
    mCloseButton->setToolTip(tr("Close"));
    connect(mCloseButton, &CBaseButton::clicked, this, &QWidget::close);
    // Has to come last, because it dereferences the body, head, title and button created above.
    windowReLayout();
}

MainWindow::~MainWindow() = default;

void MainWindow::showCenteredMaximized() {
    const QRect area = getScreenAvailableGeometry();
    // Bounding the size keeps the offsets from going negative. A 1024x640 window in a 1920x1040
    // area moves by 448 and 200; one wider than the area moves by 0.
    const QSize size = this->size().boundedTo(area.size());
    move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
    showMaximized();
}

void MainWindow::windowReLayout() {
    const double s = getScaleFactor();
    const int head = int(kHeadHeight * s);
    mHead->setGeometry(0, 0, mBody->width(), head);
    // Rescaled before the move, which centres the title by its height.
    mTitle->updateUI(s);
    mTitle->move(int(16 * s), (head - mTitle->height()) / 2);
    const int button = int(24 * s);
    // At scale 1.5 the head is 60 high and the button 36 wide, 18 from the right edge and 12 from
    // the top.
    mCloseButton->setGeometry(mBody->width() - button - int(12 * s), (head - button) / 2, button, button);
}

void MainWindow::windowDpiChanged() {
    windowReLayout();
}

void MainWindow::windowClose() {
    QCoreApplication::quit();
}

void MainWindow::paintEvent(QPaintEvent* event) {
    CFramelessWindow::paintEvent(event);
    QPainter painter(this);
    // The resize band around the contents takes the head's colour, the rest the work area's.
    painter.fillRect(rect(), QColor(32, 32, 34));
    painter.fillRect(rect().adjusted(0, int(kHeadHeight * getScaleFactor()), 0, 0), QColor(22, 22, 24));
    // An empty work area tells the user where images go until the image list is built.
    painter.setPen(QColor(140, 140, 140));
    painter.drawText(rect(), Qt::AlignCenter, tr("Add images to start"));
}
