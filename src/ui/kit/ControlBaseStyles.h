#pragma once
// The styles a theme file gives one control base ("CBaseButton", "MainWindow", ...), in file order.

#include <QList>
#include <QString>

#include "src/ui/kit/ControlAttr.h"

struct ControlBaseStyles {
    QString controlBase;
    QList<ControlAttr> styles;
};
