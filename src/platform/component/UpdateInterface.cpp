/*
 * Sizes a widget from its design size and scale, and spreads a new scale down the widget tree:
 * updateUI resizes its own widget, then calls updateUI on the direct children, which go on with
 * theirs.
 */
#include "src/platform/component/UpdateInterface.h"

#include <QWidget>

#include "src/platform/component/ComponentFunctions.h"

void UpdateInterface::updateUI(const double& scale) {
    // A scale of zero or less is dropped; the resize and the children then use the stored one.
    if (scale > 0) mScale = scale;
    applyDesignSize();
    updateChildren(interfaceWidget(), mScale);
}

void UpdateInterface::initSize(int width, int height) {
    mDesign = QSize(width, height);
    applyDesignSize();
}

void UpdateInterface::initWidth(int width) {
    mDesign.setWidth(width);
    applyDesignSize();
}

void UpdateInterface::initHeight(int height) {
    mDesign.setHeight(height);
    applyDesignSize();
}

void UpdateInterface::applyDesignSize() {
    QWidget* widget = interfaceWidget();
    if (!widget) return;
    const int w = mDesign.width() > 0 ? scaledLength(mDesign.width(), mScale) : widget->width();
    const int h = mDesign.height() > 0 ? scaledLength(mDesign.height(), mScale) : widget->height();
    widget->resize(w, h);
}

void UpdateInterface::updateChildren(QWidget* parent, double scale) {
    if (!parent) return;
    const auto children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        // Children without the mix-in are skipped, and their own children with them.
        if (auto* scaled = dynamic_cast<UpdateInterface*>(child)) scaled->updateUI(scale);
    }
}
