#pragma once
// A button showing one text, centred, in the text colour of its state.

#include <array>

#include "src/platform/component/CBaseButton.h"

class CTextButton : public CBaseButton {
    Q_OBJECT
public:
    // second is kept with the button (the text's translation key); it is not shown.
    CTextButton(QWidget* parent, const QString& text, const QString& second = QString());

    void setText(const QString& text);
    QString getText() const { return mText; }
    QString getSecondText() const { return mSecond; }
    // A border in this colour for every state.
    void setOnlyBorderColor(const QColor& color);
    // A border whose colour follows the state (normal, hovered, pressed, disabled).
    void setOnlyBorderColor(const QColor& normal, const QColor& hover, const QColor& pressed,
                            const QColor& disabled);
    QColor getOnlyBorderColor(int state) const {
        return mBorderColors.at(state < 0 ? 0 : (state > 3 ? 3 : state));
    }

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QString mText;
    QString mSecond;
    std::array<QColor, 4> mBorderColors;
    bool mStateBorder = false;
};
