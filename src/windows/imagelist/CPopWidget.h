#pragma once
// Frameless popup with a solid body and a triangular pointer on its top or bottom edge; the
// frame of pop-up controls. Sized from a design size times the display scale. Without a
// compositing manager the window is cut to the body and the pointer: its transparent pixels
// would otherwise show black.

#include <QColor>
#include <QPolygon>
#include <QRect>

#include "src/platform/component/UpdateInterfaceWidget.h"

class CPopWidget : public UpdateInterfaceWidget {
    Q_OBJECT

public:
    explicit CPopWidget(const QColor& background, QWidget* parent = nullptr);

    void initSize(int w, int h);
    // Puts the pointer on the bottom edge (else the top); repaints only on a change.
    void setArrowBottom(bool bottom);
    bool isArrowBottom() const { return mArrowBottom; }
    // The body and the pointer, in the popup's coordinates.
    QRect body() const;
    QPolygon pointer() const;

    void updateUI(const double& scale) override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Whole with a compositing manager (asked at each show), else the body and the pointer.
    void applyShape();

    int mDesignW = 0;
    int mDesignH = 0;
    QColor mBackground;
    bool mArrowBottom = false;
    bool mComposited = true;
};
