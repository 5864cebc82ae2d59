#pragma once
// What one draw of a text layer receives: the frame time, the title's canvas renderer and the
// canvas of the frame (or of a thumbnail).

#include "src/foundation/utils/TimeKey.h"

class QPainter;
class TextCanvasRenderer;

struct TextDrawContext {
    TimeKey time;
    TextCanvasRenderer* renderer = nullptr;
    QPainter* canvas = nullptr;
};
