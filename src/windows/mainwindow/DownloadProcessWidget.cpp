/*
 * Draws a download row in one of two forms, chosen for good by the constructor's endRow flag.
 * setProgress stores the byte counts, stateText turns them into words or a percentage, and
 * paintEvent places that text.
 */
#include "src/windows/mainwindow/DownloadProcessWidget.h"

#include <QPainter>

DownloadProcessWidget::DownloadProcessWidget(IUiFonts& fonts, const QString& file, bool endRow,
                                             QWidget* parent)
    : UpdateInterfaceWidget(parent), mFonts(fonts), mFile(file), mEndRow(endRow) {}

void DownloadProcessWidget::setProgress(qint64 cur, qint64 total) {
    mCur = cur;
    mTotal = total;
    update();
}

QString DownloadProcessWidget::stateText() const {
    // An end row reads its result from mCur alone: the initial 0 means failure, so a finished file
    // needs setProgress with a non-zero count.
    if (mEndRow) return mCur != 0 ? tr("Done") : tr("Failed");
    // An unknown total of 0 gives 0.00% instead of a division by zero; 1 of 3 bytes gives 33.33%.
    const double percent = mTotal > 0 ? double(mCur) / double(mTotal) * 100.0 : 0.0;
    return QStringLiteral("%1%").arg(percent, 0, 'f', 2);
}

void DownloadProcessWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double s = mScale;
    QFont font(mFonts.getFontFamily());
    const int W = width();
    const int H = height();
    if (mEndRow) {
        font.setPixelSize(qMax(1, int(12 * s)));
        painter.setFont(font);
        painter.setPen(mCur != 0 ? QColor("#36ce2d") : QColor("#ff4747"));
        painter.drawText(QRect(int(20 * s), 0, W - int(24 * s), H), Qt::AlignLeft | Qt::AlignVCenter,
                         stateText());
        return;
    }
    font.setPixelSize(qMax(1, int(11 * s)));
    painter.setFont(font);
    painter.setPen(QColor("#b3b3b3"));
    // Measured from a fixed text and not from the current value, so the column and the file name
    // beside it don't shift as the percentage grows.
    const int f = painter.fontMetrics().horizontalAdvance(QStringLiteral("100%%"));
    // At scale 1 the column starts f + 28 from the right edge and is f + 8 wide, so it ends 20
    // short of that edge.
    painter.drawText(QRect(W - f - int(28 * s), 0, int(8 * s) + f, H), Qt::AlignRight | Qt::AlignVCenter,
                     stateText());
    const QString text = QStringLiteral("%1: %2").arg(tr("Downloading"), mFile);
    const int room = W - int(20 * s) - f - int(8 * s) - int(10 * s) - int(8 * s);
    painter.drawText(QRect(int(20 * s), 0, W - int(20 * s) - f - int(8 * s) - int(10 * s) - int(24 * s), H),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, room));
}
