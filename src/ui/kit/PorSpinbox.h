#pragma once
// The numeric entry of the kit: optional leading text or icon, a one-line number edit and small
// up/down buttons. Buttons and Up/Down keys step (auto-repeat through one 200 ms timer), typed
// numbers commit on Enter or focus loss, Ctrl+drag reports steps to the owner. Each user gesture
// is bracketed by spinValueStartChanged / spinValueEndChanged; setters emit nothing. Numbers are
// read and shown independent of the locale ("1.5" is 1.5 everywhere).

#include <QColor>
#include <QPoint>
#include <QTimer>

#include "src/platform/component/UpdateInterfaceWidget.h"

class CLineEdit;
class CSvgButton;
class CSvgWidget;
class CTextLabel;

class PorSpinbox : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    PorSpinbox(QWidget* parent, const QString& text, const QString& iconPath);
    ~PorSpinbox() override;

    double getValue() const { return mValue; }
    void setValue(double value, bool force);
    void setRange(double minimum, double maximum, int decimals);
    void setDecimals(int decimals);
    void setPageStep(double step);
    void setUnitText(const QString& unit);
    void setSnapToStep(bool snap) { mSnap = snap; }
    void allowMinusOne() { mAllowMinusOne = true; }
    void setBgColor(const QColor& color);
    void setBgEnColor(const QColor& color);
    void setBorderColors(const QColor& normal, const QColor& hovered);
    void setTextColor(const QColor& color);
    void setFontPixSize(int px);
    void setIconLabelSize(int n);
    void showValueText(const QString& text);
    void updateUI(const double& scale) override;

    int decimals() const { return mDecimals; }
    double pageStep() const { return mStep; }
    double minimum() const { return mMin; }
    double maximum() const { return mMax; }
    CLineEdit* edit() const { return mEdit; }
    CSvgButton* upButton() const { return mUp; }
    CSvgButton* downButton() const { return mDown; }
    CTextLabel* label() const { return mLabel; }
    CSvgWidget* icon() const { return mIcon; }
    QTimer* repeatTimer() { return &mRepeatTimer; }
    QTimer* releaseTimer() { return &mReleaseTimer; }
    // Decimals derived from a step: 0 for 1 or more, else the digits after "." of its 'g' form.
    static int decimalsForStep(double step);
    // The locale-independent reading of an edit text (unit text stripped); 0 when unreadable.
    static double readNumber(const QString& text, const QString& unit);

signals:
    void spinboxNarrowClick(bool up, double pageStep);
    void spinValueChanged(double value);
    void spinValueStartChanged();
    void spinValueEndChanged(bool changed);

private slots:
    void onNarrowBtnPress();
    void onNarrowBtnRelese();
    void onEditTextChangedFinish();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyStyle(double scale);
    void stepOnce();
    void reshow();
    QString fixed(double value) const;
    double snapped(double value) const;
    void startGesture();
    void leaveEdit();

    CTextLabel* mLabel = nullptr;
    CSvgWidget* mIcon = nullptr;
    CLineEdit* mEdit;
    CSvgButton* mUp;
    CSvgButton* mDown;
    QString mUnit;
    double mStartValue = 0;
    double mValue = 0;
    bool mMousePressed = false;
    bool mDragging = false;
    QPoint mLastMousePos;
    bool mSnap = false;
    bool mAllowMinusOne = false;
    QColor mBg{31, 31, 31};
    QColor mBgEn{31, 31, 31};
    bool mHovered = false;
    QColor mBorder{38, 38, 38};
    QColor mBorderHover{71, 71, 71};
    double mMax = 100;
    double mMin = 0;
    bool mStepping = false;
    bool mInChange = false;
    double mFocusValue = 0;
    double mStep = 0.01;
    int mDecimals = 2;
    QTimer mRepeatTimer;
    QTimer mReleaseTimer;
    bool mStepUp = false;
    bool mSteppedSincePress = false;
    QString mText;
};
