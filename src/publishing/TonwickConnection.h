#pragma once
// The client of the catalogue service: checks a publishing key and uploads batches of published payloads,
// both at "api/publish" below the base URL with the key as bearer token. It keeps no state, never retries,
// follows no redirect and keeps no cookie or cache. The key goes only over HTTPS.

#include "platform/UserFacingError.h"
#include "platform/http/HttpClient.h"
#include "platform/json/Json.h"
#include "publishing/CatalogueAddress.h"
#include "reports/PublishedInspection.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <stop_token>
#include <vector>

namespace tonwick {

class TonwickConnection {
public:
    // A failure worth retrying later: too many requests, the service unavailable, no key yet. Handlers that
    // treat it apart from other user-facing errors catch it first.
    class RetryablePublicationError : public UserFacingError {
    public:
        using UserFacingError::UserFacingError;
    };

    struct Batch {
        std::vector<PublishedInspection> reports;

        json::Json toJson() const;
    };

    struct Receipt {
        // Read from any JSON number that is exactly an integer, 20.0 as well as 20.
        qint64 published = 0;

        static Receipt fromJson(const json::Json& value);
    };

    struct Authorization {
        bool authorized = false;

        static Authorization fromJson(const json::Json& value);
    };

    // Lets a test reach a plain-HTTP server on the loopback interface; the shipped program never passes it.
    struct PlainLoopbackForTesting {};

    explicit TonwickConnection(QUrl baseURL = defaultBaseURL(),
                               HttpClient session = HttpClient(HttpProfile::catalogueService()));
    TonwickConnection(QUrl baseURL, HttpClient session, PlainLoopbackForTesting);

    const QUrl& baseURL() const { return baseURL_; }
    const HttpClient& session() const { return session_; }

    // Returns when the service confirms the key. Besides the texts of the status table, a reply that is not
    // {"authorized": true} fails with "Tonwick didn’t confirm the publishing connection.".
    QCoro::Task<> authorize(QString key, std::stop_token token = {}) const;

    // Returns when the service accepted every payload. A non-finite number fails to encode before any
    // request; a receipt that does not count every payload fails with "Tonwick didn’t accept the entire
    // batch. You can try it again.".
    QCoro::Task<> publish(std::vector<PublishedInspection> reports, QString key,
                          std::stop_token token = {}) const;

private:
    struct Route {
        QUrl url;
        HttpClient session;
        bool plainLoopbackAllowed = false;
    };

    // One exchange; returns the body of a 200 reply and throws the status table's error otherwise, and for a
    // reply body over 64 KiB "The Tonwick publishing service is unavailable. Try again.". A transport error
    // (URLError, CancellationError) passes through unchanged.
    static QCoro::Task<QByteArray> performRequest(Route route, QString key, std::optional<QByteArray> body,
                                                  std::stop_token token);

    Route route() const;

    QUrl baseURL_;
    HttpClient session_;
    bool plainLoopbackAllowed_ = false;
};

} // namespace tonwick
