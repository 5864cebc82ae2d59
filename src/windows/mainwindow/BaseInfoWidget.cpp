/*
 * Turns the system, processor and memory data given at construction into text and paints it as
 * three rows under a heading. paintEvent asks the three text methods again on each repaint and
 * matches labels to values by index, so both arrays must keep the same order.
 */
#include "src/windows/mainwindow/BaseInfoWidget.h"

#include <QPainter>

BaseInfoWidget::BaseInfoWidget(IUiFonts& fonts, QString osName, QString osVersion, QString cpuName,
                               quint64 speed, quint64 processors, quint64 totalMemory, quint64 freeMemory,
                               QWidget* parent)
    : HardInfoWidget(fonts, 0, parent),
      mOsName(std::move(osName)),
      mOsVersion(std::move(osVersion)),
      mCpuName(std::move(cpuName)),
      mSpeed(speed),
      mProcessors(processors),
      mTotal(totalMemory),
      mFree(freeMemory) {}

QString BaseInfoWidget::systemText() const {
    return QStringLiteral("%1  |  %2").arg(mOsName, mOsVersion);
}

QString BaseInfoWidget::cpuText() const {
    return QStringLiteral("%1 ~%2Mhz").arg(mCpuName).arg(mSpeed);
}

// Free memory above the total counts as 0 used, because the unsigned subtraction would wrap.
// Adding 0.5 before the cut to an integer rounds to the nearest GiB: 31.7 in total with 7.9 free
// is 23.8 used and reads "24GB / 32GB".
QString BaseInfoWidget::memoryText() const {
    const double gib = double(1ULL << 30);
    const quint64 used = mTotal >= mFree ? mTotal - mFree : 0;
    return QStringLiteral("%1GB / %2GB").arg(quint64(used / gib + 0.5)).arg(quint64(mTotal / gib + 0.5));
}

void BaseInfoWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintIcon(painter, QStringLiteral(":/res/svg/pc.svg"));
    painter.setFont(font(13));
    painter.setPen(QColor("#e6e6e6"));
    painter.drawText(QRect(S(120), 0, width() - S(120), S(24)), Qt::AlignLeft | Qt::AlignVCenter,
                     tr("Basic Information"));
    const QString labels[] = {tr("System"), tr("CPU"), tr("RAM")};
    const QString values[] = {systemText(), cpuText(), memoryText()};
    for (int row = 0; row < 3; ++row) {
        // With S(n) equal to n, the rows start at 24, 44 and 64, below the heading.
        const int y = S(24) + row * S(20);
        painter.setFont(font(11));
        painter.setPen(QColor("#808080"));
        painter.drawText(QRect(S(120), y, S(64), S(20)), Qt::AlignLeft | Qt::AlignVCenter, labels[row]);
        painter.setPen(QColor("#cccccc"));
        painter.drawText(QRect(S(192), y, width() - S(192), S(20)), Qt::AlignLeft | Qt::AlignVCenter,
                         values[row]);
    }
}
