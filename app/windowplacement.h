// Where the main window opens: its designed size, made smaller where the screen's free area is
// (a 1400 by 900 screen at 144 DPI leaves 933 by 600 device-independent pixels), and centred;
// and where a window whose place was saved comes back.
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

// A window saved at `saved` (the frame's top left corner and the client area's size) comes back
// there when it lies whole on the screen's free area, frame allowance included. Otherwise it
// was saved on a larger screen or at a smaller scale factor, and would open out of reach: it is
// moved onto the free area, and made smaller where it cannot fit.
QRect keepOnScreen(QRect saved, QRect availableGeometry);
