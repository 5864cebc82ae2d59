/*
 * Turns adapter memory samples into a plot that paints itself. setSamples stores the list and
 * fixes the limit once; updateScale then derives MB per pixel from the height and the x step from
 * the width, and resizeEvent has both derived again. paintEvent reads that state, reuses a cached
 * grid pixmap and fills the outline computed by areaPolygon. While mLimitMb is -1, only the title
 * is painted.
 */
#include "src/ui/kit/RamPlot.h"

#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

RamPlot::RamPlot(QWidget* parent, bool shared)
    : UpdateInterfaceWidget(parent), mShared(shared), mTitle(shared ? tr("Shared GPU Memory") : tr("Dedicated GPU Memory")) {}

// The shift by 20 divides by 1048576, so a byte count becomes whole MB, rounded down.
int RamPlot::usedMb(const AdapterMemoryInfo& sample) const {
    return static_cast<int>((mShared ? sample.sharedResident : sample.dedicatedResident) >> 20);
}

void RamPlot::setSamples(const QList<AdapterMemoryInfo>& samples) {
    mSamples = samples;
    // -1 marks an unknown limit. Once set, it is not read again, so later samples with another
    // limit do not rescale the plot.
    if (mLimitMb == -1 && samples.size() > 1) {
        const AdapterMemoryInfo& first = samples.first();
        mLimitMb = static_cast<int>((mShared ? first.sharedLimit : first.dedicatedLimit) >> 20);
    }
    updateScale();
}

void RamPlot::updateScale() {
    if (mLimitMb != -1) {
        // A plot no taller than its title band has no room for the area: no scale then.
        const double room = height() - 24 * mScale;
        // A value of 0 makes areaPolygon return nothing, which also keeps it from dividing by
        // zero.
        mMbPerPixel = room > 0 ? mLimitMb / room : 0;
        update();
    }
    mXStep = width() / 30;
}

void RamPlot::updateUI(const double& scale) {
    if (scale > 0) mScale = scale;
}

void RamPlot::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    mGridDirty = true;
    updateScale();
}

QString RamPlot::useText() const {
    QString use = tr("Unknown");
    if (!mSamples.isEmpty()) {
        const int mb = usedMb(mSamples.last());
        use = mb <= 1024 ? QStringLiteral("%1MB").arg(mb) : QStringLiteral("%1GB").arg(mb / 1024.0, 0, 'f', 2);
    }
    if (mLimitMb <= 1024) return QStringLiteral("%1/%2MB").arg(use).arg(mLimitMb);
    // Rounds up to whole GB: a limit of 8188 MB gives (8188 + 1023) / 1024 = 8.
    return QStringLiteral("%1/%2G").arg(use).arg((mLimitMb + 1023) / 1024);
}

QPolygonF RamPlot::areaPolygon() const {
    QPolygonF polygon;
    if (mLimitMb == -1 || mSamples.isEmpty() || mMbPerPixel <= 0) return polygon;
    const int w = width();
    const int h = height();
    const int n = std::min<int>(30, mSamples.size());
    const int offset = mSamples.size() - n;
    // With height 124, scale 1 and a limit of 1000 MB, one pixel is 10 MB, so 500 MB lies at y =
    // 74. The cap at h - 2 keeps very low use visible.
    auto yOf = [&](int i) {
        double y = std::trunc(h - usedMb(mSamples.at(offset + i)) / mMbPerPixel);
        return y > h - 2 ? h - 2 : y;
    };
    // The newest sample falls on step 29, so a short history fills from the right; the last value
    // is then carried flat to the right edge.
    polygon << QPointF((0 - n + 30) * mXStep, h - 2);
    for (int i = 0; i < n; ++i) polygon << QPointF((i - n + 30) * mXStep, yOf(i));
    polygon << QPointF(w, yOf(n - 1)) << QPointF(w, h - 2);
    return polygon;
}

void RamPlot::paintEvent(QPaintEvent* /*event*/) {
    const double s = mScale;
    const int w = width();
    const int h = height();
    const int t = static_cast<int>(24 * s);
    QPainter p(this);
    p.setPen(QColor(244, 244, 244));
    p.drawText(QRect(0, 0, w, t), Qt::AlignLeft | Qt::AlignTop, mTitle);
    if (mLimitMb == -1) return;
    const int gridH = static_cast<int>(h - 24 * s);
    // The flag stays set until the widget has a usable size, so the grid is built by the first
    // paint that can hold it.
    if (mGridDirty && w > 0 && gridH > 0) {
        mGridDirty = false;
        ++mGridBuilds;
        mGrid = QPixmap(w, gridH);
        mGrid.fill(QColor(71, 71, 71));
        QPainter g(&mGrid);
        g.setPen(QColor(128, 128, 128));
        g.drawRect(0, 0, w - 1, gridH - 1);
        g.setPen(QColor(81, 81, 81));
        // A step below 1 would be lost in the cast to int and the loops below would not advance.
        const double step = std::max(1.0, 20 * s);
        for (int pos = static_cast<int>(step); pos < w; pos = static_cast<int>(pos + step)) g.drawLine(pos, 0, pos, gridH);
        for (int pos = static_cast<int>(step); pos < h; pos = static_cast<int>(pos + step)) g.drawLine(0, pos, w - 1, pos);
    }
    if (gridH > 0) p.drawPixmap(0, t, mGrid);
    p.setPen(QColor(244, 244, 244));
    p.drawText(QRect(static_cast<int>(w - 120 * s), 0, static_cast<int>(120 * s), t), Qt::AlignRight | Qt::AlignVCenter,
               useText());
    const QPolygonF area = areaPolygon();
    if (area.isEmpty()) return;
    // The gradient spans the whole plot rather than the area, so a colour stands for a level of
    // use: red near the limit, grey near zero.
    QLinearGradient fill(w / 2, 24 * s, w / 2, h);
    fill.setColorAt(0, QColor(255, 38, 38, 155));
    fill.setColorAt(0.5, QColor(251, 183, 2, 155));
    fill.setColorAt(1, QColor(222, 222, 222, 155));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPolygon(area);
}
