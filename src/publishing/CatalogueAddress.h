#pragma once
// The address of the public Tonwick catalogue (a build setting) and the addresses made from it: the
// publishing service below it and a published report's page.

#include <QString>
#include <QUrl>

namespace tonwick {

// The root of the catalogue site; parsed once, and a text that does not parse stops the program.
const QUrl& defaultBaseURL();

// The base URL with the path component "api/publish" appended; the base keeps its own path.
QUrl publishingServiceURL(const QUrl& baseURL);

// A published report's page: the address with the query item "track" set to the public identifier.
QUrl publicReportURL(const QString& publicID);

} // namespace tonwick
