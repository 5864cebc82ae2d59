#pragma once
// The event a cell sends when its title was set: the cell itself, and a second cell that the
// cell's own events leave empty.

#include <memory>
#include <utility>

#include "src/foundation/utils/EventParams.h"

class Cell;

class CellEventParams : public EventParams {
public:
    CellEventParams() = default;
    explicit CellEventParams(std::shared_ptr<Cell> sender) : cell(std::move(sender)) {}

    std::shared_ptr<Cell> cell;
    std::shared_ptr<Cell> other;
};
