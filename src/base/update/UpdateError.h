#pragma once
// A failed update check: the text to show. Always ready to be announced.

#include <QString>

#include "src/base/update/UpdateInfo.h"

class UpdateError : public UpdateInfo {
public:
    UpdateError() { valid = true; }

    QString text;
};
