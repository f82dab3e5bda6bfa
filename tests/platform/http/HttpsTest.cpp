/*
 * Sends requests through a test proxy to a scripted server and checks both the outcome the client
 * delivers and what the proxy and the server recorded. Each test builds its own rig, queues the
 * answers in the order the requests will reach the server, takes the client's settings from a
 * profile, and waits for the send to finish. The recorded requests are read after that wait, when
 * the exchange is over.
 */
#include "platform/http/HttpClient.h"

#include "platform/http/HttpError.h"
#include "support/HttpsTestRig.h"
#include "support/TaskOutcome.h"

#include <gtest/gtest.h>

namespace tonwick {
namespace {

using test::HttpsTestRig;
using test::ScriptedAnswer;
using test::waitForOutcome;

HttpRequest get(const char* url) {
    HttpRequest request;
    request.url = QUrl(url);
    return request;
}

// Gives nullopt when the outcome holds no URLError, so comparing with an expected code checks the
// kind of exception and its code together.
std::optional<URLError::Code> urlErrorCode(const test::TaskOutcome<HttpResponse>& outcome) {
    const URLError* error = outcome.errorAs<URLError>();
    return error ? std::optional(error->code()) : std::nullopt;
}

TEST(Https, ADownloadReachesTheTestServerUnderItsHostNamesThroughTheProxy) {
    HttpsTestRig rig;
    rig.server.enqueue(ScriptedAnswer::respond(302, {{"Location", "https://cdn.tonwick.test/archive.zip"}}));
    rig.server.enqueue(ScriptedAnswer::respond(200, {}, "archive bytes"));
    // The callback captures this list by reference, so the list is declared before the client and
    // outlives it.
    QList<QUrl> offered;
    const HttpClient client(
        rig.configuration().applyTo(HttpProfile::releaseDownload([&offered](const QUrl& target) {
            offered.append(target);
            // The leading dot demands a label before the domain: cdn.tonwick.test passes, while
            // tonwick.test alone or a host ending in xtonwick.test does not.
            return target.host().endsWith(".tonwick.test");
        })));

    const auto outcome =
        waitForOutcome(client.send(get("https://downloads.tonwick.test/utilities/tonwick/2.0/t.zip")));

    ASSERT_TRUE(outcome.value) << (outcome.errorAs<std::exception>()
                                       ? outcome.errorAs<std::exception>()->what()
                                       : "");
    EXPECT_EQ(outcome.value->status, 200);
    EXPECT_EQ(outcome.value->body, "archive bytes");
    EXPECT_EQ(outcome.value->url, QUrl("https://cdn.tonwick.test/archive.zip"));
    // The callback is asked about the redirect target alone; the address the request started with
    // is not offered.
    EXPECT_EQ(offered, QList<QUrl>{QUrl("https://cdn.tonwick.test/archive.zip")});
    EXPECT_EQ(rig.proxy.tunnelledHosts(), (QStringList{"downloads.tonwick.test", "cdn.tonwick.test"}));
    // Stops the test here on a wrong count, because the checks below index both entries.
    ASSERT_EQ(rig.server.requests().size(), 2);
    EXPECT_EQ(rig.server.requests()[0].target, "/utilities/tonwick/2.0/t.zip");
    EXPECT_EQ(rig.server.requests()[0].headerValues("Host"), QList<QByteArray>{"downloads.tonwick.test"});
    EXPECT_EQ(rig.server.requests()[1].headerValues("Host"), QList<QByteArray>{"cdn.tonwick.test"});
}

TEST(Https, WithoutTheTestAuthorityOnlyTheSystemsAreTrusted) {
    HttpsTestRig rig;
    // Takes over the rig's proxy but not the rest of its configuration, so the server can be
    // reached while its certificate authority stays unknown to the client.
    HttpProfile proxyOnly = HttpProfile::releaseFeed();
    proxyOnly.proxy = rig.proxy.proxy();

    const auto outcome =
        waitForOutcome(HttpClient(proxyOnly).send(get("https://updates.tonwick.test/tonwick/latest.json")));

    EXPECT_EQ(urlErrorCode(outcome), URLError::Code::secureConnectionFailed);
    // The handshake fails before any HTTP is sent, so the server has no request to record.
    EXPECT_TRUE(rig.server.requests().isEmpty());
}

TEST(Https, TheProxyTunnelsOnlyToPort443) {
    HttpsTestRig rig;
    const HttpClient client(rig.configuration().applyTo(HttpProfile::releaseFeed()));

    // An https URL makes the client ask for a tunnel with CONNECT, while a plain http URL goes to
    // the proxy as a GET with the full address. The proxy's 403 to that GET is an HTTP response,
    // so it arrives as a value and not as an error.
    const auto otherPort = waitForOutcome(client.send(get("https://updates.tonwick.test:8443/latest.json")));
    const auto plain = waitForOutcome(client.send(get("http://updates.tonwick.test/latest.json")));

    // Qt reports the refused tunnel as an unknown network error.
    EXPECT_TRUE(urlErrorCode(otherPort));
    ASSERT_TRUE(plain.value);
    EXPECT_EQ(plain.value->status, 403);
    EXPECT_EQ(rig.proxy.refusedRequests(),
              (QList<QByteArray>{"CONNECT updates.tonwick.test:8443 HTTP/1.1",
                                 "GET http://updates.tonwick.test/latest.json HTTP/1.1"}));
    EXPECT_TRUE(rig.proxy.tunnelledHosts().isEmpty());
    EXPECT_TRUE(rig.server.requests().isEmpty());
}

TEST(Https, ALookupFollowsNoRedirectToPlainHttp) {
    HttpsTestRig rig;
    // Three answers serve two sends: the first send takes the 302 and stops there, the second
    // takes the 301 and then the 200. The 301's relative Location is resolved against the https
    // address, so it stays on https.
    rig.server.enqueue(ScriptedAnswer::respond(302, {{"Location", "http://mb.tonwick.test/ws/2/discid/x"}}));
    rig.server.enqueue(ScriptedAnswer::respond(301, {{"Location", "/ws/2/discid/y"}}));
    rig.server.enqueue(ScriptedAnswer::respond(200, {}, "{}"));
    const HttpClient client(rig.configuration().applyTo(HttpProfile::musicBrainzLookup()));

    const auto downgraded = waitForOutcome(client.send(get("https://mb.tonwick.test/ws/2/discid/w")));
    const auto followed = waitForOutcome(client.send(get("https://mb.tonwick.test/ws/2/discid/x")));

    EXPECT_EQ(urlErrorCode(downgraded), URLError::Code::insecureRedirect);
    ASSERT_TRUE(followed.value);
    EXPECT_EQ(followed.value->url, QUrl("https://mb.tonwick.test/ws/2/discid/y"));
    // A followed downgrade would have reached the proxy as a plain GET and been listed here.
    EXPECT_TRUE(rig.proxy.refusedRequests().isEmpty());
    EXPECT_EQ(rig.server.requests().size(), 3);
}

} // namespace
} // namespace tonwick
