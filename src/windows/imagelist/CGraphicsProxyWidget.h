#pragma once
// Proxy widget of the list scene that reports losing focus instead of handling it.

#include <QGraphicsProxyWidget>

class CGraphicsProxyWidget : public QGraphicsProxyWidget {
    Q_OBJECT

public:
    explicit CGraphicsProxyWidget(QGraphicsItem* parent = nullptr) : QGraphicsProxyWidget(parent, {}) {}

signals:
    void sendGraphiceFocusOut();

protected:
    void focusOutEvent(QFocusEvent* /*event*/) override { emit sendGraphiceFocusOut(); }
};
