#pragma once
// The small overview of the current image above the property panels: the thumbnail, the parts the
// preview does not show shaded, and the visible area framed. Dragging the frame pans the preview,
// the wheel zooms it by steps of 0.05; the view is read and changed through the player facade.

#include <QPixmap>
#include <QPoint>
#include <QRectF>

#include "src/app/services/AppServices.h"
#include "src/platform/component/UpdateInterfaceWidget.h"
#include "src/foundation/utils/ValueKey.h"

class NuvrelPlayerWidget;

class ImageNavigator : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit ImageNavigator(const AppServices& services, QWidget* parent = nullptr);

    void setNavPixmap(const QPixmap& pixmap);
    void updateUI(const double& scale) override;
    // Reads the view from the player; false when it could not (no player, empty image, no room).
    bool updateViewRect();

    QRectF getViewRect() const { return viewRect; }
    bool isDragging() const { return dragging; }
    double getKx() const { return kx; }
    double getKy() const { return ky; }
    double getViewScale() const { return viewScale.value; }

public slots:
    void onPlayerViewRefrushSlt();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AppServices mServices;
    NuvrelPlayerWidget* playerPanel() const;
    void afterViewChange();

    QPixmap thumbnail;
    ValueKey Sw{0, 1e-9}, Sh{0, 1e-9};
    ValueKey Ox{0, 1e-9}, Oy{0, 1e-9};
    ValueKey Vw{0, 1e-9}, Vh{0, 1e-9};
    ValueKey viewScale{1, 1e-9};
    bool dragging = false;
    QPoint pressPos;
    ValueKey pressOx{0, 1e-9}, pressOy{0, 1e-9};
    QRectF viewRect;
    double kx = 0;
    double ky = 0;
    double scale = 1.0;
};
