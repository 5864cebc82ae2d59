/*
 * Places an icon and a label side by side, both centred vertically, and draws the selection bar. A
 * change of text, icon, size or scale ends in layoutChildren, since each can move the label; a
 * change of selection only asks for a repaint. Hovering works through the style sheet, whose
 * background reaches the screen in paintEvent.
 */
#include "src/app/settingwindow/SetLeftNode.h"

#include <QPainter>
#include <QStyleOption>

#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CSvgWidget.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/app/settingwindow/SetBaseControl.h"

SetLeftNode::SetLeftNode(QWidget* parent) : UpdateInterfaceWidget(parent) {
    mIcon = new CSvgWidget(this, QString(), true);
    mLabel = new CTextLabel(this, QString(), QString(), CLanguage::getInstance()->getSavedLanguage());
    mLabel->setTextPixSize(13, false);
    mLabel->initHeight(24, 8);
}

void SetLeftNode::setNodeText(const QString& text) {
    mLabel->setText(text);
    SetBaseControl::fitTextLabel(mLabel, 24, 8);
    layoutChildren();
}

void SetLeftNode::setNodeIcon(const QString& svgPath) {
    mIcon->setSvgPath(svgPath, true);
    layoutChildren();
}

void SetLeftNode::setSelected(bool selected) {
    mSelected = selected;
    update();
}

void SetLeftNode::enterEvent(QEnterEvent* event) {
    // A selected entry keeps the background it had: one selected under the pointer stays at 35
    // after the pointer leaves, as leaveEvent makes the same test.
    if (!mSelected) setStyleSheet(QStringLiteral("background-color: rgb(35, 35, 35);"));
    UpdateInterfaceWidget::enterEvent(event);
}

void SetLeftNode::leaveEvent(QEvent* event) {
    if (!mSelected) setStyleSheet(QStringLiteral("background-color: rgb(41, 41, 41);"));
    UpdateInterfaceWidget::leaveEvent(event);
}

void SetLeftNode::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // A QWidget subclass with its own paintEvent must draw this primitive itself, or the style
    // sheet background set on hover would not show.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    if (mSelected) {
        painter.setPen(QColor(192, 55, 55));
        painter.drawLine(0, 0, 0, height());
    }
    // Ended before the base handler runs, because a widget can have only one active painter at a
    // time.
    painter.end();
    UpdateInterfaceWidget::paintEvent(event);
}

void SetLeftNode::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    layoutChildren();
}

void SetLeftNode::layoutChildren() {
    const double s = getScale();
    const int x = scaledLength(mLeftMargin, s);
    mIcon->move(x, (height() - mIcon->height()) / 2);
    mLabel->move(x + mIcon->width() + scaledLength(8, s), (height() - mLabel->height()) / 2);
}

void SetLeftNode::updateUI(const double& scale) {
    mScale = scale;
    // Both children are rescaled before the layout, which computes positions from their new widths
    // and heights.
    mIcon->updateUI(scale);
    mLabel->updateUI(scale);
    layoutChildren();
}
