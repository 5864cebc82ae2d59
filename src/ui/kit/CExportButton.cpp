/*
 * Turns mouse events over two polygon areas into hover and pressed pictures and a click signal.
 * loadPixmaps builds the pictures and the polygons for the same scale, so what is drawn and what
 * reacts stay together. event() sorts a position into one half or neither and passes the result to
 * setStates, and paintEvent picks pictures and text colours from the two states: 0 normal, 1
 * hover, 2 pressed.
 */
#include "src/ui/kit/CExportButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/KitServices.h"

namespace {
// Points are in unscaled design units; the first is repeated to close the outline.
QPainterPath polygon(std::initializer_list<QPointF> points, double s) {
    QPolygonF poly;
    for (const QPointF& p : points) poly << p * s;
    poly << poly.first();
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    return path;
}
QColor textColour(int state) {
    if (state == 1) return QColor(244, 244, 244);
    if (state == 2) return QColor(255, 255, 255);
    return QColor(224, 224, 224);
}
}  // namespace

CExportButton::CExportButton(QWidget* parent) : UpdateInterfaceWidget(parent) {
    // Gives usable hit areas even before the first updateUI.
    loadPixmaps(1.0);
    // Without tracking, moves arrive only while a button is held, and hover would not show.
    setMouseTracking(true);
}

void CExportButton::loadPixmaps(double s) {
    const QString folder = QStringLiteral(":/res/svg/expwidget/");
    mBackground = svg2Pixmap(folder + "expbg.svg", s);
    mSingleNormal = svg2Pixmap(folder + "single_nor.svg", s);
    mSingleHover = svg2Pixmap(folder + "single_hover.svg", s);
    mSingleDown = svg2Pixmap(folder + "single_down.svg", s);
    mBatchNormal = svg2Pixmap(folder + "piliang_nor.svg", s);
    mBatchHover = svg2Pixmap(folder + "piliang_hover.svg", s);
    mBatchDown = svg2Pixmap(folder + "piliang_down.svg", s);
    mCorner = svg2Pixmap(QStringLiteral(":/res/svg/rbtm.svg"), s);
    // The areas face each other along a slanted edge with a gap of 6 units: x 189 against 195
    // higher up, 177 against 183 at the bottom. A point such as (192, 20) belongs to neither.
    mSingleArea = polygon({{13, 50}, {177, 50}, {189, 38}, {189, 6}, {25, 6}, {13, 18}}, s);
    mBatchArea = polygon({{324, 6}, {324, 38}, {312, 50}, {183, 50}, {195, 38}, {195, 6}}, s);
}

void CExportButton::updateUI(const double& scale) {
    if (scale > 0) mScale = scale;
    loadPixmaps(mScale);
    resize(scaledLength(mDesign.width(), mScale), scaledLength(mDesign.height(), mScale));
}

void CExportButton::setStates(int single, int batch) {
    // Tracking delivers many moves, so a repaint is asked for only when a half's state differs.
    const bool changed = single != mSingleState || batch != mBatchState;
    mSingleState = single;
    mBatchState = batch;
    if (changed) update();
}

bool CExportButton::event(QEvent* event) {
    const QEvent::Type type = event->type();
    if (isEnabled() && (type == QEvent::MouseMove || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease)) {
        const QPointF pos = static_cast<QMouseEvent*>(event)->position();
        const bool inSingle = mSingleArea.contains(pos);
        const bool inBatch = !inSingle && mBatchArea.contains(pos);
        // While pressed, moves change nothing, so the pressed picture stays until the release.
        if (type == QEvent::MouseMove && !mPressed) {
            setStates(inSingle ? 1 : 0, inBatch ? 1 : 0);
        } else if (type == QEvent::MouseButtonPress) {
            mPressed = inSingle || inBatch;
            setStates(inSingle ? 2 : 0, inBatch ? 2 : 0);
        } else if (type == QEvent::MouseButtonRelease && mPressed) {
            // The release position decides: a press in the single half released over the batch
            // half emits false, and a release outside both emits nothing.
            mPressed = false;
            setStates(inSingle ? 1 : 0, inBatch ? 1 : 0);
            if (inSingle) emit sendExportBtnClick(true);
            if (inBatch) emit sendExportBtnClick(false);
        }
    }
    return UpdateInterfaceWidget::event(event);
}

void CExportButton::paintEvent(QPaintEvent* /*event*/) {
    const double s = mScale;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.drawPixmap(rect(), mBackground);
    const int x0 = scaledLength(13, s);
    const int y0 = scaledLength(6, s);
    const QPixmap& single = mSingleState == 2 ? mSingleDown : (mSingleState == 1 ? mSingleHover : mSingleNormal);
    const QPixmap& batch = mBatchState == 2 ? mBatchDown : (mBatchState == 1 ? mBatchHover : mBatchNormal);
    p.drawPixmap(x0, y0, single);
    // 170 + 13 = 183 units, the leftmost corner of mBatchArea.
    p.drawPixmap(static_cast<int>(170 * s + x0), y0, batch);
    QFont font(KitServices::current().getFontFamily());
    font.setPixelSize(std::max(1, scaledLength(15, s)));
    font.setWeight(QFont::Bold);
    p.setFont(font);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(textColour(mSingleState));
    p.drawText(QRect(x0, y0, scaledLength(176, s), scaledLength(44, s)), Qt::AlignCenter, tr("Single Export"));
    p.setPen(textColour(mBatchState));
    p.drawText(QRect(static_cast<int>(176 * s + x0), y0, scaledLength(141, s), scaledLength(44, s)), Qt::AlignCenter,
               tr("Batch Export"));
    p.drawPixmap(static_cast<int>(width() - 12 * s), static_cast<int>(height() - 14 * s), mCorner);
}
