#pragma once
// What a window manager would do to our windows under Xvfb, where none runs.

class QWidget;

// Sends the window the X11 close request (WM_PROTOCOLS / WM_DELETE_WINDOW), as a window
// manager's close button does. False when the program does not run on X11.
bool sendWindowSystemClose(QWidget* window);
