#pragma once
// One element of an array-valued theme attribute: its key and its value (used by position).

#include <QString>
#include <QVariant>

struct StyleSubValue {
    QString key;
    QVariant value;
};
