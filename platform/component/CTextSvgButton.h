#pragma once
// A button with an SVG picture (a prefix set as CSvgButton's) left of its text.

#include "platform/component/CBaseButton.h"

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

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QString mPrefix;
    QString mText;
    bool mFollowState;
    int mSvgHeight = 16;
};
