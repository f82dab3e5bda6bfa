/*
 * Checks a disc id and builds its request address, giving nothing when either is malformed.
 */
#include "cd/EditionRequest.h"

namespace tonwick {

bool isLookupDiscID(QStringView discID) {
    // A 20-byte hash in Base64 takes 27 characters and one padding character, hence 28 and the
    // final hyphen. Testing the size first keeps back() off an empty view.
    if (discID.size() != 28 || discID.back() != u'-')
        return false;
    for (const QChar character : discID) {
        const char16_t c = character.unicode();
        const bool allowed = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                             (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

std::optional<QUrl> editionRequestURL(const QString& discID, const QString& baseURL) {
    if (!isLookupDiscID(discID))
        return std::nullopt;
    // The permitted characters need no percent-encoding and include no slash, so the id stays one
    // path segment.
    const QUrl url(baseURL + "/ws/2/discid/" + discID +
                       "?inc=recordings+artist-credits+release-groups+labels&fmt=json",
                   QUrl::StrictMode);
    // A base address without a scheme parses as a relative URL and is refused.
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

} // namespace tonwick
