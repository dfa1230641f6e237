#pragma once
// Paths of the program's pictures and pages.

#include <QString>

// The resource folder followed by name (which starts with "/", e.g.
// "/image/BG_10.png").
QString skinPath(const QString& name);
