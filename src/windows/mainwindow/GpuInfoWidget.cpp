/*
 * Paints an adapter's panel from its own copy of the device facts. There are no child widgets:
 * paintEvent works out the icon column, the name strip and the four value columns from the current
 * size and scale. Scaled lengths, fonts, the icon and byte sizes come from the base class.
 */
#include "src/windows/mainwindow/GpuInfoWidget.h"

#include <QPainter>

GpuInfoWidget::GpuInfoWidget(IUiFonts& fonts, const GPUDeviceInfo& info, QWidget* parent)
    : HardInfoWidget(fonts, 1, parent), mInfo(info) {}

// Matching ignores case and the first hit wins. For an unknown provider the empty result makes
// paintIcon return, which leaves the icon column blank.
QString GpuInfoWidget::iconFor(const QString& provider) {
    const QString lower = provider.toLower();
    if (lower.contains("intel")) return QStringLiteral(":/res/svg/inter.svg");
    if (lower.contains("nvidia")) return QStringLiteral(":/res/svg/nvidia.svg");
    if (lower.contains("advanced micro devices")) return QStringLiteral(":/res/svg/amd.svg");
    return QString();
}

void GpuInfoWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QColor(67, 67, 69));
    // The half-pixel inset centres the one-pixel pen on the outermost pixels, so the border isn't
    // cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), S(4), S(4));
    painter.drawLine(S(100), 0, S(100), height());
    painter.drawLine(S(100), S(36), width(), S(36));
    paintIcon(painter, iconFor(mInfo.provider));
    painter.setFont(font(13));
    painter.setPen(QColor("#e6e6e6"));
    painter.drawText(QRect(S(100), 0, width() - S(100), S(36)), Qt::AlignCenter, mInfo.name);
    const QString labels[] = {tr("Dedicated Memory"), tr("Shared Memory"), tr("Driver Version"),
                              tr("Driver Date")};
    const QString values[] = {byteSizeText(mInfo.dedicatedMemory), byteSizeText(mInfo.sharedMemory),
                              mInfo.driverVersion, mInfo.driverDate};
    // At scale 1 and width 758 a column is (758 - 100) / 4 = 164 wide; the 2 pixels left over stay
    // empty at the right.
    const int columnWidth = (width() - S(100)) / 4;
    const int top = S(36);
    // Labels sit at the bottom of the upper half and values at the top of the lower one, so each
    // pair meets in the middle.
    const int half = (height() - top) / 2;
    for (int column = 0; column < 4; ++column) {
        const int x = S(100) + column * columnWidth;
        // The first column already has the icon column's line at its left.
        if (column > 0) {
            painter.setPen(QColor(67, 67, 69));
            painter.drawLine(x, top, x, height());
        }
        painter.setFont(font(11));
        painter.setPen(QColor("#808080"));
        painter.drawText(QRect(x, top, columnWidth, half), Qt::AlignHCenter | Qt::AlignBottom,
                         labels[column]);
        painter.setPen(QColor("#cccccc"));
        painter.drawText(QRect(x, top + half, columnWidth, half), Qt::AlignHCenter | Qt::AlignTop,
                         values[column]);
    }
}
