/*
 * Builds one icon from bundled PNG resources at five sizes, 32 to 256 pixels.
 */
#include "app/programicon.h"

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/org.tarnwick.Tarnwick-%1.png").arg(size), QSize(size, size));
    return icon;
}
