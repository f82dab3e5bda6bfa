/*
 * Fetches the release record through the HTTPS rig and checks both the request sent and the
 * result. A test queues scripted answers, calls fetch(), which waits for the task and returns its
 * value or error, and then reads what the server and the proxy recorded. An answer has to be
 * queued before the fetch that uses it. Refused answers end in the self-updater's download error,
 * whereas validation, decoding, transport and cancellation errors keep their own types.
 */
#include "update/ReleaseFeed.h"

#include "platform/http/HttpError.h"
#include "platform/work/Cancellation.h"
#include "support/HttpsTestRig.h"
#include "support/TaskOutcome.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tonwick {
namespace {

using test::ScriptedAnswer;

// The notes are null, not absent, and have to decode to no notes. The checksum is sixteen digits
// repeated four times, the 64 of a SHA-256 in hex.
const QByteArray goodRecord = R"({"version": "2.1",
    "url": "https://downloads.larkmoor.org/utilities/tonwick/2.1/Tonwick-2.1.zip",
    "notes": null,
    "sha256": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"})";

ScriptedAnswer json200(const QByteArray& body) {
    return ScriptedAnswer::respond(200, {{"Content-Type", "application/json"}}, body);
}

// The record padded with spaces to exactly `size` bytes.
QByteArray recordOfSize(qsizetype size) {
    // JSON allows trailing spaces, so only the length changes. The size must not be below the
    // record's own.
    return goodRecord + QByteArray(size - goodRecord.size(), ' ');
}

class ReleaseFeed : public ::testing::Test {
protected:
    test::TaskOutcome<PublicAppRelease> fetch(std::stop_token token = {}) {
        return test::waitForOutcome(
            fetchLatestRelease("tonwick", token, rig.configuration().applyTo(HttpProfile::releaseFeed())));
    }

    // The case of the self-updater error the fetch ended with.
    std::optional<QorvelSelfUpdaterError::Case> downloadRefusal() {
        // Empty both for a successful fetch and for an error of another type, so a comparison with
        // a case fails in either event.
        const auto outcome = fetch();
        const auto* error = outcome.errorAs<QorvelSelfUpdaterError>();
        return error ? std::optional(error->errorCase()) : std::nullopt;
    }

    test::HttpsTestRig rig{{"larkmoor.org", "*.larkmoor.org"}};
};

TEST_F(ReleaseFeed, FetchesTheProductsRecordFromTheFeedHost) {
    rig.server.enqueue(json200(goodRecord));
    const auto outcome = fetch();
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(outcome.value->version, "2.1");
    EXPECT_EQ(outcome.value->notes, std::nullopt);
    EXPECT_EQ(rig.proxy.tunnelledHosts(), QStringList{"updates.larkmoor.org"});
    ASSERT_EQ(rig.server.requests().size(), 1);
    const test::RecordedRequest& request = rig.server.requests().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/tonwick/latest.json");
    EXPECT_EQ(request.headerValues("Accept"), QList<QByteArray>{"application/json"});
    EXPECT_TRUE(request.headerValues("Cookie").isEmpty());
}

TEST_F(ReleaseFeed, ABodyJustBelowTheLimitIsRead) {
    // The limit itself is excluded: 63999 bytes are read, while 64000 are refused in the next
    // test.
    rig.server.enqueue(json200(recordOfSize(63999)));
    EXPECT_TRUE(fetch().value);
}

TEST_F(ReleaseFeed, RefusesAnswersThatAreNotTheRecordAskedFor) {
    // The 500 and the 301 carry a good record, so the status alone must refuse them; 204 is a
    // success status without a record.
    const ScriptedAnswer answers[] = {
        ScriptedAnswer::respond(404, {}, "not here"),
        ScriptedAnswer::respond(500, {}, goodRecord),
        ScriptedAnswer::respond(204),
        ScriptedAnswer::respond(302, {{"Location", "https://updates.larkmoor.org/tonwick/latest.json"}}),
        ScriptedAnswer::respond(301, {{"Location", "https://updates.larkmoor.org/tonwick/other.json"}},
                                goodRecord),
        json200(recordOfSize(64000)),
        json200(recordOfSize(200000)),
    };
    for (const ScriptedAnswer& answer : answers) {
        rig.server.enqueue(answer);
        EXPECT_EQ(downloadRefusal(), QorvelSelfUpdaterError::download) << answer.bytes.left(40).toStdString();
    }
    // No redirect was followed: one request per answer.
    EXPECT_EQ(rig.server.requests().size(), std::size(answers));
}

TEST_F(ReleaseFeed, ValidationAndDecodingErrorsPassThrough) {
    QByteArray otherHost = goodRecord;
    // Only the download host changes, so the record still decodes and the error comes from its
    // validation.
    otherHost.replace("downloads.larkmoor.org", "cdn.larkmoor.org");
    rig.server.enqueue(json200(otherHost));
    const auto invalid = fetch();
    ASSERT_TRUE(invalid.errorAs<QorvelManagedInstallError>());
    EXPECT_EQ(invalid.errorAs<QorvelManagedInstallError>()->errorCase(),
              QorvelManagedInstallError::invalidRelease);

    rig.server.enqueue(json200(R"({"version": "2.1"})"));
    EXPECT_TRUE(fetch().errorAs<nlohmann::json::exception>());
}

TEST_F(ReleaseFeed, TransportFailuresAndCancellationPassThrough) {
    // Promises 500 bytes and closes the connection after a few.
    rig.server.enqueue(
        ScriptedAnswer::closeEarly("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n{\"version\""));
    EXPECT_TRUE(fetch().errorAs<URLError>());

    rig.server.enqueue(ScriptedAnswer::silence());
    std::stop_source stop;
    // The server never answers, so the stop after 100 ms is what ends this fetch.
    QTimer::singleShot(100, [&stop] { stop.request_stop(); });
    EXPECT_TRUE(fetch(stop.get_token()).errorAs<CancellationError>());
}

TEST_F(ReleaseFeed, TheAddressIsTheProductBelowTheFeedBase) {
    EXPECT_EQ(releaseFeedBaseURL(), QUrl("https://updates.larkmoor.org/"));
    rig.server.enqueue(json200(goodRecord));
    // Another host and a base with a path of its own: "/feeds/" is kept in front of
    // "tonwick/latest.json".
    const auto outcome = test::waitForOutcome(
        fetchLatestRelease("tonwick", {}, rig.configuration().applyTo(HttpProfile::releaseFeed()),
                           QUrl("https://www.larkmoor.org/feeds/")));
    EXPECT_TRUE(outcome.value);
    EXPECT_EQ(rig.proxy.tunnelledHosts(), QStringList{"www.larkmoor.org"});
    EXPECT_EQ(rig.server.requests().first().target, "/feeds/tonwick/latest.json");
}

} // namespace
} // namespace tonwick
