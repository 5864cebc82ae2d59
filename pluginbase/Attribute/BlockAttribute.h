#pragma once
// One timeline block as the effects see it. Blocks live in shared pointers and hand out shared
// pointers to themselves.

#include <memory>

#include "pluginbase/Attribute/BlockAttribute/IBlockAttribute.h"

class BlockAttribute : public IBlockAttribute, public std::enable_shared_from_this<BlockAttribute> {
public:
    ~BlockAttribute() override = default;
};
