#pragma once
// Joining a path onto a base address. QUrl::resolved treats a base without a trailing slash as naming a
// file and drops its last segment; a service root such as "https://host/tonwick" must keep it.

#include <QString>
#include <QUrl>

namespace tonwick {

// base with component appended to its path as further segments: "https://host/tonwick" and "api/publish"
// give "https://host/tonwick/api/publish", as does the base "https://host/tonwick/". The component's
// characters that need it are percent-encoded; its "/" stay separators.
QUrl appendingPathComponent(const QUrl& base, const QString& component);

} // namespace tonwick
