/*
 * Declares a row that its owner sets up with a size, range, step and decimals, then feeds through
 * setValue or syncValue while listening to the signals. The row creates its own controls, and the
 * getters give direct access to them for further styling. Calls made straight on those controls
 * bypass the row's signal blocking.
 */
#pragma once
// One property-panel row: optional label, slider, spin box with the same value and an optional
// reset button shown while the value differs from the default. User changes of either control
// become one textSliderChange; gestures are bracketed by start and end signals.

#include "src/platform/component/UpdateInterfaceWidget.h"

class CSlider;
class CTextLabel;
class CTextSvgButton;
class PorSpinbox;

class CTextSlider : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    // Marks "no default known". It is compared exactly, so a real default of this value would be
    // taken as none.
    static constexpr double kNoDefault = -999999;

    CTextSlider(const QString& text, int labelWidth, bool withReset, QWidget* parent);

    void initSize(int w, int h, bool apply);
    void setValue(const double& value, bool asDefault);
    void syncValue(const double& value);
    void setRange(const double& minimum, const double& maximum);
    void setPageStep(const double& step);
    void setDecimals(int decimals);
    void setTextPixSize(int px);
    void setSpinBgColor(const QColor& color);
    void setSpinBgEnColor(const QColor& color);
    void setSpinTextColor(const QColor& color);
    void setSpinBorderColors(const QColor& normal, const QColor& hovered);
    void setSpinUnitText(const QString& unit);
    void resetToDefault();
    void layoutChildren();
    void updateUI(const double& scale) override;

    // Null when the row was built with an empty text; resetButton is likewise null without
    // withReset.
    CTextLabel* label() const { return mLabel; }
    CSlider* slider() const { return mSlider; }
    PorSpinbox* spinBox() const { return mSpin; }
    CTextSvgButton* resetButton() const { return mReset; }
    double defaultValue() const { return mDefault; }

signals:
    void textSliderStartChanged();
    // For a reset, the flag is true only if the value moved by more than the tolerance.
    void textSliderEndChanged(bool chenged);
    void textSliderChange(double value);
    void testSliderNarrowClick(bool up, double pageStep);
    // Sent in place of the start, change and end signals when a reset is asked for and no default
    // is known.
    void textSliderResetSig();

private slots:
    void spinBoxValueChange(double value);
    void spinBoxChangeEndSlt(bool finish);
    void sliderValueChange(double value);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    double tolerance() const;
    bool differsFromDefault(double value) const;
    void followDefault(double value);

    CTextLabel* mLabel = nullptr;
    CSlider* mSlider;
    PorSpinbox* mSpin;
    CTextSvgButton* mReset = nullptr;
    QString mText;
    int mLabelWidth;
    // Also the lower bound for values reported from the spin box.
    double mMin = 0;
    double mMax = 100;
    double mDefault = kNoDefault;
    int mDecimals = 2;
    bool mWithReset;
};
