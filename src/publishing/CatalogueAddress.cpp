/*
 * Parses the catalogue's base address from the build settings on first use, then derives report
 * pages from copies of it, so the shared address never changes.
 */
#include "publishing/CatalogueAddress.h"

#include "platform/BuildSettings.h"

#include <QUrlQuery>

#include <string>

namespace tonwick {

const QUrl& defaultBaseURL() {
    static const QUrl address = [] {
        const std::string text(buildSettings::catalogueBaseURL);
        const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
        // A relative URL can also be valid, so the scheme and host are checked separately.
        if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
            qFatal("The catalogue address is not a valid URL: %s", text.c_str());
        return url;
    }();
    return address;
}

QUrl publicReportURL(const QString& publicID) {
    QUrl url = defaultBaseURL();
    // Starting from the base's own query keeps items it already has. The identifier is encoded
    // beforehand so that its reserved characters cannot split the query: "a&b" becomes "a%26b".
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("track"), QString::fromUtf8(QUrl::toPercentEncoding(publicID)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

} // namespace tonwick
