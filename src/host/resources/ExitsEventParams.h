#pragma once
// The event a cell sends when its file appeared or vanished; `exists` is the new value.

#include "src/host/resources/CellEventParams.h"

class ExitsEventParams : public CellEventParams {
public:
    ExitsEventParams(std::shared_ptr<Cell> sender, bool value)
        : CellEventParams(std::move(sender)), exists(value) {}

    bool exists = true;
};
