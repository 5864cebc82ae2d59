#pragma once
// An open continuous edit of a timeline block: its name and a copy of the block from before the
// edit began. The undo command is made only when the edit ends: a command holds its block, so a
// pending one kept by the block (or by its duration) would keep a dropped block alive for ever.

#include <memory>
#include <string>

class BlockAttribute;

struct PendingBlockEdit {
    std::string name;
    std::shared_ptr<BlockAttribute> snapshot;
};
