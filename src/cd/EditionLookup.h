#pragma once
// Looks up the editions of a disc on the lookup service: a young cached answer first, then up to three
// requests with the waits of LookupRetries, caching an answer that gave editions. Runs on the GUI thread
// between suspensions.

#include "cd/AudioCDMetadata.h"
#include "cd/LookupRetries.h"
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

// What one lookup asks for and how it behaves. The disc chooser's lookup is the defaults with the disc's id
// and tracks, EditionCache::defaultDirectory() and musicBrainzUserAgent().
struct EditionLookupRequest {
    std::optional<QString> discID;
    // The disc's readable track numbers, ascending.
    std::vector<qint64> trackNumbers;
    // Absent: the cache is neither read nor written.
    std::optional<QUrl> cacheDirectory;
    QString userAgent;
    // The unattended lookup's own wait before retrying a missing match or a transient transport failure.
    LookupRetries::Seconds retryDelay{0};
    // A person is waiting for the answer.
    bool interactive = true;
    BeforeLookupAttempt beforeAttempt;
};

// The editions of the disc that are exactly the request's trackNumbers, possibly none. An absent or
// malformed disc id gives none without touching the cache or the network. Throws CancellationError (a young
// cached answer is still returned to a cancelled caller), URLError for a transport failure,
// HttpBodyTooLargeError for an answer over 8 MiB, and MusicBrainzStatusError for a status it gives up on.
QCoro::Task<std::vector<AudioCDMetadata>>
lookUpEditions(EditionLookupRequest request, std::stop_token token,
               EditionLookupService service = EditionLookupService::standard());

} // namespace tonwick
