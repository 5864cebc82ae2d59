/*
 * Draws a clickable header with an icon, two text lines and an arrow. State, expansion and scale
 * changes pass through chooseArrow, which reloads the arrow picture, while the background, border
 * and tooltip colours come from a style sheet that buildStateStyle writes for a state. paintEvent
 * draws the styled background first and then the contents, placed by textX and formatTextX.
 */
#include "src/ui/kit/CExpSetButton.h"

#include <QPainter>
#include <QStyleOption>

#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/KitServices.h"

CExpSetButton::CExpSetButton(QWidget* parent) : CBaseButton(parent) {
    mExportIcon = svg2Pixmap(QStringLiteral(":/res/svg/export.svg"), getScale());
    chooseArrow();
}

// State 3 takes the disabled picture, 0 the normal one and other states the highlighted one:
// expanded in state 0 gives hide_nor.svg. It reads expansion, state and scale, so it has to run
// after a change to one of them.
void CExpSetButton::chooseArrow() {
    const int state = getCurState();
    const QString kind = mExpanded ? QStringLiteral("hide") : QStringLiteral("show");
    const QString suffix = state == 3 ? QStringLiteral("_dis.svg") : (state == 0 ? QStringLiteral("_nor.svg") : QStringLiteral("_on.svg"));
    mArrowName = kind + suffix;
    mArrow = svg2Pixmap(QStringLiteral(":/res/svg/prowidget/") + mArrowName, getScale());
}

// The argument is not kept: paintEvent reads the format from KitServices, so a repaint is enough
// to show a new one.
void CExpSetButton::setFormatText(const QString& /*format*/) {
    update();
}

void CExpSetButton::setResolution(const QSize& size) {
    mResolution = size;
    update();
}

void CExpSetButton::setTextPosX(int x) {
    mTextPosX = x;
    update();
}

void CExpSetButton::setExpand(bool expanded) {
    mExpanded = expanded;
    chooseArrow();
    update();
}

void CExpSetButton::setCurStateBtn(int state) {
    // The base class goes first because chooseArrow reads the state back through getCurState.
    CBaseButton::setCurStateBtn(state);
    setStyleSheet(buildStateStyle(state));
    chooseArrow();
    update();
}

void CExpSetButton::updateDpi(double scale) {
    CBaseButton::updateDpi(scale);
    mExportIcon = svg2Pixmap(QStringLiteral(":/res/svg/export.svg"), getScale());
    chooseArrow();
}

QString CExpSetButton::buildStateStyle(int state) const {
    const double s = getScale();
    QString style;
    if (state >= 0 && state <= 3) {
        if (isBtnBgTrans()) {
            style = QStringLiteral("CExpSetButton {background:transparent; color:%1;")
                        .arg(colorTorgbString(getBtnTextColor(state), true));
        } else {
            style = QStringLiteral("CExpSetButton {background-color:%1; color:%2;")
                        .arg(colorTorgbString(getBtnBgColor(state), true), colorTorgbString(getBtnTextColor(state), true));
        }
    }
    // Up to 15 digits keep a fractional radius without binary noise: scale 1.1 gives 4.4.
    const QString radius = QString::number(4 * s, 'g', 15);
    // 1 rounds the left corners, 2 the right ones and 3 all four by the same radius; 4 rounds by
    // half the current height, which gives a pill shape.
    switch (getBtnBorder()) {
    case 0: style += QStringLiteral("border-radius: 0px;"); break;
    case 1: style += QStringLiteral("border-top-left-radius:%1px;border-bottom-left-radius:%1px;").arg(radius); break;
    case 2: style += QStringLiteral("border-top-right-radius:%1px;border-bottom-right-radius:%1px;").arg(radius); break;
    case 3: style += QStringLiteral("border-radius: %1px;").arg(radius); break;
    case 4: style += QStringLiteral("border-radius: %1px;").arg(height() / 2); break;
    default: break;
    }
    if (isBtnBorder()) {
        // For states 0 to 3 the border follows the text colour; the separate border colour serves
        // other states.
        const QColor border = state >= 0 && state <= 3 ? getBtnTextColor(state) : getBtnBorderColor();
        style += QStringLiteral("border:%1px solid %2;").arg(QString::number(s, 'g', 15), colorTorgbString(border, true));
    }
    // Entry 0 is the tooltip's background, entry 1 its text colour.
    const auto tip = getToolTipColor();
    style += QStringLiteral("}QToolTip { border-style: none; color: %1; background-color: %2;}")
                 .arg(colorTorgbString(tip.at(1), true), colorTorgbString(tip.at(0), true));
    return style;
}

// -1 means automatic: the icon starts at 12 units, so 20 plus its width leaves a gap of 8 before
// the text.
int CExpSetButton::textX() const {
    return mTextPosX == -1 ? static_cast<int>(20 * getScale() + mExportIcon.width()) : mTextPosX;
}

// Measures the size text with the font paintEvent uses for it (11 units, no kerning); if the two
// differed, the format would overlap the size or drift away from it. With a side of 0 no size is
// drawn, and the format moves to the start of the line.
int CExpSetButton::formatTextX() const {
    const double s = getScale();
    const int x = textX();
    if (mResolution.width() == 0 || mResolution.height() == 0) return static_cast<int>(x + 2 * s);
    QFont font(KitServices::current().getFontFamily());
    font.setPixelSize(std::max(1, static_cast<int>(11 * s)));
    font.setKerning(false);
    const QString size = QStringLiteral("%1 X %2").arg(mResolution.width()).arg(mResolution.height());
    return static_cast<int>(x + QFontMetrics(font).horizontalAdvance(size) + 8 * s);
}

void CExpSetButton::paintEvent(QPaintEvent* /*event*/) {
    const double s = getScale();
    QPainter p(this);
    QStyleOption option;
    option.initFrom(this);
    // A widget with its own paintEvent shows its style sheet background and border only if it
    // draws PE_Widget itself.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &p, this);
    p.drawPixmap(static_cast<int>(12 * s), (height() - mExportIcon.height()) / 2, mExportIcon);
    const QString family = KitServices::current().getFontFamily();
    QFont title(family);
    title.setPixelSize(std::max(1, static_cast<int>(12 * s)));
    p.setFont(title);
    p.setPen(QColor(255, 255, 255));
    const int x = textX();
    p.drawText(x, static_cast<int>(18 * s), tr("Export Settings"));
    QFont second(family);
    second.setPixelSize(std::max(1, static_cast<int>(11 * s)));
    second.setKerning(false);
    p.setFont(second);
    if (mResolution.width() != 0 && mResolution.height() != 0) {
        p.setPen(QColor(220, 220, 220));
        p.drawText(x, static_cast<int>(36 * s), QStringLiteral("%1 X %2").arg(mResolution.width()).arg(mResolution.height()));
    }
    p.setPen(QColor(255, 189, 0));
    p.drawText(formatTextX(), static_cast<int>(36 * s), KitServices::current().getExpFormat());
    p.drawPixmap(static_cast<int>(width() - 16 * s - mArrow.width()), (height() - mArrow.height()) / 2, mArrow);
}
