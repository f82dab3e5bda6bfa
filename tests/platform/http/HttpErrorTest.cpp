#include "platform/http/HttpError.h"

#include <gtest/gtest.h>

namespace tonwick {
namespace {

using E = QNetworkReply::NetworkError;
using C = URLError::Code;

struct MappingCase {
    E error;
    std::optional<int> status;
    std::optional<C> expected;
    bool timeLimitStruck = false;
};

TEST(TransportFailure, MapsEachReplyEndingOntoOneCode) {
    const MappingCase cases[] = {
        // An answer with a status is an HTTP response, whatever error Qt gives its status.
        {E::NoError, 200, std::nullopt},
        {E::NoError, 302, std::nullopt},
        {E::ProtocolInvalidOperationError, 400, std::nullopt},
        {E::AuthenticationRequiredError, 401, std::nullopt},
        {E::ContentAccessDenied, 403, std::nullopt},
        {E::ContentNotFoundError, 404, std::nullopt},
        {E::ContentOperationNotPermittedError, 405, std::nullopt},
        {E::ProxyAuthenticationRequiredError, 407, std::nullopt},
        {E::ContentConflictError, 409, std::nullopt},
        {E::ContentGoneError, 410, std::nullopt},
        {E::ProtocolInvalidOperationError, 418, std::nullopt},
        {E::UnknownContentError, 499, std::nullopt},
        {E::InternalServerError, 500, std::nullopt},
        {E::OperationNotImplementedError, 501, std::nullopt},
        {E::ServiceUnavailableError, 503, std::nullopt},
        {E::UnknownServerError, 599, std::nullopt},
        {E::UnknownServerError, 600, std::nullopt},
        // A redirect answer to a body that is never sent twice, read whole.
        {E::ContentReSendError, 307, std::nullopt},
        {E::ContentReSendError, 308, std::nullopt},
        // No status and no transport failure: no valid answer.
        {E::NoError, std::nullopt, C::badServerResponse},
        {E::ContentNotFoundError, std::nullopt, C::badServerResponse},
        {E::ProtocolInvalidOperationError, std::nullopt, C::badServerResponse},
        // A time limit aborts the reply: an operation-cancelled error with the flag is a timeout, also
        // part-way through a body; without it Qt gave up on an answer it could not parse.
        {E::OperationCanceledError, std::nullopt, C::timedOut, true},
        {E::OperationCanceledError, 200, C::timedOut, true},
        {E::OperationCanceledError, std::nullopt, C::badServerResponse},
        {E::OperationCanceledError, 200, C::badServerResponse},
        // The limit struck as the answer completed: the answer stands.
        {E::NoError, 200, std::nullopt, true},
        {E::TimeoutError, std::nullopt, C::timedOut},
        {E::ProxyTimeoutError, std::nullopt, C::timedOut},
        {E::RemoteHostClosedError, std::nullopt, C::networkConnectionLost},
        {E::RemoteHostClosedError, 200, C::networkConnectionLost},
        {E::ProxyConnectionClosedError, std::nullopt, C::networkConnectionLost},
        // The connection closed before the answer, and the request is not sent again.
        {E::ContentReSendError, std::nullopt, C::networkConnectionLost},
        {E::ConnectionRefusedError, std::nullopt, C::cannotConnectToHost},
        {E::ProxyConnectionRefusedError, std::nullopt, C::cannotConnectToHost},
        {E::ProxyAuthenticationRequiredError, std::nullopt, C::cannotConnectToHost},
        {E::HostNotFoundError, std::nullopt, C::cannotFindHost},
        {E::ProxyNotFoundError, std::nullopt, C::cannotFindHost},
        {E::TemporaryNetworkFailureError, std::nullopt, C::notConnectedToInternet},
        {E::NetworkSessionFailedError, std::nullopt, C::notConnectedToInternet},
        {E::SslHandshakeFailedError, std::nullopt, C::secureConnectionFailed},
        {E::TooManyRedirectsError, 302, C::httpTooManyRedirects},
        {E::InsecureRedirectError, 302, C::insecureRedirect},
        {E::ProtocolUnknownError, std::nullopt, C::unsupportedURL},
        {E::ProtocolFailure, std::nullopt, C::badServerResponse},
        {E::ProtocolFailure, 200, C::badServerResponse},
        {E::UnknownNetworkError, std::nullopt, C::unknown},
    };
    for (const MappingCase& c : cases)
        EXPECT_EQ(transportFailure(c.error, c.status, c.timeLimitStruck), c.expected)
            << "error " << int(c.error) << " with status " << (c.status ? std::to_string(*c.status) : "none")
            << (c.timeLimitStruck ? ", time limit struck" : "");
}

TEST(URLError, SaysWhatFailedAndWhereInOneSentence) {
    const URLError refused(C::cannotConnectToHost, QUrl("https://example.test/api?key=secret"),
                           "Connection refused");
    EXPECT_STREQ(refused.what(), "Could not connect to the server (example.test).");
    EXPECT_EQ(refused.code(), C::cannotConnectToHost);

    const URLError untrusted(C::secureConnectionFailed, QUrl("https://example.test/"),
                             "The issuer certificate of a locally looked up certificate could not be found");
    EXPECT_STREQ(untrusted.what(),
                 "A secure connection to the server could not be made (example.test): The "
                 "issuer certificate of a locally looked up certificate could not be found.");
}

} // namespace
} // namespace tonwick
