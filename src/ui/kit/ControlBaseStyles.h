#pragma once
// The styles a theme file gives one control base ("CBaseButton", "MainWindow", ...), in file order.

#include <QList>
#include <QString>

#include "ui/ControlAttr.h"

struct ControlBaseStyles {
    QString controlBase;
    QList<ControlAttr> styles;
};
