/*
 * Paints a button from three things: a style sheet built for the state, an elided text and the
 * state's image. State changes arrive in setCurStateBtn, which rebuilds the style and picks the
 * image. A new image name ends there too, and a scale change reloads the images by the same path
 * when a name is set.
 */
#include "src/ui/kit/CTextScopeBtn.h"

#include <QFile>
#include <QPainter>
#include <QStyleOption>

#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/KitServices.h"

CTextScopeBtn::CTextScopeBtn(QWidget* parent) : CBaseButton(parent) {
    qRegisterMetaType<CTextScopeBtn*>("CTextScopeBtn*");
}

void CTextScopeBtn::setText(const QString& text) {
    mText = text;
    update();
}

void CTextScopeBtn::setImageName(const QString& name) {
    mImageName = name;
    // The order matters: setCurStateBtn uses the state number, 0 to 3, as the index into these
    // images.
    const char* suffixes[] = {"_nor.svg", "_on.svg", "_down.svg", "_dis.svg"};
    for (int i = 0; i < 4; ++i) {
        const QString path = QStringLiteral(":/res/svg") + name + QLatin1String(suffixes[i]);
        // A variant without a file is skipped; an image that was never loaded stays null and draws
        // nothing.
        if (QFile::exists(path)) mImages[i] = svg2Pixmap(path, getScale());
    }
    // Applying the current state again moves the newly loaded image into mCurrent.
    setCurStateBtn(getCurState());
}

void CTextScopeBtn::setCurStateBtn(int state) {
    CBaseButton::setCurStateBtn(state);
    setStyleSheet(buildStateStyle(state));
    if (!mImageName.isEmpty() && state >= 0 && state <= 3) mCurrent = mImages.at(state);
    update();
}

void CTextScopeBtn::updateDpi(double scale) {
    CBaseButton::updateDpi(scale);
    if (!mImageName.isEmpty()) setImageName(mImageName);
}

QString CTextScopeBtn::buildStateStyle(int state) const {
    const double s = getScale();
    QString style;
    if (state >= 0 && state <= 3) {
        if (isBtnBgTrans()) {
            style = QStringLiteral("CTextScopeBtn {background:transparent; color:%1;")
                        .arg(colorTorgbString(getBtnTextColor(state), true));
        } else {
            style = QStringLiteral("CTextScopeBtn {background-color:%1; color:%2;")
                        .arg(colorTorgbString(getBtnBgColor(state), true), colorTorgbString(getBtnTextColor(state), true));
        }
    }
    // The corner radius follows the scale: 4 at scale 1, 6 at scale 1.5. Case 4 below uses half
    // the height instead, which rounds the ends fully.
    const QString radius = QString::number(4 * s, 'g', 15);
    switch (getBtnBorder()) {
    case 0: style += QStringLiteral("border-radius: 0px;"); break;
    case 1: style += QStringLiteral("border-top-left-radius:%1px;border-bottom-left-radius:%1px;").arg(radius); break;
    case 2: style += QStringLiteral("border-top-right-radius:%1px;border-bottom-right-radius:%1px;").arg(radius); break;
    case 3: style += QStringLiteral("border-radius: %1px;").arg(radius); break;
    case 4: style += QStringLiteral("border-radius: %1px;").arg(height() / 2); break;
    default: break;
    }
    if (isBtnBorder()) style += QStringLiteral("border:1px solid %1;").arg(colorTorgbString(getBtnBorderColor(), true));
    const auto tip = getToolTipColor();
    // The leading brace closes the button rule opened above, so the border parts must be added
    // before this. The tip colours hold the background at index 0 and the text at index 1.
    style += QStringLiteral("}QToolTip { border-style: none; color: %1; background-color: %2;}")
                 .arg(colorTorgbString(tip.at(1), true), colorTorgbString(tip.at(0), true));
    return style;
}

void CTextScopeBtn::paintEvent(QPaintEvent* /*event*/) {
    const double s = getScale();
    QPainter p(this);
    QStyleOption option;
    option.initFrom(this);
    // The base paintEvent is not called, so this draws the background and border from the style
    // sheet.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &p, this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont font(KitServices::current().getFontFamily());
    // Qt rejects pixel sizes of zero or less, hence the lower bound of 1.
    font.setPixelSize(std::max(1, static_cast<int>(getBtnFontSize() * s)));
    p.setFont(font);
    if (!mText.isEmpty()) {
        // At width 200 and scale 1 the text runs from 12 to 172 and the image ends at 192, so an
        // image up to 20 wide stays clear of the text.
        const int w = static_cast<int>(width() - 40 * s);
        p.setPen(currentTextColor());
        p.drawText(QRect(static_cast<int>(12 * s), 0, w, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(mText, Qt::ElideRight, w));
    }
    if (!mImageName.isEmpty()) {
        p.drawPixmap(static_cast<int>(width() - 8 * s - mCurrent.width()), (height() - mCurrent.height()) / 2, mCurrent);
    }
}
