#pragma once
// A label that paints a solid background and, centred on it, a picture scaled to the label's
// width (wide pictures) or height (tall or square ones) with its aspect ratio kept.

#include <QColor>
#include <QLabel>
#include <QPixmap>

#include "src/platform/component/UpdateInterface.h"

class CPixmapLabel : public QLabel, public UpdateInterface {
    Q_OBJECT
public:
    CPixmapLabel(QWidget* parent, const QColor& background);

    void setPixmap(const QPixmap& pixmap);
    void loadPixmap(const QString& path);
    void updateUI(const double& scale) override;

    QPixmap shownPixmap() const { return mShown; }
    // Where the shown picture is drawn (label coordinates).
    QPoint shownPos() const;

protected:
    QWidget* interfaceWidget() override { return this; }
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitPicture();

    QPixmap mSource;
    QPixmap mShown;
    QColor mBackground;
};
