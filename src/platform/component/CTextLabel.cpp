/*
 * Measures and paints a wrapped text, keeping lengths in design pixels and multiplying them by
 * mScale at the point of use. Setters that can change the line count or the height go through
 * applyDesignSize, while those for colours, alignment and the picture just ask for a repaint.
 * Measuring and painting share textFont and wrapFlags; if they differed, the computed height would
 * no longer match the lines drawn.
 */
#include "src/platform/component/CTextLabel.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextLayout>

#include "src/platform/component/ComponentFunctions.h"

CTextLabel::CTextLabel(QWidget* parent, const QString& text, const QString& second, const QString& language)
    : UpdateInterfaceWidget(parent), mText(text), mSecond(second), mLanguage(language) {
    applyDesignSize();
}

void CTextLabel::updateUI(const double& scale) {
    UpdateInterfaceWidget::updateUI(scale);
    update();
}

void CTextLabel::setText(const QString& text) {
    mText = text;
    applyDesignSize();
    update();
}

void CTextLabel::setLangKey(const QString& language) {
    mLanguage = language;
    applyDesignSize();
    update();
}

void CTextLabel::initHeight(int height, int margin) {
    mMargin = margin;
    // The class name is needed: this version hides the base one, and an unqualified call would
    // take the default margin and call itself without end. The margin is stored first so that a
    // size worked out during the base call already uses it.
    UpdateInterface::initHeight(height);
}

void CTextLabel::setOneHeight(int height) {
    mOneHeight = height;
    applyDesignSize();
}

void CTextLabel::setTextColor(const QColor& normal, const QColor& disabled) {
    mColor = normal;
    mDisColor = disabled;
    update();
}

void CTextLabel::setTextSize(int size) {
    mSize = size;
    applyDesignSize();
    update();
}

void CTextLabel::setTextBold(bool bold) {
    mBold = bold;
    applyDesignSize();
    update();
}

void CTextLabel::setTextPixSize(int size, bool bold) {
    mSize = size;
    mBold = bold;
    applyDesignSize();
    update();
}

void CTextLabel::setTextBgColor(const QColor& color) {
    mBgColor = color;
    // Setting a colour also switches the background on; setTextBgTrans(true) hides it again and
    // keeps the colour.
    mBgTrans = false;
    update();
}

void CTextLabel::setTextBgTrans(bool transparent) {
    mBgTrans = transparent;
    update();
}

void CTextLabel::setTextRadius(bool round, int radius) {
    mRound = round;
    mRadius = radius;
    update();
}

void CTextLabel::setAlignment(Qt::Alignment alignment) {
    mAlign = alignment;
    update();
}

void CTextLabel::setTextImage(const QString& path, int designHeight) {
    mImagePath = path;
    mImageHeight = designHeight;
    update();
}

void CTextLabel::setAddTouying(bool shadow) {
    if (!shadow) {
        setGraphicsEffect(nullptr);
        return;
    }
    // The widget owns its effect and deletes the old one when another, or null, is set, so
    // repeated calls do not pile up.
    auto* effect = new QGraphicsDropShadowEffect(this);
    effect->setBlurRadius(6);
    effect->setOffset(0, 1);
    effect->setColor(QColor(0, 0, 0, 160));
    setGraphicsEffect(effect);
}

void CTextLabel::setLabMouseIgnore(bool ignore) {
    setAttribute(Qt::WA_TransparentForMouseEvents, ignore);
}

QFont CTextLabel::textFont() const {
    QFont font(fontFamily(mLanguage));
    font.setPixelSize(std::max(1, scaledLength(mSize, mScale)));
    font.setBold(mBold);
    return font;
}

bool CTextLabel::showsWholeText() const {
    // Empty text counts as fully shown even where the margins leave no width.
    if (mText.isEmpty()) return true;
    const int margin = scaledLength(mMargin, mScale);
    int available = width() - 2 * margin;
    if (!mImagePath.isEmpty()) available -= scaledLength(mImageHeight, mScale) + scaledLength(4, mScale);
    if (available <= 0) return false;
    // The very tall box leaves the height unlimited, so the result is what the text needs. A
    // single word too long for the line shows up as a width above the available one, which is why
    // both sides are compared.
    const QRect needed =
        QFontMetrics(textFont()).boundingRect(QRect(0, 0, available, 100000), wrapFlags(), mText);
    return needed.width() <= available && needed.height() <= height();
}

void CTextLabel::setWrapAnywhere(bool anywhere) {
    mWrapAnywhere = anywhere;
    applyDesignSize();
    update();
}

int CTextLabel::wrapFlags() const {
    return mWrapAnywhere ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
}

int CTextLabel::wrappedLines(int width) const {
    // Empty text or a missing width still counts as one line, so a height built from the count
    // does not collapse to 0.
    if (mText.isEmpty() || width <= 0) return 1;
    const QFontMetrics metrics(textFont());
    const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 100000), wrapFlags(), mText);
    // Divides by the line spacing and rounds up: a height of 31 at a spacing of 15 gives (31 + 14)
    // / 15 = 3 lines.
    return std::max(1, (bounds.height() + metrics.lineSpacing() - 1) / metrics.lineSpacing());
}

void CTextLabel::applyDesignSize() {
    // Without a design width the present width stands, so the line count depends on how wide the
    // widget is when this runs.
    const int w = mDesign.width() > 0 ? scaledLength(mDesign.width(), mScale) : width();
    int h = height();
    const int textWidth = w - 2 * scaledLength(mMargin, mScale);
    // The one-line height wins over the design height, and the font's natural line spacing is the
    // last resort. With a one-line height of 20, scale 1.5 and three lines, the label becomes 3 *
    // 30 = 90 high.
    if (mOneHeight > 0) {
        h = wrappedLines(textWidth) * scaledLength(mOneHeight, mScale);
    } else if (mDesign.height() > 0) {
        h = scaledLength(mDesign.height(), mScale);
    } else {
        h = wrappedLines(textWidth) * QFontMetrics(textFont()).lineSpacing();
    }
    resize(w, h);
}

void CTextLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!mBgTrans) {
        if (mRound) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(mBgColor);
            const double r = scaledLength(mRadius, mScale);
            painter.drawRoundedRect(QRectF(rect()), r, r);
        } else {
            painter.fillRect(rect(), mBgColor);
        }
    }
    const int margin = scaledLength(mMargin, mScale);
    QRect textRect = rect().adjusted(margin, 0, -margin, 0);
    if (!mImagePath.isEmpty()) {
        QSvgRenderer renderer(mImagePath);
        if (renderer.isValid()) {
            const int h = scaledLength(mImageHeight, mScale);
            const QSize base = renderer.defaultSize();
            // The width follows the picture's aspect ratio: 32 by 16 drawn 24 high is 24 * 32 / 16
            // = 48 wide. A default height of 0 would divide by zero, so a square is used instead.
            const int w = base.height() > 0 ? h * base.width() / base.height() : h;
            renderer.render(&painter, QRectF(textRect.left(), (height() - h) / 2, w, h));
            textRect.setLeft(textRect.left() + w + scaledLength(4, mScale));
        }
    }
    painter.setFont(textFont());
    painter.setPen(isEnabled() ? mColor : mDisColor);
    Qt::Alignment align = mAlign;
    // The count uses the room left after the picture. Text on one line is centred both ways, while
    // wrapped text keeps the alignment that was set.
    if (mLastCenter && wrappedLines(textRect.width()) == 1) align = Qt::AlignCenter;
    painter.drawText(textRect, static_cast<int>(align) | wrapFlags(), mText);
}
