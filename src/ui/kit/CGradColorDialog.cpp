/*
 * Edits the colour stops of a gradient; the gradient slider holds the stops and mColour the colour
 * being worked on. A change in the slider, the picker or the swatches goes through takeColour and
 * is then passed on to the picker, the slider or both, while opacity goes straight to the selected
 * stop. The mode decides the extras: 2 and 3 add an angle, and 1 keeps mColour opaque and hides
 * the opacity row. The result is read with getGradientStops.
 */
#include "src/ui/kit/CGradColorDialog.h"

#include <QSignalBlocker>

#include "src/platform/component/CBaseSlider.h"
#include "src/platform/component/CRoundWidget.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/CColorPicker.h"
#include "src/ui/kit/ColorAngle.h"
#include "src/ui/kit/DefColorWidget.h"
#include "src/ui/kit/GradientSlider.h"
#include "src/ui/kit/KitFunctions.h"
#include "src/ui/kit/KitServices.h"
#include "src/ui/kit/PorSpinbox.h"
#include "src/ui/kit/UIStyle.h"

CGradColorDialog::CGradColorDialog(std::map<float, QColor> stops, int angle, int mode, QWidget* parent)
    : CNuvrelDialog(parent, true, QColor(62, 62, 62)), mMode(mode) {
    setResizeDisabled(true);
    UIStyle* style = UIStyle::getInstance();
    QWidget* content = getContentWidget();
    // The map is ordered by key, so this is the stop with the smallest key; with no stops mColour
    // keeps its default.
    if (!stops.empty()) mColour = stops.begin()->second;

    mAngleDial = new ColorAngle(content);
    mAngleDial->initSize(32, 32);
    mAngleDial->setAngle(angle);
    mAngleBox = new PorSpinbox(content, QString(), QStringLiteral(":/res/svg/prowidget/cenrotate.svg"));
    mAngleBox->initSize(80, 20);
    mAngleBox->updateUI(1.0);
    mAngleBox->setRange(0, 359, 0);
    mAngleBox->setPageStep(1);
    mAngleBox->setValue(angle, false);
    style->createTextLabel(content, &mOpacityLabel, tr("Opacity"), QString());
    mOpacityLabel->initHeight(24, 8);
    fitTextLabel(mOpacityLabel, 8);
    mOpacityFrame = new CRoundWidget(content, QColor(31, 31, 31), 4);
    // The image list's slider adds only its own groove drawing to the base slider.
    mOpacitySlider = new CBaseSlider(mOpacityFrame, Qt::Horizontal);
    mOpacitySlider->initSize(100, 24);
    mOpacitySlider->setRange(0, 100);
    mOpacitySlider->setPageStep(1);
    mOpacityValue = new CTextLabel(mOpacityFrame, QStringLiteral("0"), QString(), QStringLiteral("en"));
    mOpacityValue->initSize(28, 24);
    // Connected after the starting values are set, so those do not run the slots; onOpacityChanged
    // uses mGradientSlider, which is created only further down.
    connect(mOpacitySlider, &CBaseSlider::valueChanged, this, &CGradColorDialog::onOpacityChanged);
    connect(mAngleDial, &ColorAngle::angleValueChanged, this, &CGradColorDialog::onAngleChangedSlt);
    connect(mAngleBox, &PorSpinbox::spinValueChanged, this, &CGradColorDialog::onAngleSpinboxChanged);
    style->createSplitLine(content, &mVerticalLine, 0, true, QString());
    mVerticalLine->setSplitColor(QColor(41, 41, 41));
    style->createSplitLine(content, &mHorizontalLine, 0, true, QString());
    mHorizontalLine->setSplitColor(QColor(41, 41, 41));

    mGradientSlider = new GradientSlider(stops, mode == 2 || mode == 3, content, mode == 2);
    if (mode == 1) mGradientSlider->setCheckerboardVisible(false);
    mPicker = new CColorPicker(content, mColour);
    mSwatches = new DefColorWidget(content);
    syncOpacity();
    style->createTextButton(content, &mDoneButton, tr("Done"), QString(), QString());
    mDoneButton->initSize(88, 32);
    mDoneButton->setBtnFontSize(15, false);
    KitServices::current().setDefaultButtonColors(mDoneButton);
    connect(mGradientSlider, &GradientSlider::sendSelectSliderColor, this, &CGradColorDialog::onGradientSliderColorChanged);
    connect(mPicker, &CColorPicker::sendPickerColorChanged, this, &CGradColorDialog::onColorPickerChanged);
    connect(mSwatches, &DefColorWidget::sendColorWidgetSelect, this, &CGradColorDialog::onDefColorWidgetChanged);
    connect(mDoneButton, &CBaseButton::clicked, this, &CGradColorDialog::onDoneBtnClick);
}

