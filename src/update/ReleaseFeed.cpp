/*
 * Builds the address of a product's release record, fetches it with a client made for that one
 * request, and passes the body to validateRelease only if the answer is exactly the expected one.
 * Both an oversized body and an unexpected answer end as the same download error.
 */
#include "update/ReleaseFeed.h"

#include "platform/BuildSettings.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpError.h"
#include "platform/http/UrlPath.h"
#include "update/ReleaseValidation.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

namespace tonwick {

QUrl releaseFeedBaseURL() {
    const std::string_view base = buildSettings::releaseFeedBaseURL;
    return QUrl(QString::fromUtf8(base.data(), static_cast<qsizetype>(base.size())));
}

QCoro::Task<PublicAppRelease> fetchLatestRelease(QString product, std::stop_token token, HttpProfile profile,
                                                 QUrl feedBase) {
    const QUrl address = appendingPathComponent(feedBase, product + "/latest.json");
    profile.redirects = HttpProfile::Redirects::notFollowed;
    const HttpClient client(std::move(profile));
    HttpRequest request;
    request.url = address;
    request.headers = {{"Accept", "application/json"}};
    // The largest body accepted is 63999 bytes, one below the limit, which matches the >= test on
    // the received size.
    request.maximumBodySize = releaseFeedBodyLimit - 1;
    HttpResponse response;
    try {
        response = co_await client.send(std::move(request), token);
    } catch (const HttpBodyTooLargeError&) {
        throw QorvelSelfUpdaterError(QorvelSelfUpdaterError::download);
    }
    if (response.status != 200 || response.url != address || response.body.size() >= releaseFeedBodyLimit)
        throw QorvelSelfUpdaterError(QorvelSelfUpdaterError::download);
    // `product` is still intact after the wait because the coroutine owns its copy and only read
    // it for the address.
    co_return validateRelease(response.body, product);
}

QCoro::Task<PublicAppRelease> defaultFetchRelease(QString product, std::stop_token token) {
    co_return co_await fetchLatestRelease(std::move(product), std::move(token));
}

} // namespace tonwick
