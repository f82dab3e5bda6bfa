#include "platform/http/HttpError.h"

namespace tonwick {
namespace {

const char* describe(URLError::Code code) {
    switch (code) {
    case URLError::Code::timedOut:
        return "The request timed out";
    case URLError::Code::cannotFindHost:
        return "The server’s host name could not be found";
    case URLError::Code::cannotConnectToHost:
        return "Could not connect to the server";
    case URLError::Code::networkConnectionLost:
        return "The network connection was lost";
    case URLError::Code::notConnectedToInternet:
        return "The network is not available";
    case URLError::Code::badServerResponse:
        return "The server sent no valid HTTP answer";
    case URLError::Code::secureConnectionFailed:
        return "A secure connection to the server could not be made";
    case URLError::Code::httpTooManyRedirects:
        return "The server redirected too many times";
    case URLError::Code::insecureRedirect:
        return "The server redirected to an unencrypted address";
    case URLError::Code::unsupportedURL:
        return "The address is not supported";
    case URLError::Code::unknown:
        break;
    }
    return "The request failed";
}

// Qt's own text only adds to the sentence where the code alone does not say what went wrong.
bool detailHelps(URLError::Code code) {
    return code == URLError::Code::secureConnectionFailed || code == URLError::Code::unknown;
}

std::string message(URLError::Code code, const QUrl& url, const QString& detail) {
    QString text = QString::fromUtf8(describe(code));
    if (!url.host().isEmpty())
        text += " (" + url.host() + ")";
    if (!detail.isEmpty() && detailHelps(code))
        text += ": " + detail;
    if (!text.endsWith('.'))
        text += '.';
    return text.toStdString();
}

// The errors Qt ends an answer of status 400 or above with (400 and 418 as an invalid operation, 401 as
// authentication required); the answer itself came whole. 407 has its own, which without a status is the
// proxy's refusal.
bool isErrorOfStatus(QNetworkReply::NetworkError error) {
    using E = QNetworkReply::NetworkError;
    return error == E::ProtocolInvalidOperationError ||
           (error >= E::ContentAccessDenied && error <= E::UnknownContentError &&
            error != E::ContentReSendError) ||
           (error >= E::InternalServerError && error <= E::UnknownServerError);
}

} // namespace

URLError::URLError(Code code, const QUrl& url, const QString& detail)
    : std::runtime_error(message(code, url, detail))
    , code_(code)
    , url_(url) {}

std::optional<URLError::Code> transportFailure(QNetworkReply::NetworkError error, std::optional<int> status,
                                               bool timeLimitStruck) {
    using E = QNetworkReply::NetworkError;
    using C = URLError::Code;
    if (error == E::OperationCanceledError)
        return timeLimitStruck ? C::timedOut : C::badServerResponse;
    if (error == E::NoError)
        return status ? std::nullopt : std::optional(C::badServerResponse);
    if (status && (isErrorOfStatus(error) || error == E::ProxyAuthenticationRequiredError))
        return std::nullopt;
    if (isErrorOfStatus(error))
        return C::badServerResponse;
    // Qt ends a redirect answer to a body it cannot send again with this error, after reading it whole.
    if (status && (*status == 307 || *status == 308) && error == E::ContentReSendError)
        return std::nullopt;
    switch (error) {
    case E::ConnectionRefusedError:
    case E::ProxyConnectionRefusedError:
    case E::ProxyAuthenticationRequiredError:
    case E::UnknownProxyError:
        return C::cannotConnectToHost;
    case E::RemoteHostClosedError:
    case E::ProxyConnectionClosedError:
    // The connection closed before the answer began, and the request is not one to send again.
    case E::ContentReSendError:
        return C::networkConnectionLost;
    case E::HostNotFoundError:
    case E::ProxyNotFoundError:
        return C::cannotFindHost;
    case E::TimeoutError:
    case E::ProxyTimeoutError:
        return C::timedOut;
    case E::SslHandshakeFailedError:
        return C::secureConnectionFailed;
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
        return C::notConnectedToInternet;
    case E::TooManyRedirectsError:
        return C::httpTooManyRedirects;
    case E::InsecureRedirectError:
        return C::insecureRedirect;
    case E::ProtocolUnknownError:
        return C::unsupportedURL;
    case E::ProtocolFailure:
        return C::badServerResponse;
    default:
        return C::unknown;
    }
}

HttpBodyTooLargeError::HttpBodyTooLargeError(const QUrl& url, qint64 limit)
    : std::runtime_error(QStringLiteral("The answer from %1 is larger than %2 bytes")
                             .arg(url.host())
                             .arg(limit)
                             .toStdString())
    , limit_(limit) {}

} // namespace tonwick