// The angle is written only in modes 2 and 3 and only through a non-null pointer; otherwise the
// caller's variable keeps its value.
std::map<float, QColor> CGradColorDialog::getGradientStops(int* angle) const {
    if ((mMode == 2 || mMode == 3) && angle) *angle = static_cast<int>(mAngleBox->getValue());
    return mGradientSlider->getStops();
}

void CGradColorDialog::syncOpacity() {
    // Rounds to the nearest percent: alpha 128 of 255 is about 50.2 and shows as 50.
    const int a = static_cast<int>(mColour.alphaF() * 100 + 0.5);
    {
        // Without the blocker a value change could run onOpacityChanged and write the rounded
        // percentage back into the selected stop. As that slot also sets the label, the text is
        // set separately below.
        const QSignalBlocker block(mOpacitySlider);
        mOpacitySlider->setValue(a);
    }
    mOpacityValue->setText(QString::number(a));
}

void CGradColorDialog::takeColour(const QColor& colour) {
    mColour = colour;
    // Mode 1 has no opacity, so transparency arriving with a colour is dropped from mColour and
    // the hidden row is not updated.
    if (mMode == 1) {
        mColour.setAlpha(255);
    } else {
        syncOpacity();
    }
}

// The slider is the source here, so only the picker needs the colour.
void CGradColorDialog::onGradientSliderColorChanged(QColor colour) {
    takeColour(colour);
    mPicker->setColor(colour);
}

void CGradColorDialog::onColorPickerChanged(QColor colour) {
    takeColour(colour);
    mGradientSlider->setSelectedColor(colour, true);
    // Read back from the slider, so mColour follows what it reports for the selected stop after
    // the change.
    mColour = mGradientSlider->selectedColor();
}

// Here neither the picker nor the slider is the source, so both are set.
void CGradColorDialog::onDefColorWidgetChanged(QColor colour) {
    takeColour(colour);
    mPicker->setColor(colour);
    mGradientSlider->setSelectedColor(colour, false);
    mColour = mGradientSlider->selectedColor();
}

// Takes a percentage from 0 to 100; the label rounds to the nearest whole number, 49.6 to 50.
void CGradColorDialog::onOpacityChanged(double opacity) {
    mGradientSlider->setSelectedOpacity(opacity);
    mOpacityValue->setText(QString::number(static_cast<int>(opacity + 0.5)));
}

// The box is what getGradientStops reads, so a turn of the dial has to reach it.
void CGradColorDialog::onAngleChangedSlt(int angle) {
    mAngleBox->setValue(angle, true);
}

// The opposite direction; a fraction is cut off because the dial is given whole degrees.
void CGradColorDialog::onAngleSpinboxChanged(double value) {
    mAngleDial->setAngle(static_cast<int>(value));
}

void CGradColorDialog::onDoneBtnClick() {
    // Recorded before closing, so the recent colours include the one last worked on.
    KitServices::current().addRecentColor(mColour);
    done(0);
}

void CGradColorDialog::dialogKeyEnter() {
    // Return does not confirm: only "Done" does.
}

