#pragma once
// The segments a move of a fixed speed-curve point along the curve acts on: the one before the
// point, the one after it, or both. Under reverse play Left and Right trade places.

enum class FixSide { Left = 0, Right = 1, Both = 2 };
