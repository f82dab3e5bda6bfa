#pragma once
// The lookup service's disc id request: which disc ids may be asked for and the address they are asked at.

#include "platform/BuildSettings.h"

#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace tonwick {

// A disc id as the id computation makes it: 27 characters of letters, digits, ".", "_" and "-", then "-".
// Only such an id is looked up, since it becomes part of a file name and of the request's path.
bool isLookupDiscID(QStringView discID);

// base + "/ws/2/discid/" + the disc id + the query for recordings, credits, release groups and labels as
// JSON; none for a disc id that is not a lookup disc id or an address that doesn't form.
std::optional<QUrl>
editionRequestURL(const QString& discID,
                  const QString& baseURL = QString::fromUtf8(buildSettings::musicBrainzBaseURL));

} // namespace tonwick
