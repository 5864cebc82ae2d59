/*
 * Keeps a rotation dial and a number box on the same angle: a change in either child is written to
 * the other and then passed on through one signal. Scaling resizes both children first, and the
 * resize handler places them from their new sizes.
 */
#include "src/windows/mainwindow/ProRotation.h"

#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/PorSpinbox.h"
#include "src/ui/kit/ProAngleCtn.h"

ProRotation::ProRotation(QWidget* parent) : UpdateInterfaceWidget(parent) {
    mDial = new ProAngleCtn(this);
    mDial->initSize(36, 36);
    mNumberBox = new PorSpinbox(this, QString(), QString());
    mNumberBox->initSize(80, 24);
    mNumberBox->setRange(-100000, 100000, 0);
    mNumberBox->setPageStep(1);
    connect(mDial, &ProAngleCtn::angleValueChanged, this, &ProRotation::onAngleCtnValueChanged);
    connect(mNumberBox, &PorSpinbox::spinValueChanged, this, &ProRotation::onSpinboxValueChanged);
}

void ProRotation::onAngleCtnValueChanged(qreal value) {
    mNumberBox->setValue(value, true);
    emit sendAngleChanged(value);
}

void ProRotation::onSpinboxValueChanged(qreal value) {
    // setAngle reports nothing, so the dial does not echo the typed value back.
    mDial->setAngle(value);
    emit sendAngleChanged(value);
}

void ProRotation::updateUI(const double& scale) {
    mScale = scale;
    mDial->updateUI(scale);
    mNumberBox->updateUI(scale);
    applyDesignSize();
}

void ProRotation::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    const double s = mScale;
    // The box is placed from the dial's position and width, so the dial must move first. At scale
    // 1 a 36-pixel dial at x 2 puts the box at 2 + 36 + 20 = 58.
    mDial->move(scaledLength(2, s), (height() - mDial->height()) / 2);
    mNumberBox->move(mDial->x() + mDial->width() + scaledLength(20, s),
                     (height() - mNumberBox->height()) / 2);
}
