#pragma once
// A plain QWidget with the scaling mix-in; the base of the library's composite widgets.

#include <QWidget>

#include "src/platform/component/UpdateInterface.h"

class UpdateInterfaceWidget : public QWidget, public UpdateInterface {
    Q_OBJECT
public:
    explicit UpdateInterfaceWidget(QWidget* parent = nullptr);

protected:
    QWidget* interfaceWidget() override { return this; }
};
