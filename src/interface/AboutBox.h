#pragma once
// The About box of the application menu: the application's icon and name, its version and its maker, in a
// window-modal box over the catalogue window that is as wide as its title bar needs.

class QString;
class QWidget;

namespace tonwick {

// Opens the box over `window`; it is deleted when closed. `version` is the bundle's short version; the
// version line is left out when it is empty.
void openAboutBox(const QString& version, QWidget* window);

} // namespace tonwick
