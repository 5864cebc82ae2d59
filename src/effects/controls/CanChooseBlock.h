#pragma once

#include <memory>

#include "src/foundation/utils/PairF.h"

class Effect;

// Second base of the controls that can pick the block under the pointer.
class CanChooseBlock {
public:
    virtual ~CanChooseBlock() = default;
    // True when the point hits the target's block as the effect places it.
    virtual bool ContainsBlockPoint(const std::shared_ptr<void>& target,
                                    const std::shared_ptr<Effect>& effect, const PairF& point) = 0;
};
