/*
 * Supplies the catalogue's base address and derives report links from it.
 */
#include "interface/CatalogueAddress.h"

#include <QUrlQuery>

#ifndef TONWICK_CATALOGUE_URL
#define TONWICK_CATALOGUE_URL "https://catalogue.tonwick.net/tonwick"
#endif

namespace tonwick {

const QUrl& defaultBaseURL() {
    // Parsed on the first call only; an invalid address ends the program there.
    static const QUrl address = [] {
        const QUrl url(QStringLiteral(TONWICK_CATALOGUE_URL), QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
            qFatal("The catalogue address is not a valid URL: %s", TONWICK_CATALOGUE_URL);
        return url;
    }();
    return address;
}

QUrl publicReportURL(const QString& publicID) {
    QUrl url = defaultBaseURL();
    // Starts from the base address's own query, so its parameters are kept.
    QUrlQuery query(url);
    // Encoded beforehand so that "a+b" travels as "a%2Bb"; a bare plus is often read as a space.
    query.addQueryItem(QStringLiteral("track"), QString::fromUtf8(QUrl::toPercentEncoding(publicID)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

} // namespace tonwick
