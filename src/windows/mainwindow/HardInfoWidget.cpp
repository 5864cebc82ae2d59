/*
 * Gives the hardware panels their common number formats, scaled fonts and icon drawing. The
 * formats are static and need no widget, while the font and icon helpers depend on the scale last
 * set.
 */
#include "src/windows/mainwindow/HardInfoWidget.h"

#include <QPainter>
#include <QSvgRenderer>

HardInfoWidget::HardInfoWidget(IUiFonts& fonts, int kind, QWidget* parent)
    : QWidget(parent), mFonts(fonts), mKind(kind) {}

QString HardInfoWidget::byteSizeText(uint64_t bytes) {
    const double v = double(bytes);
    // The limit just below 1 lets a nearly full unit count as one: 1023 MB is 0.99902 GB and reads
    // "1GB", while 1022 MB stays "1022MB".
    if (v / double(1ULL << 30) > 0.999)
        return QStringLiteral("%1GB").arg(uint64_t(v / double(1ULL << 30) + 0.5));
    if (v / double(1ULL << 20) > 0.999)
        return QStringLiteral("%1MB").arg(uint64_t(v / double(1ULL << 20) + 0.5));
    if (v / double(1ULL << 10) > 0.999)
        return QStringLiteral("%1KB").arg(uint64_t(v / double(1ULL << 10) + 0.5));
    return QStringLiteral("%1B").arg(bytes);
}

QString HardInfoWidget::cudaVersionText(uint64_t version) {
    // The last digit is dropped: 11080 and 11081 both give "11.8".
    return QStringLiteral("%1.%2").arg(version / 1000).arg((version % 1000) / 10);
}

QString HardInfoWidget::computeCapabilityText(double value) {
    return QString::number(value, 'g', 6);
}

QFont HardInfoWidget::font(int pixels) const {
    QFont f(mFonts.getFontFamily());
    f.setPixelSize(qMax(1, int(pixels * mScale)));
    return f;
}

void HardInfoWidget::paintIcon(QPainter& painter, const QString& svg) const {
    if (svg.isEmpty()) return;
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return;
    // The icon keeps its own size times the scale and isn't fitted to the panel: 40 by 40 at scale
    // 1 in an 80-high panel lands at x 30, y 20.
    const QSizeF size = renderer.defaultSize() * mScale;
    const QRectF box((S(100) - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                     size.height());
    renderer.render(&painter, box);
}
