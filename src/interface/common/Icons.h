#pragma once
// The application's own line icons, named after the symbol names the interface uses (for example
// "folder.badge.plus"). They are drawn in the palette's text colour, or in a given colour, at any size.

#include <QColor>
#include <QIcon>
#include <QString>

namespace tonwick {

// An icon tinted with the current palette: window text when normal, disabled text when disabled and the
// highlighted text colour when selected. An unknown name gives a null icon.
QIcon icon(const QString& name);

// An icon drawn in one fixed colour in every mode except disabled.
QIcon icon(const QString& name, const QColor& colour);

// True when an icon of that name ships with the application.
bool hasIcon(const QString& name);

} // namespace tonwick
