// The program's icon, drawn for the sizes desktops ask for, so that it stays sharp at any
// scale factor.
#pragma once

#include <QIcon>

QIcon programIcon();
