/*
 * Finds the editions of a disc, first from a young cache entry and then from the lookup service,
 * asking again for as long as LookupRetries grants a wait. Cached and fresh bodies go through the
 * same buildEditions call, and a body is stored only when it yields editions. No match ends in an
 * empty list, while transport failures and other statuses end in an exception once no wait is
 * granted. Cancellation is checked again after each suspension that returns normally.
 */
#include "cd/EditionLookup.h"

#include "cd/EditionCache.h"
#include "cd/EditionRequest.h"
#include "cd/Editions.h"
#include "cd/LookupRetries.h"
#include "cd/MusicBrainzStatusError.h"
#include "cd/RetryAfter.h"
#include "platform/http/HttpError.h"
#include "platform/http/HttpProfile.h"
#include "platform/work/Cancellation.h"

namespace tonwick {
namespace {

// Far above the answer for a disc found on hundreds of releases, each with its tracks and labels.
constexpr qint64 answerBodyLimit = 8 * 1024 * 1024;

// The transport failures an unattended lookup asks again after.
bool isTransient(URLError::Code code) {
    switch (code) {
    case URLError::Code::timedOut:
    case URLError::Code::cannotFindHost:
    case URLError::Code::cannotConnectToHost:
    case URLError::Code::networkConnectionLost:
    case URLError::Code::notConnectedToInternet:
        return true;
    default:
        return false;
    }
}

} // namespace

EditionLookupService EditionLookupService::standard() {
    // Created on the first call and never deleted, so lookups still running at exit do not lose
    // it.
    static const HttpClient* const client = new HttpClient(HttpProfile::musicBrainzLookup());
    return {*client, QString::fromUtf8(buildSettings::musicBrainzBaseURL), &sleepFor};
}

QCoro::Task<std::vector<AudioCDMetadata>> lookUpEditions(EditionLookupRequest lookup, std::stop_token token,
                                                         EditionLookupService service) {
    if (!lookup.discID)
        co_return {};
    const std::optional<QUrl> url = editionRequestURL(*lookup.discID, service.baseURL);
    if (!url)
        co_return {};
    std::optional<EditionCache> cache;
    if (lookup.cacheDirectory) {
        cache.emplace(*lookup.cacheDirectory);
        if (const auto body = cache->youngEntry(*lookup.discID)) {
            // An entry that yields no editions for these track numbers is passed over, and the
            // service is asked instead.
            auto editions = buildEditions(*body, lookup.discID, lookup.trackNumbers);
            if (!editions.empty())
                co_return editions;
        }
    }

    HttpRequest request;
    request.url = *url;
    request.headers = {{"User-Agent", lookup.userAgent.toUtf8()}};
    request.maximumBodySize = answerBodyLimit;
    throwIfCancelled(token);
    const LookupRetries retries(lookup.interactive, lookup.retryDelay);
    // The loop sets no limit itself; it ends by a return or an exception, and attempts count from
    // 1.
    for (int attempt = 1;; ++attempt) {
        if (lookup.beforeAttempt)
            co_await lookup.beforeAttempt(attempt);
        throwIfCancelled(token);
        std::optional<HttpResponse> response;
        std::optional<std::chrono::milliseconds> wait;
        try {
            response = co_await service.client.send(request, token);
        } catch (const URLError& failure) {
            // A cancelled transfer may surface as a URLError, so cancellation is ruled out before
            // the failure counts as a reason to retry.
            throwIfCancelled(token);
            // Only the wait is worked out here, because a coroutine cannot co_await inside a catch
            // handler; the sleep follows at the end of the loop.
            wait = retries.afterTransportFailure(isTransient(failure.code()), attempt);
            if (!wait)
                throw;
        }
        if (response) {
            // An answer that arrived after cancellation is neither used nor cached.
            throwIfCancelled(token);
            if (response->status == 200) {
                auto editions = buildEditions(response->body, lookup.discID, lookup.trackNumbers);
                if (!editions.empty()) {
                    if (cache)
                        cache->store(*lookup.discID, response->body);
                    co_return editions;
                }
            }
            // A 200 without usable editions counts as no match, just like a 404, and not as an
            // error.
            if (response->status == 200 || response->status == 404) {
                wait = retries.afterNoMatch(attempt);
                if (!wait)
                    co_return {};
            } else {
                const auto retryAfter = response->header("Retry-After");
                std::optional<LookupRetries::Seconds> asked;
                // A missing or unreadable header leaves asked empty, so the retry rules decide
                // without a wish from the server.
                if (const auto seconds = retryAfter ? parseRetryAfter(*retryAfter) : std::nullopt)
                    asked = LookupRetries::Seconds(*seconds);
                wait = retries.afterStatus(response->status, asked, attempt);
                if (!wait)
                    throw MusicBrainzStatusError(response->status);
            }
        }
        // The wait is set on every path that gets here, since each branch above returns or throws
        // when it has none.
        co_await service.sleep(*wait, token);
        throwIfCancelled(token);
    }
}

} // namespace tonwick
