#pragma once
// An edge of a timeline block. For a cut it names the part that remains (Left: before the cut),
// for a trim the edge that moves; under reverse play both act on the other edge of the source.

enum class BlockSide { Left = 0, Right = 1 };
