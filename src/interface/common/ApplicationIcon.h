#pragma once
// The application's own icon, the one the desktop entry names: the window icon and the About box's image.

#include <QIcon>

namespace tonwick {

// Drawn from the compiled-in SVG at the sizes window managers and panels ask for.
QIcon applicationIcon();

} // namespace tonwick
