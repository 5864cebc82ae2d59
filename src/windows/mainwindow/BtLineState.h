#pragma once
// The gestures on the bottom bar's drag line, as the main window receives them: the button went
// down on the line, the mouse moved while down, the button went up (or a modal dialog blocked the
// window).

#include <QMetaType>

enum BtLineState : int {
    BtLinePressed = 0,
    BtLineMoved = 1,
    BtLineReleased = 2,
};

Q_DECLARE_METATYPE(BtLineState)
