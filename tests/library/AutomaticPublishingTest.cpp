/*
 * Tests how the model publishes waiting reports by itself: after loading, after an analysis, when
 * the switch goes on and at the end of a work unit. A test queues the server's answers, causes one
 * of these events, waits until the model is idle, and compares the requests, the messages and the
 * stored reports. A retryable failure leaves a 60-second sleep in a sleeper that the test fires by
 * hand, while other failures wait for the end of the next unit. Tests that run several cases build
 * a new fixture for each one but share the server, so they count requests from a starting value.
 */
#include "PublishingTestSupport.h"
#include "RunsFixtures.h"
#include "library/PublishingRuns.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace tonwick {
namespace {

using namespace std::chrono_literals;
using test::HeldWorkUnit;
using test::publicIDOf;
using test::publishingKey;
using test::receipt;
using test::ScriptedAnswer;
using test::sentPublicIDs;
using test::waitUntil;
using test::waitUntilIdle;

// Stands in front of the message when a retry is scheduled. Failures without a retry show the bare
// message.
const QString retryPrefix = QStringLiteral("Automatic publishing will retry. ");

// The flag has three states, and only true makes a report wait: false and an empty flag both leave
// it unsent.
TonwickReport flagged(const QString& seed, std::optional<bool> flag = true) {
    TonwickReport report = test::makeReport({.seed = seed});
    report.awaitingAutomaticPublication = flag;
    return report;
}

class AutomaticPublishing : public test::PublishingTest {
protected:
    // Loads the reports with automatic publishing on and waits for the units that loading started.
    void loadSwitchedOn(const QList<TonwickReport>& reports) {
        // Switched on before loading, so that loading itself starts the run. A test that expects a
        // request queues its answer before calling this.
        library.model->setAutomaticPublishingEnabled(true);
        library.load(reports);
        ASSERT_TRUE(waitUntilIdle(*library.model));
    }
};

TEST_F(AutomaticPublishing, TheKeyIsTheLocalOneElseTheSynchronisedOneAndNeverTheEarlierApplications) {
    // Sixteen characters repeated four times give a well-formed key of 64, distinct from the usual
    // one, so the result shows which store item was read.
    const QString other = QStringLiteral("fedcba9876543210").repeated(4);
    struct Case {
        const char* name;
        std::optional<QByteArray> local;
        std::optional<QByteArray> synchronised;
        std::optional<QByteArray> legacy;
        bool locked;
        // Empty while fails is false means that no key is available at present, which is not an
        // error.
        std::optional<QString> key;
        bool fails;
    };
    // An invalid local key is an error and does not fall through to the valid synchronised one. A
    // locked store gives no key although a good one is in it.
    const Case cases[] = {
        {"local", publishingKey.toUtf8(), other.toUtf8(), {}, false, publishingKey, false},
        {"synchronised", {}, other.toUtf8(), {}, false, other, false},
        {"earlier only", {}, {}, publishingKey.toUtf8(), false, {}, false},
        {"locked", publishingKey.toUtf8(), {}, {}, true, {}, false},
        {"invalid local", QByteArray("not a key"), other.toUtf8(), {}, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_shared<test::InMemoryKeyStore>();
        // Available in every case, so that the outcome depends on the stored items and the lock
        // alone.
        store->setSynchronizedItemsAvailable(true);
        if (c.local)
            store->add(keychainQuery(publishingKeyAccount()), *c.local);
        if (c.synchronised)
            store->add(iCloudKeyQuery(), *c.synchronised);
        if (c.legacy)
            store->add(legacyKeyQuery(), *c.legacy);
        // Locked after the items were added, so the key is there but cannot be read.
        store->setLocked(c.locked);
        std::optional<QString> key;
        bool failed = false;
        try {
            key = PublishingRuns::readAutomaticPublishingKey(PublishingKeyStore(store));
        } catch (const UserFacingError&) {
            failed = true;
        }
        EXPECT_EQ(failed, c.fails);
        EXPECT_TRUE(key == c.key); // compared without printing a key
    }
}

TEST_F(AutomaticPublishing, AfterABatchTheCompleteReportsOutsideTestFoldersArePublished) {
    const QString folder = test::freshTestFolder("files");
    // Three files, one of which may be sent: the second is kept back by its Test folder and the
    // third by being too short for a complete report.
    test::makeTone(folder + "/public.flac", 4, 440);
    test::makeTone(folder + "/Test/private.flac", 4, 550);
    test::makeTone(folder + "/short.flac", 1, 660);
    storeKey();
    // An empty library sends nothing, so the request counted below can come only from the
    // analysis.
    loadSwitchedOn({});
    // The receipt confirms one report, which has to match the number sent; a different count is
    // treated as a refused batch.
    server.enqueue(receipt(1));
    library.analyze({QUrl::fromLocalFile(folder)});
    TonwickModel& model = *library.model;
    ASSERT_TRUE(waitUntilIdle(model));

    EXPECT_EQ(model.status(), "1 report published to Tonwick.");
    EXPECT_EQ(model.automaticPublishingIssue(), std::nullopt);
    ASSERT_EQ(server.requests().size(), 1);
    ASSERT_EQ(library.storedReports().size(), 3);
    for (const TonwickReport& stored : library.storedReports()) {
        SCOPED_TRACE(stored.metadata.title.toStdString());
        if (stored.metadata.title == "public") {
            EXPECT_EQ(sentPublicIDs(server.requests()[0]), QStringList{publicIDOf(stored)});
            EXPECT_EQ(stored.publicID, publicIDOf(stored));
        } else {
            EXPECT_EQ(stored.publicID, std::nullopt);
        }
        // The flag is cleared on all three reports, including the two that were not sent, so later
        // runs do not pick them up.
        EXPECT_EQ(stored.awaitingAutomaticPublication, std::nullopt);
        // The report in the model's list must equal the stored one, so that memory and disk agree
        // after the run.
        EXPECT_EQ(library.listed(stored.id), stored);
    }
}

TEST_F(AutomaticPublishing, OnlyReportsWaitingForItAreSentAndOnlyWhileTheSwitchIsOn) {
    TonwickReport waiting = flagged("waiting");
    TonwickReport privateOne = flagged("private");
    // This report and the incomplete one carry the flag like the first, so what keeps them back is
    // privacy here and the missing true peak there.
    privateOne.isPrivate = true;
    TonwickReport incomplete = flagged("incomplete");
    incomplete.measurement.truePeak.reset();
    const QList<TonwickReport> reports{waiting, flagged("not waiting", false),
                                       flagged("unflagged", std::nullopt), privateOne, incomplete};
    storeKey();

    // Off: loading starts nothing.
    library.load(reports);
    ASSERT_TRUE(waitUntilIdle(*library.model));
    EXPECT_TRUE(server.requests().isEmpty());

    // On: the switch starts the run at once.
    server.enqueue(receipt(1));
    library.model->setAutomaticPublishingEnabled(true);
    ASSERT_TRUE(waitUntilIdle(*library.model));
    ASSERT_EQ(server.requests().size(), 1);
    // Five reports were loaded and one ID is sent: two lack a true flag, one is private and one is
    // incomplete.
    EXPECT_EQ(sentPublicIDs(server.requests()[0]), QStringList{publicIDOf(waiting)});
    EXPECT_EQ(library.model->status(), "1 report published to Tonwick.");
    // The incomplete report is stored unchanged and so keeps its flag, yet it must not cause
    // another request.
    EXPECT_EQ(library.storedReport(incomplete.id), incomplete);

    // Nothing waits any more: the end of a manual unit starts nothing.
    { HeldWorkUnit unit(*library.model); }
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(AutomaticPublishing, RetryableFailuresAreRetriedOnceSixtySecondsLater) {
    struct Case {
        const char* name;
        std::optional<ScriptedAnswer> answer; // none: no key is stored, only the earlier application's
        QString message;
    };
    const Case cases[] = {
        {"429", ScriptedAnswer::respond(429),
         "Tonwick received too many requests. Wait a minute before publishing again."},
        {"503", ScriptedAnswer::respond(503),
         "The Tonwick publishing service is unavailable. Try again shortly."},
        {"transport", ScriptedAnswer::closeEarly("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n{"),
         "The network connection was lost"},
        // Sent once: the retry a minute later is the only repeat.
        {"closed before answering", ScriptedAnswer::closeEarly(), "The network connection was lost"},
        {"no key", std::nullopt, "Waiting for an available Tonwick publishing key."},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture gives each case its own model, key store and sleeper, while the connection
        // leads to the shared server.
        test::ModelFixture fixture(library.connection);
        const TonwickReport report = flagged(QStringLiteral("round%1").arg(round++));
        if (c.answer) {
            PublishingKeyStore(fixture.keyStore).saveKey(publishingKey);
            server.enqueue(*c.answer);
        } else {
            fixture.keyStore->add(legacyKeyQuery(), publishingKey.toUtf8());
        }
        // The server keeps counting across cases. Each answered case adds a failed request and its
        // retry, so the second starts at 2 and the one without a key at 8.
        const qsizetype before = server.requests().size();
        TonwickModel& model = *fixture.model;
        model.setAutomaticPublishingEnabled(true);
        fixture.load({report});
        ASSERT_TRUE(waitUntilIdle(model));

        ASSERT_TRUE(model.automaticPublishingIssue());
        // Only the start is compared, because the text after the transport message can vary.
        EXPECT_TRUE(model.automaticPublishingIssue()->startsWith(retryPrefix + c.message))
            << model.automaticPublishingIssue()->toStdString();
        // A failure of automatic publishing is reported in its own field and leaves the general
        // issue and the status alone.
        EXPECT_EQ(model.issue(), std::nullopt);
        EXPECT_EQ(model.status(), "");
        // The model is idle while the retry sleeps, so waiting for idle does not cover this and
        // the sleep is awaited separately.
        ASSERT_TRUE(waitUntil([&] { return fixture.sleeper.pendingCount() == 1; }));
        EXPECT_EQ(fixture.sleeper.requested(), std::vector<std::chrono::milliseconds>{60s});
        EXPECT_EQ(server.requests().size(), before + (c.answer ? 1 : 0));

        // While the retry waits, the end of a manual unit starts nothing.
        { HeldWorkUnit unit(model); }
        // The report is still waiting, but a pending retry holds back the run that the end of a
        // unit would otherwise start.
        EXPECT_EQ(server.requests().size(), before + (c.answer ? 1 : 0));
        EXPECT_EQ(fixture.sleeper.pendingCount(), 1);

        // The retry publishes once the service answers and a key has arrived.
        PublishingKeyStore(fixture.keyStore).saveKey(publishingKey);
        server.enqueue(receipt(1));
        fixture.sleeper.fireAll();
        // Being idle is not enough, because the model is also idle before the retry begins. The
        // status was empty until now, so a text in it marks the end of the run.
        ASSERT_TRUE(waitUntil([&] { return !model.isBusy() && !model.status().isEmpty(); }));
        EXPECT_EQ(model.status(), "1 report published to Tonwick.");
        EXPECT_EQ(model.automaticPublishingIssue(), std::nullopt);
        EXPECT_EQ(fixture.storedReport(report.id).publicID, publicIDOf(report));
        // Still the one sleep from the failure: a successful retry schedules no further one.
        EXPECT_EQ(fixture.sleeper.requested().size(), 1u);
    }
}

TEST_F(AutomaticPublishing, OtherFailuresAreShownWithoutARetry) {
    struct Case {
        const char* name;
        std::optional<ScriptedAnswer> answer; // none: the stored key is not a key
        QString message;
    };
    // A 200 answer can fail too: it confirms 0 reports where 1 was sent, so the batch counts as
    // refused.
    const Case cases[] = {
        {"401", ScriptedAnswer::respond(401), "Tonwick rejected the publishing key."},
        {"400", ScriptedAnswer::respond(400), "The Tonwick publishing service is unavailable. Try again."},
        {"refused batch", ScriptedAnswer::respond(200, {}, R"({"published": 0})"),
         "Tonwick didn’t accept the entire batch. You can try it again."},
        {"unreadable key", std::nullopt, "The Tonwick publishing key couldn’t be read from the keyring."},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ModelFixture fixture(library.connection);
        const TonwickReport report = flagged(QStringLiteral("round%1").arg(round++));
        if (c.answer) {
            PublishingKeyStore(fixture.keyStore).saveKey(publishingKey);
            server.enqueue(*c.answer);
        } else {
            fixture.keyStore->add(keychainQuery(publishingKeyAccount()), "not a key");
        }
        TonwickModel& model = *fixture.model;
        // An issue from other work is already present, and the automatic failure must still appear
        // in its own field.
        model.setIssue(QStringLiteral("Earlier issue"));
        model.setAutomaticPublishingEnabled(true);
        fixture.load({report});
        ASSERT_TRUE(waitUntilIdle(model));

        EXPECT_EQ(model.automaticPublishingIssue(), c.message);
        EXPECT_TRUE(fixture.sleeper.requested().empty());
        // The report is stored unchanged and keeps its flag, which is what lets a later run pick
        // it up.
        EXPECT_EQ(fixture.storedReport(report.id), report);

        // The end of the next manual unit tries again.
        const qsizetype before = server.requests().size();
        // Gives the last case a readable key in place of the broken one, so that the next run can
        // succeed.
        PublishingKeyStore(fixture.keyStore).saveKey(publishingKey);
        server.enqueue(receipt(1));
        { HeldWorkUnit unit(model); }
        // The unit ended at its closing brace and that started the run, which is awaited here. No
        // sleep has to be fired, unlike after a retryable failure.
        ASSERT_TRUE(waitUntilIdle(model));
        EXPECT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(model.status(), "1 report published to Tonwick.");
    }
}

TEST_F(AutomaticPublishing, SwitchingOffCancelsThePendingRetry) {
    storeKey();
    server.enqueue(ScriptedAnswer::respond(503));
    loadSwitchedOn({flagged("waiting")});
    TonwickModel& model = *library.model;
    // The failed run has ended and its retry is now asleep, so there is something to cancel.
    ASSERT_TRUE(waitUntil([&] { return library.sleeper.pendingCount() == 1; }));

    model.setAutomaticPublishingEnabled(false);
    EXPECT_EQ(model.automaticPublishingIssue(), std::nullopt);
    // The issue is gone as soon as the setter returns, but the sleep may end a little later, so
    // its removal is awaited.
    ASSERT_TRUE(waitUntil([&] { return library.sleeper.pendingCount() == 0; }));
    // Fires the sleeper and runs the pending events, so that a retry that survived the switch
    // would show up as a busy model or a second request.
    library.sleeper.fireAll();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.isBusy());
    EXPECT_EQ(server.requests().size(), 1);

    // Switched on again, nothing waits for a retry: the run starts at once.
    server.enqueue(receipt(1));
    model.setAutomaticPublishingEnabled(true);
    ASSERT_TRUE(waitUntilIdle(model));
    // One request failed before the switch went off, and one was sent after it came back on.
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(model.status(), "1 report published to Tonwick.");
}

} // namespace
} // namespace tonwick
