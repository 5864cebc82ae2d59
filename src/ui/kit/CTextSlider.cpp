/*
 * Keeps a slider and a spin box on one value and merges their signals into one set. A user change
 * in one control is copied to the other, the reset button is shown or hidden against mDefault, and
 * then textSliderChange is sent. Values set through setValue are written with both controls'
 * signals blocked, so they are not reported as user changes. layoutChildren places the children
 * again whenever the row's size or scale changes.
 */
#include "src/ui/kit/CTextSlider.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QSignalBlocker>

#include "src/platform/component/CSlider.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/CTextSvgButton.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/KitFunctions.h"
#include "src/ui/kit/KitServices.h"
#include "src/ui/kit/PorSpinbox.h"
#include "src/ui/kit/UIStyle.h"

// The label exists only for a non-empty text and the reset button only with withReset. Both
// pointers can stay null, so code that uses them must check first.
CTextSlider::CTextSlider(const QString& text, int labelWidth, bool withReset, QWidget* parent)
    : UpdateInterfaceWidget(parent), mText(text), mLabelWidth(labelWidth), mWithReset(withReset) {
    if (!text.isEmpty()) {
        UIStyle::getInstance()->createTextLabel(this, &mLabel, text, QString());
        mLabel->setTextColor(QColor(178, 178, 178), QColor(77, 77, 77));
    }
    mSlider = new CSlider(this, Qt::Horizontal);
    mSpin = new PorSpinbox(this, QString(), QString());
    if (withReset) {
        mReset = new CTextSvgButton(this, QStringLiteral("color/reset_all"), QString(), true);
        mReset->setBtnLangKey(KitServices::current().getLang());
        mReset->setBtnBgTrans(true, true);
        mReset->initSize(16, 16);
        mReset->hide();
        connect(mReset, &CBaseButton::clicked, this, &CTextSlider::resetToDefault);
    }
    connect(mSlider, &CBaseSlider::valueStartChange, this, [this](double) { emit textSliderStartChanged(); });
    connect(mSlider, &CBaseSlider::valueEndChanged, this, [this](double, bool changed) { emit textSliderEndChanged(changed); });
    connect(mSlider, &CBaseSlider::valueChanged, this, &CTextSlider::sliderValueChange);
    connect(mSpin, &PorSpinbox::spinValueStartChanged, this, &CTextSlider::textSliderStartChanged);
    connect(mSpin, &PorSpinbox::spinValueEndChanged, this, &CTextSlider::spinBoxChangeEndSlt);
    connect(mSpin, &PorSpinbox::spinValueChanged, this, &CTextSlider::spinBoxValueChange);
    connect(mSpin, &PorSpinbox::spinboxNarrowClick, this, &CTextSlider::testSliderNarrowClick);
    layoutChildren();
}

// Half a unit of the last decimal for 2 or 3 decimals: with 2, a default of 1 matches 1.004 but
// not 1.006. Other settings compare exactly.
double CTextSlider::tolerance() const {
    if (mDecimals == 2) return 0.005;
    if (mDecimals == 3) return 0.0005;
    return 0;
}

bool CTextSlider::differsFromDefault(double value) const {
    return std::abs(value - mDefault) > tolerance();
}

void CTextSlider::followDefault(double value) {
    if (!mReset) return;
    const bool show = differsFromDefault(value);
    if (show != mReset->isVisible()) mReset->setVisible(show);
}

void CTextSlider::initSize(int w, int h, bool apply) {
    // The design size is kept unscaled, because updateUI multiplies it by the scale each time.
    // With apply false the row is not resized here.
    mDesign = QSize(w, h);
    if (apply) resize(w, h);
    if (mLabel) {
        if (mLabelWidth != 0) {
            mLabel->initSize(mLabelWidth, h);
        } else {
            mLabel->initHeight(h, 4);
            fitTextLabel(mLabel, 4);
        }
    }
    layoutChildren();
}

// With asDefault the value becomes the one a reset returns to and the button hides. Otherwise the
// default is forgotten and the button shows, and a click on it only emits textSliderResetSig.
void CTextSlider::setValue(const double& value, bool asDefault) {
    {
        const QSignalBlocker blockSlider(mSlider);
        mSlider->setValue(value);
    }
    {
        const QSignalBlocker blockSpin(mSpin);
        mSpin->setValue(value, false);
    }
    if (!mReset) return;
    if (asDefault) {
        mDefault = value;
        mReset->hide();
    } else {
        mDefault = kNoDefault;
        mReset->show();
    }
}

// Unlike setValue this keeps mDefault, and it writes only to a control whose value differs.
void CTextSlider::syncValue(const double& value) {
    if (mSlider->getValue() != value) mSlider->setValue(value);
    if (mSpin->getValue() != value) {
        const QSignalBlocker blockSpin(mSpin);
        mSpin->setValue(value, false);
    }
    if (mReset) mReset->setVisible(differsFromDefault(value));
}

void CTextSlider::setRange(const double& minimum, const double& maximum) {
    mMin = minimum;
    mMax = maximum;
    mSlider->setRange(minimum, maximum);
    const QSignalBlocker blockSpin(mSpin);
    mSpin->setRange(minimum, maximum, 2);
}

