#pragma once
// An angle control: a rotation dial and a number box that follow each other; either one's change
// is reported once as sendAngleChanged.

#include "src/platform/component/UpdateInterfaceWidget.h"

class ProAngleCtn;
class PorSpinbox;

class ProRotation : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit ProRotation(QWidget* parent = nullptr);

    void updateUI(const double& scale) override;

    ProAngleCtn* dial() const { return mDial; }
    PorSpinbox* numberBox() const { return mNumberBox; }

signals:
    void sendAngleChanged(qreal value);

public slots:
    void onAngleCtnValueChanged(qreal value);
    void onSpinboxValueChanged(qreal value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ProAngleCtn* mDial;
    PorSpinbox* mNumberBox;
};
