#pragma once
// One attribute of a theme style: a scalar value (invalid for arrays) or the array's elements.

#include <QList>
#include <QString>
#include <QVariant>

#include "src/ui/kit/StyleSubValue.h"

struct StyleAttr {
    QString name;
    QVariant value;
    QList<StyleSubValue> subValues;
};
