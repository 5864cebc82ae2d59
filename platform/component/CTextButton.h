#pragma once
// A button showing one text, centred, in the text colour of its state.

#include "platform/component/CBaseButton.h"

class CTextButton : public CBaseButton {
    Q_OBJECT
public:
    // second is kept with the button (the text's translation key); it is not shown.
    CTextButton(QWidget* parent, const QString& text, const QString& second = QString());

    void setText(const QString& text);
    QString getText() const { return mText; }
    QString getSecondText() const { return mSecond; }
    // A border in this colour only, without the border flag of the style.
    void setOnlyBorderColor(const QColor& color);

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QString mText;
    QString mSecond;
};