void CTextSlider::setPageStep(const double& step) {
    mSlider->setPageStep(step);
    const QSignalBlocker blockSpin(mSpin);
    // This puts the spin box back to whole numbers, so call setDecimals after setPageStep when
    // fractions are wanted. mDecimals, and with it the tolerance, is not touched.
    mSpin->setDecimals(0);
    mSpin->setPageStep(step);
}

void CTextSlider::setDecimals(int decimals) {
    mDecimals = decimals;
    mSpin->setDecimals(decimals);
}

void CTextSlider::setTextPixSize(int px) {
    if (mLabel) mLabel->setTextPixSize(px, false);
}

void CTextSlider::setSpinBgColor(const QColor& color) {
    mSpin->setBgColor(color);
}

void CTextSlider::setSpinBgEnColor(const QColor& color) {
    mSpin->setBgEnColor(color);
}

void CTextSlider::setSpinTextColor(const QColor& color) {
    mSpin->setTextColor(color);
}

void CTextSlider::setSpinBorderColors(const QColor& normal, const QColor& hovered) {
    mSpin->setBorderColors(normal, hovered);
}

void CTextSlider::setSpinUnitText(const QString& unit) {
    mSpin->setUnitText(unit);
}

// Places label, slider, spin box and reset button from left to right, with the slider taking the
// width left over. At scale 1, width 300 and a label of 60, the slider starts at 64 and is 300 -
// 60 - 72 = 168 wide, and the spin box fills 236 to 300. A 16 wide reset button takes 20 more from
// the slider.
void CTextSlider::layoutChildren() {
    const double s = mScale;
    const int w = width();
    const int h = height();
    QFont font = mSpin->font();
    font.setPixelSize(std::max(1, (h / 5) * 3));
    font.setFamily(KitServices::current().getFontFamily());
    mSpin->setFont(font);
    int lw = 0;
    int x = 0;
    double reserved = 68;
    if (mLabel) {
        mLabel->move(0, 0);
        lw = mLabel->width();
        x = static_cast<int>(lw + 4 * s);
        reserved = 72;
    }
    int sw = static_cast<int>(w - lw - reserved * s);
    if (mReset) sw = static_cast<int>(sw - (4 * s + mReset->width()));
    // Width differences of up to one scaled pixel are ignored. The spin box is placed from the
    // slider's real geometry, so the gap between them stays right even then.
    if (std::abs(mSlider->width() - sw) > s || mSlider->x() != x || mSlider->height() != h) {
        mSlider->setGeometry(x, 0, std::max(0, sw), h);
    }
    mSpin->setGeometry(static_cast<int>(mSlider->x() + mSlider->width() + 4 * s), static_cast<int>((h - 24 * s) * 0.5),
                       scaledLength(64, s), scaledLength(24, s));
    if (mReset) mReset->move(static_cast<int>(mSpin->x() + mSpin->width() + 4 * s), (h - mReset->height()) / 2);
}

void CTextSlider::sliderValueChange(double value) {
    mSpin->setValue(value, false);
    followDefault(value);
    emit textSliderChange(value);
}

void CTextSlider::spinBoxValueChange(double value) {
    mSlider->setValue(value);
    followDefault(value);
    // Only the reported value is raised to the minimum: with mMin 0, a value of -3 is reported as
    // 0.
    emit textSliderChange(std::max(mMin, value));
}

void CTextSlider::spinBoxChangeEndSlt(bool finish) {
    // The final value goes out before the end signal, so a listener that stores it at the end
    // already has it.
    if (finish) emit textSliderChange(std::max(mMin, mSpin->getValue()));
    emit textSliderEndChanged(finish);
}

void CTextSlider::resetToDefault() {
    // Exact comparison works because mDefault is assigned this very constant. Without a default
    // the row cannot choose a value and leaves that to the listener.
    if (mDefault == kNoDefault) {
        emit textSliderResetSig();
    } else {
        // Read before the slider moves; the end signal needs the old value to tell whether the
        // reset changed anything.
        const double old = mSlider->getValue();
        emit textSliderStartChanged();
        mSlider->setValue(mDefault);
        mSpin->setValue(mDefault, false);
        emit textSliderChange(mDefault);
        emit textSliderEndChanged(std::abs(mDefault - old) > tolerance());
    }
    if (mReset) mReset->hide();
}

void CTextSlider::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    layoutChildren();
}

void CTextSlider::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && mLabel) mLabel->setEnabled(isEnabled());
    UpdateInterfaceWidget::changeEvent(event);
}

void CTextSlider::updateUI(const double& scale) {
    if (scale > 0) mScale = scale;
    // The children are scaled before the layout, which reads the widths of the label and the reset
    // button.
    mSlider->updateUI(mScale);
    mSpin->updateUI(mScale);
    if (mReset) mReset->updateUI(mScale);
    if (mLabel) mLabel->updateUI(mScale);
    if (mDesign.width() > 0 && mDesign.height() > 0) {
        setFixedSize(scaledLength(mDesign.width(), mScale), scaledLength(mDesign.height(), mScale));
    }
    // Needed even after setFixedSize: an unchanged size brings no resize event, and without a
    // design size the row is not resized at all.
    layoutChildren();
}
