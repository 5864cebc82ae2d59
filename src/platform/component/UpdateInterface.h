#pragma once
// Mix-in of every scaled widget: a design size (0 = unset in that direction) and the display
// scale. updateUI stores the scale, resizes the widget to design size times scale (truncated)
// and passes the scale on to the child widgets that carry the mix-in too.

#include <QSize>

class QWidget;

class UpdateInterface {
public:
    virtual ~UpdateInterface() = default;

    virtual void updateUI(const double& scale);

    double getScale() const { return mScale; }
    QSize getDesignSize() const { return mDesign; }
    // Stores the design size and resizes the widget to it at the current scale.
    void initSize(int width, int height);
    void initWidth(int width);
    void initHeight(int height);

    // Passes the scale to every direct child widget that is an UpdateInterface.
    static void updateChildren(QWidget* parent, double scale);

protected:
    // The widget this mix-in sizes.
    virtual QWidget* interfaceWidget() = 0;
    // Resizes the widget to the design size at the current scale; unset directions keep theirs.
    virtual void applyDesignSize();

    double mScale = 1.0;
    QSize mDesign{0, 0};
};
