#include "app/windowplacement.h"

WindowPlacement placeOnScreen(QSize designedSize, QSize minimumSize, QRect availableGeometry)
{
    const QRect usable = availableGeometry.marginsRemoved(kFrameAllowance);
    const QSize room = usable.size().expandedTo(QSize(1, 1));
    WindowPlacement placement;
    placement.minimumSize = minimumSize.boundedTo(room);
    placement.geometry = QRect(QPoint(), designedSize.boundedTo(room));
    placement.geometry.moveCenter(usable.center());
    return placement;
}
