// Where the main window opens: its designed size, made smaller where the screen's free area is
// (a 1400 by 900 screen at 144 DPI leaves 933 by 600 device-independent pixels), and centred.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

struct WindowPlacement {
    QRect geometry; // the client area
    QSize minimumSize;
};

// Room kept for a window manager's frame and title bar, which are not known before the window
// is shown.
inline constexpr QMargins kFrameAllowance{8, 40, 8, 8};

WindowPlacement placeOnScreen(QSize designedSize, QSize minimumSize, QRect availableGeometry);
