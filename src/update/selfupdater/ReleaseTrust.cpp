/*
 * Judges an address by ruling out scheme, user part and port first; only an exact host match then
 * accepts it, so an empty host list trusts nothing.
 */
#include "update/selfupdater/ReleaseTrust.h"

#include <algorithm>

namespace tonwick::QorvelSelfUpdater {

bool isTrustedReleaseURL(const QUrl& url, std::span<const std::string_view> trustedHosts) {
    if (!url.isValid() || url.scheme() != "https")
        return false;
    // QUrl keeps an empty user part ("https://@host/") only in the authority.
    if (!url.userInfo().isEmpty() || url.authority(QUrl::FullyEncoded).contains('@'))
        return false;
    // port() is -1 when the address names none.
    if (url.port() != -1 && url.port() != 443)
        return false;
    const QByteArray host = url.host(QUrl::FullyEncoded).toLatin1().toLower();
    if (host.isEmpty())
        return false;
    // With "example.org" listed, "cdn.example.org" is refused.
    return std::ranges::any_of(trustedHosts, [&](std::string_view trusted) {
        return QByteArrayView(host) == QByteArrayView(trusted.data(), static_cast<qsizetype>(trusted.size()));
    });
}

} // namespace tonwick::QorvelSelfUpdater
