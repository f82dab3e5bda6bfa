/*
 * Drives the state behind the publishing sheet without any widgets, against a scripted server and
 * a key store supplied by the fixtures. Opening it with ready reports starts a search for a saved
 * key; depending on the result, the primary action hands the key over or first checks and saves a
 * typed one. Handed-over keys and opened reports land in two vectors that the tests inspect. Work
 * finishes through the event loop, so a test waits for checkingKey() or connecting() to turn false
 * before it looks at the outcome.
 */
#include "interface/publishing/PublishingReviewState.h"

#include "PublishingViewFixtures.h"
#include "support/SampleReports.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tonwick {
namespace {

using test::makeReport;
using test::publishingKey;
using test::ScriptedAnswer;
using test::settles;

// The message for a key that is malformed and therefore fails before a request is sent.
const QString badKey = QStringLiteral("Enter the 64-character hexadecimal publishing key for Tonwick.");

// Owns the state together with the services it talks to. The services are declared before the
// state, so they are still alive when the state is destroyed.
class PublishingReviewStateTest : public ::testing::Test {
protected:
    // The sheet's state over the reports, with the ready ones as the model would give them.
    PublishingReviewState& open(QList<TonwickReport> reports, QList<TonwickReport> ready) {
        // A further call replaces the state and ends the previous one, so a reference returned
        // earlier must no longer be used.
        state = std::make_unique<PublishingReviewState>(std::move(reports), std::move(ready),
                                                        services.reviewSetup(opened, published));
        // The search is a separate step after construction. Its result is not there yet when this
        // returns, which lets tests look at the checking phase.
        state->loadSavedKey();
        return *state;
    }
    // Opens the state and waits for its key search.
    PublishingReviewState& openSearched(QList<TonwickReport> reports, QList<TonwickReport> ready) {
        // The local name hides the member vector of opened reports; here it is the state.
        PublishingReviewState& opened = open(std::move(reports), std::move(ready));
        EXPECT_TRUE(settles([&] { return !opened.checkingKey(); }));
        return opened;
    }
    // Demands exactly one handover, so publishing twice with the right key fails as well.
    bool publishedOnly(const QString& key) const { return published.size() == 1 && published[0] == key; }

