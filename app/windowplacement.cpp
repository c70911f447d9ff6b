/*
 * Computes window rectangles from a screen's free area, keeping kFrameAllowance clear for the
 * frame around the client area.
 */
#include "app/windowplacement.h"

#include <algorithm>

WindowPlacement placeOnScreen(QSize designedSize, QSize minimumSize, QRect availableGeometry)
{
    const QRect usable = availableGeometry.marginsRemoved(kFrameAllowance);
    // expandedTo keeps the room at least 1 by 1, so a tiny free area never gives an empty or
    // negative size.
    const QSize room = usable.size().expandedTo(QSize(1, 1));
    WindowPlacement placement;
    placement.minimumSize = minimumSize.boundedTo(room);
    // Example: a 1200 by 800 design on a 933 by 600 free area leaves 917 by 552 usable, so the
    // window opens at 917 by 552, centred.
    placement.geometry = QRect(QPoint(), designedSize.boundedTo(room));
    placement.geometry.moveCenter(usable.center());
    return placement;
}

QRect keepOnScreen(QRect saved, QRect availableGeometry)
{
    const QRect& area = availableGeometry;
    const QSize frame(kFrameAllowance.left() + kFrameAllowance.right(),
                      kFrameAllowance.top() + kFrameAllowance.bottom());
    // saved's top left is the frame's corner, so the client size plus the whole frame must fit.
    if (area.contains(QRect(saved.topLeft(), saved.size() + frame)))
        return saved;
    const QSize size = saved.size().boundedTo((area.size() - frame).expandedTo(QSize(1, 1)));
    // How far right and down the frame's corner may go with the whole window on the free area.
    const int lastLeft = area.left() + std::max(0, area.width() - size.width() - frame.width());
    // The max keeps the last position at or past the area's edge, so the clamp bounds below are
    // always in order.
    const int lastTop = area.top() + std::max(0, area.height() - size.height() - frame.height());
    return {QPoint(std::clamp(saved.left(), area.left(), lastLeft), std::clamp(saved.top(), area.top(), lastTop)),
            size};
}
