#pragma once
// The errors of the HTTP layer: URLError for a transport failure (no HTTP answer to act on), with the
// one mapping from QtNetwork's reply errors onto its codes, and HttpBodyTooLargeError for an answer whose
// body passed the caller's limit.

#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace tonwick {

class URLError : public std::runtime_error {
public:
    enum class Code {
        timedOut,
        cannotFindHost,
        cannotConnectToHost,
        networkConnectionLost,
        notConnectedToInternet,
        badServerResponse,
        secureConnectionFailed,
        httpTooManyRedirects,
        // A redirect from https to plain http, which no profile follows.
        insecureRedirect,
        unsupportedURL,
        unknown,
    };

    // detail: what the transport said, e.g. QNetworkReply::errorString().
    URLError(Code code, const QUrl& url, const QString& detail = {});

    Code code() const { return code_; }
    const QUrl& url() const { return url_; }

private:
    Code code_;
    QUrl url_;
};

// The code of a reply that ended with error, or none when the reply is an HTTP response: an answer with a
// status is one, whatever error Qt attaches to that status, unless the transport failed (a connection lost
// or timed out part-way through the body is a failure). A time limit aborts the reply, which Qt reports as
// OperationCanceledError, so timeLimitStruck says whether one did; Qt also ends an answer it cannot parse
// with that error.
std::optional<URLError::Code> transportFailure(QNetworkReply::NetworkError error, std::optional<int> status,
                                               bool timeLimitStruck);

class HttpBodyTooLargeError : public std::runtime_error {
public:
    HttpBodyTooLargeError(const QUrl& url, qint64 limit);

    qint64 limit() const { return limit_; }

private:
    qint64 limit_;
};

} // namespace tonwick
