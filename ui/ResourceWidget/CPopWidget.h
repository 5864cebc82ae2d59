#pragma once
// Frameless popup with a solid body and a triangular pointer on its top or bottom edge; the
// frame of pop-up controls. Sized from a design size times the display scale.

#include <QColor>

#include "platform/component/UpdateInterfaceWidget.h"

class CPopWidget : public UpdateInterfaceWidget {
    Q_OBJECT

public:
    explicit CPopWidget(const QColor& background, QWidget* parent = nullptr);

    void initSize(int w, int h);
    // Puts the pointer on the bottom edge (else the top); repaints only on a change.
    void setArrowBottom(bool bottom);
    bool isArrowBottom() const { return mArrowBottom; }

    void updateUI(const double& scale) override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int mDesignW = 0;
    int mDesignH = 0;
    QColor mBackground;
    bool mArrowBottom = false;
};
