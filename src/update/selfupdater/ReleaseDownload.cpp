/*
 * Streams the body of the answer into a DownloadFile and judges status and final address only once
 * the transfer has ended. The sink is finished for an accepted answer alone; every other way out
 * is an exception that leaves it unfinished.
 */
#include "update/selfupdater/ReleaseDownload.h"

#include "platform/files/LocalFile.h"
#include "platform/http/HttpClient.h"
#include "platform/work/Cancellation.h"
#include "update/selfupdater/DownloadFile.h"
#include "update/selfupdater/PrepareManagedApp.h"
#include "update/selfupdater/ReleaseTrust.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace tonwick::QorvelSelfUpdater {

QCoro::Task<> downloadRelease(QUrl url, QByteArray destination, HttpProfile session,
                              std::function<void(double)> progress, std::stop_token token) {
    DownloadFile sink(destination);
    // Overrides whatever redirect rule the caller's profile carried, and has to happen before the
    // profile is moved into the client.
    session.redirects = HttpProfile::Redirects::checkedPerHop;
    session.allowRedirect = allowRedirect;
    session.maximumRedirects = 5;
    const HttpClient client(std::move(session));
    HttpRequest request;
    request.url = url;
    request.bodySink = &sink;
    if (progress)
        request.onProgress = [progress](qint64 received, qint64 total) {
            // Without a known length there is no fraction to report. 50 of 200 bytes give 0.25;
            // 210 of 200 are capped at 1.0.
            if (total > 0)
                progress(std::min(1.0, static_cast<double>(received) / static_cast<double>(total)));
        };
    std::optional<HttpResponse> response;
    try {
        response = co_await client.send(std::move(request), token);
    } catch (const std::runtime_error&) {
        // A full disk, not the transport, ended the download.
        sink.rethrowWriteFailure();
        // Reached when the sink holds no write failure, so the client's own error goes on
        // unchanged.
        throw;
    }
    // Comes before the status check, so a late stop request is reported as cancellation and not as
    // a failed download.
    throwIfCancelled(token);
    if (response->status != 200 || !isTrustedReleaseURL(response->url))
        throw QorvelSelfUpdaterError(QorvelSelfUpdaterError::download);
    sink.finish();
}

} // namespace tonwick::QorvelSelfUpdater
