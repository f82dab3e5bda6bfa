#pragma once
// The rules one kind of exchange runs under: how redirects are handled, its time limits and the route
// and trust for TLS. An HttpClient sets them on its network access manager once. No profile keeps
// cookies or a cache: every client refuses to store or send cookies and has no cache.

#include <QList>
#include <QNetworkProxy>
#include <QSslCertificate>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace tonwick {

struct HttpProfile {
    enum class Redirects {
        // The client follows redirects itself, except from https to plain http (URLError insecureRedirect)
        // or to a scheme other than HTTP (unsupportedURL); more than maximumRedirects hops fail with
        // httpTooManyRedirects.
        followUnlessLessSafe,
        // A redirect answer is the response.
        notFollowed,
        // Each hop's target is offered to allowRedirect: an allowed one is followed, a refused one's
        // redirect answer is the response; more than maximumRedirects hops fail with httpTooManyRedirects.
        checkedPerHop,
    };

    Redirects redirects = Redirects::notFollowed;
    std::function<bool(const QUrl& target)> allowRedirect;
    int maximumRedirects = 5;
    // Longest wait without data moving, from the start of each hop; zero is none.
    std::chrono::milliseconds idleTimeout{0};
    // Longest time for a whole exchange, redirect hops included; zero is none.
    std::chrono::milliseconds totalTimeout{0};
    // Trusted besides the system's certificate authorities; production profiles add none.
    QList<QSslCertificate> additionalCertificateAuthorities;
    // None: the application's default route.
    std::optional<QNetworkProxy> proxy;

    // Disc lookups: redirects followed unless to a less safe scheme, at most 50, 8 s without data.
    static HttpProfile musicBrainzLookup();
    // The catalogue service: no redirect followed, 25 s without data, 45 s for the whole exchange.
    static HttpProfile catalogueService();
    // The release feed: no redirect followed, 20 s without data.
    static HttpProfile releaseFeed();
    // Update downloads: every redirect hop checked by allowRedirect, at most 5, 60 s without data.
    static HttpProfile releaseDownload(std::function<bool(const QUrl& target)> allowRedirect);
};

} // namespace tonwick