    test::PublishingServices services;
    std::unique_ptr<PublishingReviewState> state;
    std::vector<TonwickReport> opened;
    std::vector<QString> published;
};

// The seeds depend on the index alone, so two calls with the same count describe the same reports
// and can serve as both the full list and the ready list.
QList<TonwickReport> ready(int count) {
    QList<TonwickReport> reports;
    for (int i = 0; i < count; ++i)
        reports << makeReport({.seed = "ready" + QString::number(i)});
    return reports;
}

TEST_F(PublishingReviewStateTest, NothingToReview) {
    PublishingReviewState& review = open({}, {});
    // Lets queued work run, so that a search started by mistake would show up in the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(review.ready().isEmpty());
    EXPECT_TRUE(review.incompleteReports().isEmpty());
    EXPECT_EQ(review.primaryActionTitle(), "Publish 0 Reports");
    EXPECT_FALSE(review.canPublish());
    EXPECT_FALSE(review.showsKeyField());
    EXPECT_FALSE(review.showsActivity());
    // The height without the key field; with the field it is 510.
    EXPECT_EQ(review.sheetHeight(), 440);
    // The action must do nothing here, even when called despite canPublish() being false.
    review.primaryAction();
    EXPECT_TRUE(published.empty());
}

TEST_F(PublishingReviewStateTest, AStoredKeyIsHandedOverWithoutAnyRequest) {
    services.storeLocalKey();
    const QList<TonwickReport> one = ready(1);
    PublishingReviewState& review = open(one, one);
    // The event loop has not run since the state was opened, so the search is still under way and
    // publishing is blocked.
    EXPECT_TRUE(review.checkingKey());
    EXPECT_TRUE(review.showsActivity());
    EXPECT_EQ(review.primaryActionTitle(), "Publish 1 Report");
    EXPECT_FALSE(review.canPublish());
    ASSERT_TRUE(settles([&] { return !review.checkingKey(); }));

    EXPECT_TRUE(review.hasSavedKey());
    EXPECT_EQ(review.primaryActionTitle(), "Publish 1 Report");
    EXPECT_TRUE(review.canPublish());
    EXPECT_FALSE(review.showsKeyField());
    EXPECT_EQ(review.sheetHeight(), 440);
    review.primaryAction();
    EXPECT_TRUE(publishedOnly(publishingKey));
    // A key from the local store is used as it is; the server is not asked to confirm it again.
    EXPECT_TRUE(services.server.requests().isEmpty());
}

// The rip folder can make a report ready while the sheet is open with nothing to publish.
TEST_F(PublishingReviewStateTest, TheKeySearchStartsWhenTheFirstReportBecomesReady) {
    services.storeLocalKey();
    PublishingReviewState& review = open({}, {});
    // A key is in the store, so a search started too early would find it. The pause gives it time
    // to show.
    QTest::qWait(50);
    EXPECT_FALSE(review.showsActivity());

    const QList<TonwickReport> one = ready(1);
    // The change from no ready report to one starts the search, without another call to
    // loadSavedKey().
    review.setReports(one, one);
    EXPECT_TRUE(review.showsActivity());
    ASSERT_TRUE(settles([&] { return !review.checkingKey(); }));

    EXPECT_TRUE(review.hasSavedKey());
    EXPECT_FALSE(review.showsActivity());
    EXPECT_TRUE(review.canPublish());
    review.primaryAction();
    EXPECT_TRUE(publishedOnly(publishingKey));
    EXPECT_TRUE(services.server.requests().isEmpty());
}

TEST_F(PublishingReviewStateTest, AnEarlierApplicationsKeyIsCheckedAndSavedWhenTheSheetOpens) {
    services.storeEarlierKey();
    // The answer is queued before opening, because here the search itself sends the request.
    services.server.enqueue(test::authorized());
    PublishingReviewState& review = openSearched(ready(2), ready(2));
    EXPECT_TRUE(review.hasSavedKey());
    EXPECT_EQ(review.keyIssue(), std::nullopt);
    EXPECT_EQ(review.primaryActionTitle(), "Publish 2 Reports");
    ASSERT_EQ(services.server.requests().size(), 1);
    EXPECT_TRUE(services.sentKey(services.server.requests()[0], publishingKey));
    // After the server's confirmation the key is also written to the local store, where the next
    // search can find it without a request.
    EXPECT_TRUE(services.localKeyIs(publishingKey));
    review.primaryAction();
    EXPECT_TRUE(publishedOnly(publishingKey));
}

TEST_F(PublishingReviewStateTest, ATypedKeyIsTrimmedLowerCasedCheckedAndSavedBeforeItIsHandedOver) {
    PublishingReviewState& review = openSearched(ready(3), ready(3));
    EXPECT_FALSE(review.hasSavedKey());
    EXPECT_TRUE(review.showsKeyField());
    EXPECT_EQ(review.sheetHeight(), 510);
    EXPECT_EQ(review.primaryActionTitle(), "Connect & Publish");
    EXPECT_FALSE(review.canPublish());
    // Whitespace alone counts as an empty field, so the action stays blocked and no check begins.
    review.setEnteredKey(QStringLiteral(" \n\t "));
    EXPECT_FALSE(review.canPublish());
    review.primaryAction();
    EXPECT_FALSE(review.connecting());

    services.server.enqueue(test::authorized());
    // Spaces, upper case and the line break imitate a pasted key. The server and the store must
    // both receive the normalized form.
    review.setEnteredKey("  " + publishingKey.toUpper() + "\n");
    EXPECT_TRUE(review.canPublish());
    review.primaryAction();
    EXPECT_TRUE(review.connecting());
    // While the check runs a second press must not start another one.
    EXPECT_FALSE(review.canPublish());
    EXPECT_TRUE(review.showsActivity());
    ASSERT_TRUE(settles([&] { return !review.connecting(); }));

    EXPECT_TRUE(publishedOnly(publishingKey));
    // The typed key is cleared once it has been saved and handed over.
    EXPECT_EQ(review.enteredKey(), "");
    EXPECT_EQ(review.keyIssue(), std::nullopt);
    ASSERT_EQ(services.server.requests().size(), 1);
    EXPECT_TRUE(services.sentKey(services.server.requests()[0], publishingKey));
    EXPECT_TRUE(services.localKeyIs(publishingKey));
}

TEST_F(PublishingReviewStateTest, AKeyThatFailsItsCheckStaysInTheFieldWithTheReason) {
    struct Case {
        QString typed;
        // Without a value the case expects the key to be refused locally, so no request may reach
        // the server.
        std::optional<ScriptedAnswer> answer;
        QString issue;
    };
    // In order: a key of 40 characters instead of 64, a refusal by status, a successful status
    // whose body denies the authorization, and a body cut off after one of its 30 announced bytes.
    const Case cases[] = {
        {publishingKey.left(40), std::nullopt, badKey},
        {publishingKey, ScriptedAnswer::respond(401), "Tonwick rejected the publishing key."},
        {publishingKey, ScriptedAnswer::respond(200, {}, R"({"authorized": false})"),
         "Tonwick didn’t confirm the publishing connection."},
        {publishingKey, ScriptedAnswer::closeEarly("HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\n{"),
         "The network connection was lost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.issue.toStdString());
        PublishingReviewState& review = openSearched(ready(1), ready(1));
        // The server is shared by all cases and keeps its requests, so the count is compared with
        // the state before the attempt.
        const qsizetype before = services.server.requests().size();
        if (c.answer)
            services.server.enqueue(*c.answer);
        review.setEnteredKey(c.typed);
        review.primaryAction();
        ASSERT_TRUE(settles([&] { return !review.connecting(); }));
        ASSERT_TRUE(review.keyIssue());
        // Compared as a beginning, because the message may continue after the expected words.
        EXPECT_TRUE(review.keyIssue()->startsWith(c.issue)) << review.keyIssue()->toStdString();
        EXPECT_EQ(review.enteredKey(), c.typed);
        EXPECT_TRUE(review.canPublish());
        EXPECT_EQ(services.server.requests().size(), before + (c.answer ? 1 : 0));
        EXPECT_TRUE(published.empty());
        EXPECT_FALSE(services.hasLocalKey());

        // The next attempt clears the reason when it starts.
        review.setEnteredKey(publishingKey.left(40));
        review.primaryAction();
        // Checked before the event loop runs again, since the short key will fail too and bring
        // back a reason.
        EXPECT_EQ(review.keyIssue(), std::nullopt);
        // The attempt has to finish before the next round replaces the state.
        ASSERT_TRUE(settles([&] { return !review.connecting(); }));
    }
}

TEST_F(PublishingReviewStateTest, AConfirmedKeyThatCannotBeSavedIsNotHandedOver) {
    PublishingReviewState& review = openSearched(ready(1), ready(1));
    // Forced after the search has ended, so the failure hits the saving of the key and not the
    // reading.
    services.store->forceStatus(KeyStatus::failed);
    services.server.enqueue(test::authorized());
    review.setEnteredKey(publishingKey);
    review.primaryAction();
    ASSERT_TRUE(settles([&] { return !review.connecting(); }));
    EXPECT_EQ(review.keyIssue(), "The Tonwick publishing key couldn’t be saved to the keyring.");
    // The server confirmed the key, yet nothing is published, because the handover waits for a
    // successful save.
    EXPECT_TRUE(published.empty());
}

TEST_F(PublishingReviewStateTest, AKeyStoreFailureWhileSearchingShowsAndLeavesTheFieldToTheUser) {
    // The entry exists but does not hold a valid key. This must be reported as a read failure, not
    // treated as an absent key.
    services.store->add(keychainQuery(publishingKeyAccount()), "not a key");
    PublishingReviewState& review = openSearched(ready(1), ready(1));
    EXPECT_EQ(review.keyIssue(), "The Tonwick publishing key couldn’t be read from the keyring.");
    EXPECT_FALSE(review.hasSavedKey());
    EXPECT_TRUE(review.showsKeyField());
}

TEST_F(PublishingReviewStateTest, ClosingTheSheetDuringACheckCancelsItSilentlyAndSavesNothing) {
    PublishingReviewState& review = openSearched(ready(1), ready(1));
    // The server accepts the request and never answers, which keeps the check pending until the
    // sheet closes.
    services.server.enqueue(ScriptedAnswer::silence());
    review.setEnteredKey(publishingKey);
    review.primaryAction();
    // Waits until the request has arrived, so that closing interrupts a check in progress and not
    // one yet to start.
    ASSERT_TRUE(settles([&] { return services.server.requests().size() == 1; }));
    review.sheetClosed();
    EXPECT_FALSE(review.connecting());
    ASSERT_TRUE(settles([&] { return services.server.openConnections() == 0; }));
    // Leaves time for a late result, which must neither set an issue nor save or hand over the
    // key.
    QTest::qWait(50);
    EXPECT_EQ(review.keyIssue(), std::nullopt);
    EXPECT_TRUE(published.empty());
    EXPECT_FALSE(services.hasLocalKey());
}

TEST_F(PublishingReviewStateTest, PrivateAndPublishedReportsAreCountedButListedNowhere) {
    TonwickReport readyOne = makeReport({.seed = "ready"});
    TonwickReport privateOne = makeReport({.seed = "private"});
    privateOne.isPrivate = true;
    TonwickReport publishedOne = makeReport({.seed = "published"});
    publishedOne.publicID = QStringLiteral("abc");
    TonwickReport noSpectrum = makeReport({.seed = "no spectrum"});
    noSpectrum.measurement.spectrum.reset();
    // The copy is private already; it needs an ID of its own to count as a separate report, and it
    // also loses a measurement.
    TonwickReport privateIncomplete = privateOne;
    privateIncomplete.id = "private incomplete";
    privateIncomplete.measurement.truePeak.reset();
    PublishingReviewState& review =
        open({noSpectrum, readyOne, privateOne, publishedOne, privateIncomplete}, {readyOne});

    // Both private reports count, whether complete or not. The incomplete one is missing from the
    // list below, since being private takes precedence.
    EXPECT_EQ(review.localOnlyCount(), 2);
    EXPECT_EQ(review.alreadyPublishedCount(), 1);
    ASSERT_EQ(review.incompleteReports().size(), 1);
    EXPECT_EQ(review.incompleteReports()[0], noSpectrum);
    EXPECT_EQ(noSpectrum.missingMeasurements(), QStringList{"Frequency spectrum"});
    // The request is passed on to the callback, which records the report in the vector.
    review.openReport(noSpectrum);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], noSpectrum);

    // The lists follow the library.
    review.setReports({readyOne}, {readyOne});
    EXPECT_TRUE(review.incompleteReports().isEmpty());
    EXPECT_EQ(review.localOnlyCount(), 0);
}

} // namespace
} // namespace tonwick
