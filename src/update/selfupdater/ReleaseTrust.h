#pragma once
// Which addresses may serve an update, and whose builds an update must be.

#include "platform/BuildSettings.h"

#include <QUrl>

#include <span>
#include <string_view>

namespace tonwick::QorvelSelfUpdater {

// The maker's developer team identifier; every update must be sealed for this team.
inline constexpr std::string_view defaultTeamID = buildSettings::developerTeamID;

// True for "https" with no user part (not even an empty one), no port or port 443, and a host that in
// lower case is exactly one of the trusted hosts (in ASCII form; no suffix matching). QUrl has already
// lower-cased the scheme and host; callers holding the text as written check those themselves.
bool isTrustedReleaseURL(const QUrl& url,
                         std::span<const std::string_view> trustedHosts = buildSettings::trustedUpdateHosts);

} // namespace tonwick::QorvelSelfUpdater
