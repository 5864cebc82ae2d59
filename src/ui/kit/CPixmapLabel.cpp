/*
 * Keeps an unscaled source picture and derives from it the copy that gets painted. Setting,
 * loading and resizing each refit that copy and ask for a repaint, so painting never scales. Each
 * refit starts from the source, so repeated resizes do not add up blur.
 */
#include "src/ui/kit/CPixmapLabel.h"

#include <QPainter>

CPixmapLabel::CPixmapLabel(QWidget* parent, const QColor& background) : QLabel(parent), mBackground(background) {}

void CPixmapLabel::setPixmap(const QPixmap& pixmap) {
    mSource = pixmap;
    fitPicture();
    update();
}

void CPixmapLabel::loadPixmap(const QString& path) {
    QPixmap loaded;
    // A failed load clears the picture, so the old one does not stay on show.
    if (!loaded.load(path)) loaded = QPixmap();
    mSource = loaded;
    fitPicture();
    update();
}

void CPixmapLabel::updateUI(const double& scale) {
    if (scale > 0) mScale = scale;
    applyDesignSize();
}

QPoint CPixmapLabel::shownPos() const {
    return QPoint((width() - mShown.width()) / 2, (height() - mShown.height()) / 2);
}

void CPixmapLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fitPicture();
    update();
}

void CPixmapLabel::fitPicture() {
    const int w = mSource.width();
    const int h = mSource.height();
    if (w == 0 || h == 0) {
        mShown = QPixmap();
        return;
    }
    int tw = 0;
    int th = 0;
    // A 200x100 picture in a 50x50 label becomes 50x25. A 100x100 one in a 50x80 label becomes
    // 80x80, and shownPos gives x = -15, so both sides are cut.
    if (w > h) {
        tw = width();
        th = static_cast<int>(static_cast<double>(width()) / w * h);
    } else {
        th = height();
        tw = static_cast<int>(static_cast<double>(height()) / h * w);
    }
    // A very flat picture can round to zero height (1000x1 at width 100); nothing is drawn then.
    mShown = (tw > 0 && th > 0) ? mSource.scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : QPixmap();
}

void CPixmapLabel::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.save();
        painter.setBrush(QBrush(mBackground, Qt::SolidPattern));
        painter.setPen(mBackground);
        painter.drawRect(rect());
        painter.restore();
        if (!mShown.isNull()) {
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawPixmap(shownPos(), mShown);
            painter.restore();
        }
    }
    QLabel::paintEvent(event);
}
