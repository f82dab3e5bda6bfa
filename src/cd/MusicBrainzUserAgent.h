#pragma once
// The "User-Agent" of the application's edition lookups.

#include "platform/BuildSettings.h"
#include "platform/Bundle.h"

#include <QString>

namespace tonwick {

// "Tonwick/" + the bundle's "CFBundleShortVersionString" ("1" when missing or not text) + " (" + the site
// address + "/tonwick)".
QString musicBrainzUserAgent(const Bundle& bundle = Bundle::main(),
                             const QString& siteURL = QString::fromUtf8(buildSettings::catalogueSiteURL));

} // namespace tonwick
