/*
 * Runs QListWidget's own handling before adding to it, since that handling may accept an event
 * that is to stay ignored; the wheel is the exception and moves the scroll bar directly.
 */
#include "src/windows/mainwindow/TransEvenListWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

TransEvenListWidget::TransEvenListWidget(QWidget* parent) : QListWidget(parent) {
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void TransEvenListWidget::setmouse_ignore(bool ignore) {
    mIgnoreMouse = ignore;
}

void TransEvenListWidget::keyPressEvent(QKeyEvent* event) {
    QListWidget::keyPressEvent(event);
    // Exactly Ctrl must be held: Ctrl+Shift+A sends nothing.
    if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier) emit widgetselall();
}

void TransEvenListWidget::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    // Ignored, the press reaches the parent as well.
    event->setAccepted(!mIgnoreMouse);
}

void TransEvenListWidget::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    event->ignore();
}

void TransEvenListWidget::enterEvent(QEnterEvent* event) {
    QListWidget::enterEvent(event);
    event->ignore();
}

void TransEvenListWidget::wheelEvent(QWheelEvent* event) {
    // One usual step of 120 moves 15 pixels.
    QScrollBar* bar = verticalScrollBar();
    // A positive delta scrolls up, and setValue() keeps the result within the bar's range.
    bar->setValue(bar->value() - event->angleDelta().y() / 8);
    event->ignore();
}
