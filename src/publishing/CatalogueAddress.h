#pragma once
// The address of the public Tonwick catalogue (a build setting) and a published report's page below it.

#include <QString>
#include <QUrl>

namespace tonwick {

// The root of the catalogue site; parsed once, and a text that does not parse stops the program.
const QUrl& defaultBaseURL();

// A published report's page: the address with the query item "track" set to the public identifier.
QUrl publicReportURL(const QString& publicID);

} // namespace tonwick
