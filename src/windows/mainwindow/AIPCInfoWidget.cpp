/*
 * Paints one hardware panel in a single pass: a rounded background, a darker band, an icon, the
 * name above the band and two label and value pairs inside it. The constructor copies the info, so
 * a repaint reads just mInfo and the current widget size.
 */
#include "src/windows/mainwindow/AIPCInfoWidget.h"

#include <QPainter>
#include <QPainterPath>

AIPCInfoWidget::AIPCInfoWidget(IUiFonts& fonts, const AIPCInfo& info, QWidget* parent)
    : HardInfoWidget(fonts, 3, parent), mInfo(info) {}

void AIPCInfoWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), S(4), S(4));
    painter.fillPath(outline, QColor(64, 64, 66));
    const QRect box(S(100), S(40), width() - S(120), S(32));
    painter.fillRect(box, QColor(47, 47, 48));
    paintIcon(painter, QStringLiteral(":/res/svg/intelAIPC.svg"));
    painter.setFont(font(13));
    painter.setPen(QColor("#e6e6e6"));
    // With S(n) equal to n and a width of 500, the centre is (500 - 100 - 16) / 2 + 100 = 292, the
    // middle of the space right of the icon column.
    const int centre = (width() - S(100) - 2 * S(8)) / 2 + S(100);
    painter.drawText(QRect(centre - width() / 2, 0, width(), S(40)), Qt::AlignCenter, mInfo.name);
    const QString labels[] = {tr("Precision"), tr("MemorySize")};
    const QString values[] = {mInfo.precision, byteSizeText(mInfo.memorySize)};
    for (int half = 0; half < 2; ++half) {
        const QRect area(box.x() + half * box.width() / 2, box.y(), box.width() / 2, box.height());
        painter.setFont(font(11));
        const QFontMetrics metrics(painter.font());
        // Label, gap and value are measured as one run, so the pair is centred in its half
        // although its two colours need two drawText calls.
        const int total =
            metrics.horizontalAdvance(labels[half]) + S(4) + metrics.horizontalAdvance(values[half]);
        const int x = area.x() + (area.width() - total) / 2;
        painter.setPen(QColor("#808080"));
        painter.drawText(QRect(x, area.y(), metrics.horizontalAdvance(labels[half]), area.height()),
                         Qt::AlignVCenter, labels[half]);
        painter.setPen(QColor(24, 124, 242));
        painter.drawText(QRect(x + metrics.horizontalAdvance(labels[half]) + S(4), area.y(),
                               metrics.horizontalAdvance(values[half]), area.height()),
                         Qt::AlignVCenter, values[half]);
    }
}
