#pragma once
// One entry of the AI model combo box: a style key (model entries, kind 1) or an upscale code
// (scale entries, kind 0), the badge text (empty: a separator), the light badge colour and
// whether the entry can be chosen. Equal when kind, text and value are.

#include <QMetaType>
#include <QString>
#include <QVariant>

struct SuperAIData {
    QVariant value;
    int kind = 0;
    bool light = false;
    QString text;
    bool enabled = true;

    bool operator==(const SuperAIData& other) const {
        return kind == other.kind && text == other.text && value == other.value;
    }
    bool operator!=(const SuperAIData& other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(SuperAIData)
