#pragma once
// One part of the exported file's name: its kind, the kind's display name (never stored), the
// user's text for the custom-text kind and whether the part is used.

#include <cstdint>

#include <QString>

struct OutPixItem {
    int32_t type = 0;
    QString text;
    QString customText;
    bool used = false;
};
