#pragma once
// One HTTP exchange as the callers of HttpClient see it: the request they send and the response they get.

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QList>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

namespace tonwick {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    // Each sent once, as given. The transport adds only what HTTP needs (Host, Content-Length, Connection,
    // Accept-Encoding, Accept-Language) and, when no "User-Agent" is given, its own.
    HttpHeaders headers;
    std::optional<QByteArray> body;
    // A response body longer than this ends the exchange with HttpBodyTooLargeError.
    std::optional<qint64> maximumBodySize;
    // When set, the response body is written here instead of into HttpResponse::body (the body of a
    // redirect answer never is). The caller opens it and keeps it alive until the exchange has ended.
    QIODevice* bodySink = nullptr;
    // Called as the response body arrives; total is -1 when the server sent no length. Not called for
    // redirect hops that are followed.
    std::function<void(qint64 received, qint64 total)> onProgress;
};

struct HttpResponse {
    // The address that gave this answer: the requested one unless redirects were followed.
    QUrl url;
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    // The first header of that name, matched case-insensitively.
    std::optional<QByteArray> header(QByteArrayView name) const;
};

} // namespace tonwick
