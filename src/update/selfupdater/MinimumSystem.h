#pragma once
// The check that the running system is recent enough for a bundle ("LSMinimumSystemVersion", which here
// names the lowest GNU C library version the bundle runs on).

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace tonwick::QorvelSelfUpdater {

using SystemVersion = std::array<qint64, 3>;

// Major, minor and patch from a dotted text: empty parts are dropped, then parts that are no whole number
// (so the following ones move up); missing minor and patch are 0. None when no number remains.
std::optional<SystemVersion> parseSystemVersion(const QString& text);

// Throws QorvelManagedInstallError::unsupportedSystem when the bundle's Info.plist names a minimum above the
// running system's version. Skipped when the value is missing, not text, or holds no number.
void verifyMinimumSystem(const QByteArray& bundle);

} // namespace tonwick::QorvelSelfUpdater
