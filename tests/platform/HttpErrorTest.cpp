#include "platform/HttpError.h"

#include <gtest/gtest.h>

namespace tonwick {
namespace {

using E = QNetworkReply::NetworkError;
using C = URLError::Code;

struct MappingCase {
    E error;
    bool hasStatus;
    std::optional<C> expected;
    bool timeLimitStruck = false;
};

TEST(TransportFailure, MapsEachReplyEndingOntoOneCode) {
    const MappingCase cases[] = {
        // An answer with a status is an HTTP response, whatever Qt thinks of its status.
        {E::NoError, true, std::nullopt},
        {E::ContentNotFoundError, true, std::nullopt},
        {E::AuthenticationRequiredError, true, std::nullopt},
        {E::InternalServerError, true, std::nullopt},
        {E::ServiceUnavailableError, true, std::nullopt},
        {E::UnknownContentError, true, std::nullopt},
        {E::UnknownServerError, true, std::nullopt},
        // No status and no transport failure: no valid answer.
        {E::NoError, false, C::badServerResponse},
        {E::ContentNotFoundError, false, C::badServerResponse},
        // A time limit aborts the reply: an operation-cancelled error with the flag is a timeout, also
        // part-way through a body; without it Qt gave up on an answer it could not parse.
        {E::OperationCanceledError, false, C::timedOut, true},
        {E::OperationCanceledError, true, C::timedOut, true},
        {E::OperationCanceledError, false, C::badServerResponse},
        {E::OperationCanceledError, true, C::badServerResponse},
        // The limit struck as the answer completed: the answer stands.
        {E::NoError, true, std::nullopt, true},
        {E::TimeoutError, false, C::timedOut},
        {E::ProxyTimeoutError, false, C::timedOut},
        {E::RemoteHostClosedError, false, C::networkConnectionLost},
        {E::RemoteHostClosedError, true, C::networkConnectionLost},
        {E::ProxyConnectionClosedError, false, C::networkConnectionLost},
        {E::ConnectionRefusedError, false, C::cannotConnectToHost},
        {E::ProxyConnectionRefusedError, false, C::cannotConnectToHost},
        {E::ProxyAuthenticationRequiredError, false, C::cannotConnectToHost},
        {E::HostNotFoundError, false, C::cannotFindHost},
        {E::ProxyNotFoundError, false, C::cannotFindHost},
        {E::TemporaryNetworkFailureError, false, C::notConnectedToInternet},
        {E::NetworkSessionFailedError, false, C::notConnectedToInternet},
        {E::SslHandshakeFailedError, false, C::secureConnectionFailed},
        {E::TooManyRedirectsError, true, C::httpTooManyRedirects},
        {E::InsecureRedirectError, true, C::insecureRedirect},
        {E::ProtocolUnknownError, false, C::unsupportedURL},
        {E::ProtocolFailure, false, C::badServerResponse},
        {E::ProtocolFailure, true, C::badServerResponse},
        {E::UnknownNetworkError, false, C::unknown},
    };
    for (const MappingCase& c : cases)
        EXPECT_EQ(transportFailure(c.error, c.hasStatus, c.timeLimitStruck), c.expected)
            << "error " << int(c.error) << (c.hasStatus ? " with" : " without") << " a status"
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
