/*
 * Joins the version and the site address afresh on each call, keeping nothing between calls.
 */
#include "cd/MusicBrainzUserAgent.h"

namespace tonwick {

QString musicBrainzUserAgent(const Bundle& bundle, const QString& siteURL) {
    const QString version = bundle.infoString("CFBundleShortVersionString").value_or(QStringLiteral("1"));
    return "Tonwick/" + version + " (" + siteURL + "/tonwick)";
}

} // namespace tonwick
