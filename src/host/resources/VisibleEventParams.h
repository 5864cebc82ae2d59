#pragma once
// The event a cell sends when it was shown or hidden; `visible` is the new value.

#include "src/host/resources/CellEventParams.h"

class VisibleEventParams : public CellEventParams {
public:
    VisibleEventParams(std::shared_ptr<Cell> sender, bool value)
        : CellEventParams(std::move(sender)), visible(value) {}

    bool visible = true;
};
