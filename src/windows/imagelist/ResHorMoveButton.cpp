/*
 * Renders both picture sets up front and paints from the pair chosen by the last state change. A
 * state change swaps the current pair and asks for a repaint; a scale change only renders the sets
 * anew. Painting goes from back to front: style sheet box, tiled background, centred icon.
 */
#include "src/windows/imagelist/ResHorMoveButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>

#include "src/platform/component/ComponentFunctions.h"

namespace {
// The index is the button state, so the order must match it: "left" in state 2 gives
// ":/res/svg/reswidget/left_down.svg".
const char* const kSuffixes[4] = {"_nor.svg", "_on.svg", "_down.svg", "_dis.svg"};

QString picturePath(const QString& name, int state) {
    return QStringLiteral(":/res/svg/reswidget/") + name + QLatin1String(kSuffixes[state]);
}
}  // namespace

ResHorMoveButton::ResHorMoveButton(QWidget* parent, QString backgroundName, QString iconName,
                                   bool curvedCorner)
    : CBaseButton(parent),
      mBgName(std::move(backgroundName)),
      mIconName(std::move(iconName)),
      mCurved(curvedCorner) {
    // The sets must be rendered before their first entries are copied below.
    renderImages(1.0);
    // A button shown before any state change still shows its normal look.
    mCurBg = mBg[0];
    mCurIcon = mIcon[0];
}

void ResHorMoveButton::renderImages(double scale) {
    for (int i = 0; i < 4; ++i) mBg[i] = svg2Pixmap(picturePath(mBgName, i), scale);
    for (int i = 0; i < 4; ++i) mIcon[i] = svg2Pixmap(picturePath(mIconName, i), scale);
}

// The corner radius is taken from the width at each call, so it follows a resize at the next state
// change. A state outside 0 to 3 keeps the current pictures.
void ResHorMoveButton::setCurStateBtn(int state) {
    if (mCurved) {
        setStyleSheet(QStringLiteral("ResHorMoveButton { background:transparent; "
                                     "border-bottom-right-radius: %1px;}")
                          .arg(width() / 2));
    }
    if (state >= 0 && state <= 3) {
        mCurBg = mBg[state];
        mCurIcon = mIcon[state];
    }
    update();
}

void ResHorMoveButton::updateDpi(double scale) {
    // The shown pictures keep the old scale until the next state change.
    renderImages(scale);
}

void ResHorMoveButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    if (mCurved) {
        // The pictures follow the rounded bottom-right corner the style sheet gives the button.
        const int r = width() / 2;
        // Only the sliver between the corner square and the circle is cut away. For a 19 x 126
        // button r is 9: the square starts at (10, 117), the circle's box at (1, 108) with side
        // 18.
        QPainterPath corner;
        corner.addRect(QRectF(width() - r, height() - r, r, r));
        QPainterPath round;
        round.addEllipse(QRectF(width() - 2 * r, height() - 2 * r, 2 * r, 2 * r));
        QPainterPath shape;
        shape.addRect(QRectF(rect()));
        painter.setClipPath(shape.subtracted(corner.subtracted(round)));
        painter.setRenderHint(QPainter::Antialiasing);
    }
    // An empty picture has height 0, and the loop would then never advance.
    if (mCurBg.height() > 0) {
        for (int y = 0; y < height(); y += mCurBg.height()) painter.drawPixmap(0, y, mCurBg);
    }
    if (!mCurIcon.isNull()) {
        painter.drawPixmap((width() - mCurIcon.width()) / 2, (height() - mCurIcon.height()) / 2, mCurIcon);
    }
}
