#pragma once
// One named style of a control base with its attributes in file key order. An empty record (no
// name, no attributes) stands for "not found".

#include <QList>
#include <QString>

#include "src/ui/kit/StyleAttr.h"

struct ControlAttr {
    QString styleName;
    QList<StyleAttr> attrs;

    bool isEmpty() const { return styleName.isEmpty() && attrs.isEmpty(); }
};
