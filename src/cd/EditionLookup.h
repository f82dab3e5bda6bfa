#pragma once
// Looks up the editions of a disc on the lookup service: a young cached answer first, then up to three
// requests with the waits of LookupRetries, caching an answer that gave editions. Runs on the GUI thread
// between suspensions.

#include "cd/AudioCDMetadata.h"
#include "platform/BuildSettings.h"
#include "platform/http/HttpClient.h"
#include "platform/work/CancellableSleep.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace tonwick {

// Where a lookup sends its requests and how it waits between them.
struct EditionLookupService {
    HttpClient client;
    QString baseURL;
    Sleeper sleep;

    // The one lookup client of the process, the service address of the build and sleepFor. GUI thread only.
    static EditionLookupService standard();
};

// Awaited before each request with its attempt number, 1 to 3.
using BeforeLookupAttempt = std::function<QCoro::Task<>(int attempt)>;

// The editions of the disc that are exactly its readable trackNumbers (ascending), possibly none. An absent
// or malformed disc id gives none without touching the cache or the network; an absent cacheDirectory
// disables the cache. Throws CancellationError (a young cached answer is still returned to a cancelled
// caller), URLError for a transport failure, HttpBodyTooLargeError for an answer over 8 MiB, and
// MusicBrainzStatusError for a status it gives up on.
// The disc chooser passes EditionCache::defaultDirectory(), musicBrainzUserAgent(), a retryDelay of 0,
// interactive true and no beforeAttempt.
QCoro::Task<std::vector<AudioCDMetadata>>
lookUpEditions(std::optional<QString> discID, std::vector<qint64> trackNumbers,
               std::optional<QUrl> cacheDirectory, QString userAgent, double retryDelay, bool interactive,
               BeforeLookupAttempt beforeAttempt, std::stop_token token,
               EditionLookupService service = EditionLookupService::standard());

} // namespace tonwick
