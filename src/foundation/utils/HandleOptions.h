#pragma once
// Which handle kinds a rectangle offers and the size of each kind's hit box in handle pixels.

struct HandleOptions {
    bool corners = true;
    bool edges = true;
    bool anchor = true;
    bool middle = true;
    bool anchorRotate = true;
    bool rotate = true;
    int cornerSize = 22;
    int edgeSize = 20;
    int anchorSize = 23;
    int middleSize = 17;
    int anchorRotateSize = 20;
    int rotateSize = 23;
};
