/*
 * Appends to a URL's path in its encoded form, so that escapes already in the base, such as %2F,
 * survive.
 */
#include "platform/http/UrlPath.h"

namespace tonwick {

QUrl appendingPathComponent(const QUrl& base, const QString& component) {
    QString path = base.path(QUrl::FullyEncoded);
    if (!path.endsWith('/'))
        path += '/';
    path += QString::fromLatin1(QUrl::toPercentEncoding(component, "/"));
    QUrl url = base;
    url.setPath(path, QUrl::StrictMode);
    return url;
}

} // namespace tonwick
