/*
 * Paints a card with the TensorRT version, a support badge, and the CUDA version and compute
 * capability in two halves of a box, and makes the update text behave like a link. No child widget
 * stands for the link: painting stores its rectangle in mLinkArea, and event() tests the mouse
 * against that rectangle. Press and hover changes set flags and call update(), and the next paint
 * picks the link's colour from them.
 */
#include "src/windows/mainwindow/TrtInfoWidget.h"

#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

TrtInfoWidget::TrtInfoWidget(IUiFonts& fonts, const TensorRTInfo& info, bool supported, QWidget* parent)
    : HardInfoWidget(fonts, 2, parent), mInfo(info), mSupported(supported) {
    setAttribute(Qt::WA_Hover, true);
}

QString TrtInfoWidget::badgeText() const {
    return mSupported ? tr("Supported") : tr("Unsupported");
}

// The version holds the major part in thousands and the minor in tens: 11020 gives 11 and 2, so no
// update; 11000 and 10020 need one, and so does 0. The last digit is ignored.
bool TrtInfoWidget::needsDriverUpdate() const {
    const uint64_t major = mInfo.driverVersion / 1000;
    const uint64_t minor = (mInfo.driverVersion % 1000) / 10;
    return major < 11 || (major == 11 && minor == 0);
}

void TrtInfoWidget::paintHalf(QPainter& painter, const QRect& half, const QString& label,
                              const QString& value, bool link) {
    const QFont labelFont = font(11);
    const QFontMetrics metrics(labelFont);
    const int gap = S(4);
    // The whole row is measured first so that it can be centred in the half; the link adds two
    // gaps, the icon and its text. In a half 300 wide a row of 200 starts 50 from the left edge.
    int total = metrics.horizontalAdvance(label) + gap + metrics.horizontalAdvance(value);
    const QString linkText = tr("Update Required");
    const int iconSize = S(14);
    if (link) total += gap + iconSize + gap + metrics.horizontalAdvance(linkText);
    int x = half.x() + (half.width() - total) / 2;
    painter.setFont(labelFont);
    painter.setPen(QColor("#808080"));
    painter.drawText(QRect(x, half.y(), metrics.horizontalAdvance(label), half.height()), Qt::AlignVCenter,
                     label);
    x += metrics.horizontalAdvance(label) + gap;
    painter.setPen(QColor(24, 124, 242));
    painter.drawText(QRect(x, half.y(), metrics.horizontalAdvance(value), half.height()), Qt::AlignVCenter,
                     value);
    x += metrics.horizontalAdvance(value) + gap;
    if (!link) return;
    QSvgRenderer icon(QStringLiteral(":/res/svg/upgrade.svg"));
    if (icon.isValid())
        icon.render(&painter, QRectF(x, half.y() + (half.height() - iconSize) / 2.0, iconSize, iconSize));
    x += iconSize + gap;
    QFont underlined = labelFont;
    underlined.setUnderline(true);
    painter.setFont(underlined);
    painter.setPen(mPressed ? QColor("#aa7e00") : (mHovered ? QColor("#ffd763") : QColor("#ffbd00")));
    // Kept for event(); only the text is clickable, not the icon before it.
    mLinkArea = QRect(x, half.y(), metrics.horizontalAdvance(linkText), half.height());
    painter.drawText(mLinkArea, Qt::AlignVCenter, linkText);
}

void TrtInfoWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), S(4), S(4));
    painter.fillPath(outline, QColor(64, 64, 66));
    const QRect box(S(100), S(40), width() - S(120), S(32));
    painter.fillRect(box, QColor(47, 47, 48));
    // The band is a slanted strip in the card's colour that splits the box in two. bottom() of a
    // QRect is its last row, so the 1 added takes the strip to the lower edge.
    QPolygonF band;
    const int mid = box.x() + box.width() / 2;
    band << QPointF(mid - S(6), box.bottom() + 1) << QPointF(mid + S(2), box.top())
         << QPointF(mid + S(6), box.top()) << QPointF(mid - S(2), box.bottom() + 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(64, 64, 66));
    painter.drawPolygon(band);
    painter.fillRect(QRect(0, (height() - S(44)) / 2, S(4), S(44)), QColor(47, 47, 48));
    paintIcon(painter, QStringLiteral(":/res/svg/nvidia_tensorrt.svg"));

    const QString header = QStringLiteral("%1: %2").arg(tr("TensorRT Version"), mInfo.trtVersion);
    painter.setFont(font(13));
    const int headerWidth = QFontMetrics(painter.font()).horizontalAdvance(header);
    // This is the middle of the header text, and the badge follows the text. At scale 1 and width
    // 500 it is (500 - 100 - 16 - 60) / 2 + 100 = 262.
    const int centre = (width() - S(100) - 2 * S(8) - S(60)) / 2 + S(100);
    const int headerX = centre - headerWidth / 2;
    painter.setPen(QColor("#e6e6e6"));
    painter.drawText(QRect(headerX, 0, headerWidth, S(40)), Qt::AlignVCenter, header);
    const QRectF badge(headerX + headerWidth + S(8), S(12), S(68), S(16));
    QPainterPath badgePath;
    badgePath.addRoundedRect(badge, S(4), S(4));
    painter.fillPath(badgePath, mSupported ? QColor(49, 80, 51) : QColor(102, 56, 56));
    painter.setFont(font(11));
    painter.setPen(mSupported ? QColor("#19bd19") : QColor("#f73c47"));
    painter.drawText(badge, Qt::AlignCenter, badgeText());

    const QRect left(box.x(), box.y(), box.width() / 2, box.height());
    // The right half takes the remainder, so an odd width loses no pixel: 381 splits into 190 and
    // 191.
    const QRect right(box.x() + box.width() / 2, box.y(), box.width() - box.width() / 2, box.height());
    // An empty rectangle contains no point, so without a link no press or hover can hit one.
    if (!needsDriverUpdate()) mLinkArea = QRect();
    paintHalf(painter, left, tr("CUDA Version"), cudaVersionText(mInfo.driverVersion), needsDriverUpdate());
    paintHalf(painter, right, tr("Compute Cap"), computeCapabilityText(mInfo.computeCapability), false);
}

bool TrtInfoWidget::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && mLinkArea.contains(mouse->position().toPoint())) {
                mPressed = true;
                update();
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const bool inside = mLinkArea.contains(mouse->position().toPoint());
            // A click needs a left press on the link and a release on it; dragging off before the
            // release cancels it.
            const bool click = mPressed && inside;
            mPressed = false;
            // Hover moves are skipped while pressed, so the hover state is brought up to date
            // here.
            mHovered = inside;
            update();
            if (click) {
                emit linkRequested(QStringLiteral("hwinf"),
                                   tr("https://www.nuvrel.com/pixelmend/update-gpu-driver.htm"), QString(),
                                   QStringLiteral("licl"));
            }
            break;
        }
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
            if (!mPressed) {
                const bool inside =
                    mLinkArea.contains(static_cast<QHoverEvent*>(event)->position().toPoint());
                if (inside != mHovered) {
                    mHovered = inside;
                    update();
                }
            }
            break;
        case QEvent::HoverLeave:
            if (mHovered) {
                mHovered = false;
                update();
            }
            break;
        default:
            break;
    }
    return HardInfoWidget::event(event);
}
