#pragma once
// A painted text label with an optional picture left of the text: two text colours (normal and
// disabled), a pixel size and weight, a language key for its font family, an optional background
// (rounded or not). With a one-line height set, its height follows the wrapped line count.

#include <QColor>
#include <QPixmap>

#include "src/platform/component/UpdateInterfaceWidget.h"

class CTextLabel : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    CTextLabel(QWidget* parent, const QString& text, const QString& second = QString(),
               const QString& language = QStringLiteral("en"));

    void updateUI(const double& scale) override;

    void setText(const QString& text);
    QString getText() const { return mText; }
    QString getSecondText() const { return mSecond; }
    void setLangKey(const QString& language);
    QString getLangKey() const { return mLanguage; }
    // Design height and the left/right text margin.
    void initHeight(int height, int margin = 0);
    // Height of one wrapped line; 0 lets the design or natural height rule.
    void setOneHeight(int height);
    void setTextColor(const QColor& normal, const QColor& disabled);
    void setTextSize(int size);
    void setTextBold(bool bold);
    void setTextPixSize(int size, bool bold);
    void setTextBgColor(const QColor& color);
    void setTextBgTrans(bool transparent);
    void setTextRadius(bool round, int radius);
    void setAlignment(Qt::Alignment alignment);
    void setTextImage(const QString& path, int designHeight = 16);
    void setLabMouseIgnore(bool ignore);
    void setLastTextCenter(bool center) {
        mLastCenter = center;
        update();
    }
    // Lines may also break inside a word (a file path has no spaces to break at).
    void setWrapAnywhere(bool anywhere);
    // A soft drop shadow under the text.
    void setAddTouying(bool shadow);
    bool hasTouying() const { return graphicsEffect() != nullptr; }

    QColor getTextColor() const { return mColor; }
    QColor getTextDisColor() const { return mDisColor; }
    int getTextSize() const { return mSize; }
    bool isTextBold() const { return mBold; }
    QColor getTextBgColor() const { return mBgColor; }
    bool isTextBgTrans() const { return mBgTrans; }
    bool isTextRound() const { return mRound; }
    int getTextRadius() const { return mRadius; }
    Qt::Alignment getAlignment() const { return mAlign; }
    int getOneHeight() const { return mOneHeight; }
    QFont textFont() const;
    // Whether the whole text fits the label as it paints it (wrapped at its width less the margins,
    // no line below its bottom): false for a cut-off text.
    bool showsWholeText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void applyDesignSize() override;

private:
    int wrappedLines(int width) const;
    int wrapFlags() const;

    QString mText;
    QString mSecond;
    QString mLanguage;
    QColor mColor{Qt::white};
    QColor mDisColor{0x4d, 0x4d, 0x4d};
    int mSize = 12;
    bool mBold = false;
    QColor mBgColor{Qt::transparent};
    bool mBgTrans = true;
    bool mRound = false;
    int mRadius = 0;
    int mMargin = 0;
    int mOneHeight = 0;
    Qt::Alignment mAlign = Qt::AlignLeft | Qt::AlignVCenter;
    QString mImagePath;
    int mImageHeight = 16;
    bool mLastCenter = false;
    bool mWrapAnywhere = false;
};
