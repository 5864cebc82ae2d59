#pragma once
// A button with an SVG picture (a prefix set as CSvgButton's) left of its text.

#include "src/platform/component/CBaseButton.h"

class CTextSvgButton : public CBaseButton {
    Q_OBJECT
public:
    // flag: the picture follows the state of the button (else the normal picture always).
    CTextSvgButton(QWidget* parent, const QString& svgPrefix, const QString& text, bool flag = true);

    void upSvgPrefixName(const QString& prefix);
    // Changes picture prefix and text together.
    void upSvgPrefixInfo(const QString& prefix, const QString& text);
    void setText(const QString& text);
    QString getText() const { return mText; }
    QString getSvgPrefix() const { return mPrefix; }
    // Design height of the picture (its width follows its aspect ratio).
    void initTextSvgHeight(int height, bool resizeButton = false);
    // Design x of the picture and of the text (-1: the defaults, 8 and after the picture), and the
    // gap between picture and text when the text follows it.
    void setIcoTextPos(int iconX, int textX);
    void setIcoTextSpace(int spacing);
    int getIcoX() const { return mIconX; }
    int getTextX() const { return mTextX; }
    int getIcoTextSpace() const { return mSpacing; }
    // A small drop-down mark (an SVG prefix) drawn at the right edge; empty draws none.
    void setDropSvgPrefix(const QString& prefix);
    QString getDropSvgPrefix() const { return mDropPrefix; }

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QString mPrefix;
    QString mText;
    bool mFollowState;
    int mSvgHeight = 16;
    int mIconX = -1;
    int mTextX = -1;
    int mSpacing = 6;
    QString mDropPrefix;
};
