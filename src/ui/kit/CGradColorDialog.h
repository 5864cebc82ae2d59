#pragma once
// The modal colour and gradient dialog: swatches on the left, the picker on the right, the
// gradient slider across, the angle dial and box and the opacity row below. Modes: 0 flat colour,
// 1 flat opaque colour, 2 editable gradient, 3 gradient with fixed stops. "Done" ends exec with 0
// and adds the edited colour to the recent colours; closing ends it with -1 and adds nothing.

#include <map>

#include <QColor>

#include "src/ui/kit/CNuvrelDialog.h"

class CBaseButton;
class CBaseSlider;
class CColorPicker;
class CRoundWidget;
class CSplitLine;
class CTextButton;
class CTextLabel;
class ColorAngle;
class DefColorWidget;
class GradientSlider;
class PorSpinbox;

class CGradColorDialog : public CNuvrelDialog {
    Q_OBJECT
public:
    CGradColorDialog(std::map<float, QColor> stops, int angle, int mode, QWidget* parent);

    std::map<float, QColor> getGradientStops(int* angle) const;

    QColor colour() const { return mColour; }
    GradientSlider* gradientSlider() const { return mGradientSlider; }
    CColorPicker* picker() const { return mPicker; }
    DefColorWidget* swatches() const { return mSwatches; }
    ColorAngle* angleDial() const { return mAngleDial; }
    PorSpinbox* angleBox() const { return mAngleBox; }
    CBaseSlider* opacitySlider() const { return mOpacitySlider; }
    CTextLabel* opacityValue() const { return mOpacityValue; }
    CTextButton* doneButton() const { return mDoneButton; }

private slots:
    void onGradientSliderColorChanged(QColor color);
    void onColorPickerChanged(QColor color);
    void onDefColorWidgetChanged(QColor color);
    void onAngleChangedSlt(int angle);
    void onAngleSpinboxChanged(double value);
    void onDoneBtnClick();
    void onOpacityChanged(double opacity);

protected:
    void subDialogSizeChange() override;
    void subDialogDpiChange() override;
    void dialogKeyEnter() override;

private:
    void syncOpacity();
    void takeColour(const QColor& colour);

    int mMode;
    QColor mColour{0, 0, 0, 255};
    GradientSlider* mGradientSlider;
    CColorPicker* mPicker;
    DefColorWidget* mSwatches;
    ColorAngle* mAngleDial;
    PorSpinbox* mAngleBox;
    CTextLabel* mOpacityLabel = nullptr;
    CRoundWidget* mOpacityFrame;
    CBaseSlider* mOpacitySlider;
    CTextLabel* mOpacityValue;
    CSplitLine* mVerticalLine = nullptr;
    CSplitLine* mHorizontalLine = nullptr;
    CTextButton* mDoneButton = nullptr;
};