// Runs from top to bottom, with controls placed from the geometry of those before them, so the
// order matters. At scale 1 the swatches end at x 384, the vertical line stands at 396 and the
// picker starts at 416.
void CGradColorDialog::subDialogSizeChange() {
    const double s = getScaleFactor();
    QWidget* content = getContentWidget();
    const int w = content->width();
    const int h = content->height();
    mSwatches->setGeometry(scaledLength(24, s), scaledLength(32, s), scaledLength(360, s), scaledLength(348, s));
    mVerticalLine->setGeometry(static_cast<int>(12 * s + mSwatches->x() + mSwatches->width()), scaledLength(32, s),
                               scaledLength(1, s), scaledLength(348, s));
    const int px = static_cast<int>(20 * s + mVerticalLine->x());
    mPicker->setGeometry(px, scaledLength(32, s), w - px - scaledLength(24, s), scaledLength(348, s));
    const int r = static_cast<int>(scaledLength(24, s) - 6 * s);
    mGradientSlider->setGeometry(r, static_cast<int>(20 * s + mPicker->y() + mPicker->height()),
                                 static_cast<int>(width() - 2 * r - 4 * s - 16), scaledLength(44, s));
    const bool angleRow = mMode == 2 || mMode == 3;
    mAngleDial->setVisible(angleRow);
    mAngleBox->setVisible(angleRow);
    const bool opacityRow = mMode != 1;
    mOpacityLabel->setVisible(opacityRow);
    mOpacityFrame->setVisible(opacityRow);
    // a is the top of the row with angle and opacity, b the y of the horizontal line. At scale 1
    // the slider ends at 444 (32 + 348 + 20 + 44); with an angle row a is 456 and b is 456 + 32 +
    // 20 = 508.
    int a = 0;
    int b = 0;
    int x = 0;
    if (angleRow) {
        a = static_cast<int>(12 * s + mGradientSlider->y() + mGradientSlider->height());
        mAngleDial->move(scaledLength(24, s), a);
        mAngleBox->move(static_cast<int>(12 * s + mAngleDial->x() + mAngleDial->width()),
                        a + (mAngleDial->height() - mAngleBox->height()) / 2);
        x = static_cast<int>(20 * s + mAngleBox->x() + mAngleBox->width());
        b = static_cast<int>(20 * s + mAngleDial->y() + mAngleDial->height());
    } else {
        // Equal values mark the case without an angle row, which the opacity branch tests.
        a = b = mGradientSlider->y() + mGradientSlider->height();
        x = scaledLength(24, s);
    }
    if (opacityRow) {
        mOpacityLabel->move(x, a + (scaledLength(32, s) - mOpacityLabel->height()) / 2);
        mOpacityFrame->setGeometry(static_cast<int>(4 * s + x + mOpacityLabel->width()),
                                   static_cast<int>((scaledLength(32, s) - 24 * s) * 0.5 + a), scaledLength(200, s),
                                   scaledLength(24, s));
        // At scale 1 this is 200 - 12 - 28 = 160, so the slider spans 4 to 164 and the value 168
        // to 196, leaving 4 on the right.
        mOpacitySlider->setFixedWidth(static_cast<int>(mOpacityFrame->width() - 12 * s - mOpacityValue->width()));
        mOpacitySlider->move(scaledLength(4, s), static_cast<int>((mOpacityFrame->height() - mOpacitySlider->height()) / 2 - 2 * s));
        mOpacityValue->move(static_cast<int>(4 * s + mOpacitySlider->x() + mOpacitySlider->width()),
                            (mOpacityFrame->height() - mOpacityValue->height()) / 2);
        // Without an angle row the opacity label sets the line: at scale 1 it starts at 448 and is
        // 24 high, so b is 492. With neither row the line sits at the gradient slider's bottom
        // edge.
        if (a == b) b = static_cast<int>(20 * s + mOpacityLabel->y() + mOpacityLabel->height());
    }
    mHorizontalLine->setGeometry(1, b, w - 2, scaledLength(1, s));
    mDoneButton->move(static_cast<int>(w - mDoneButton->width() - 36 * s), static_cast<int>(h - mDoneButton->height() - 16 * s));
}

// subDialogSizeChange reads the sizes set here, so the layout fits only if it runs afterwards. The
// split lines are not scaled here because the layout gives them their full geometry.
void CGradColorDialog::subDialogDpiChange() {
    const double s = getScaleFactor();
    mAngleDial->updateUI(s);
    mAngleBox->updateUI(s);
    mOpacityLabel->updateUI(s);
    mOpacityFrame->updateUI(s);
    mOpacitySlider->updateUI(s);
    mOpacityValue->updateUI(s);
    mGradientSlider->updateUI(s);
    mPicker->updateUI(s);
    mSwatches->updateUI(s);
    mDoneButton->updateUI(s);
}
