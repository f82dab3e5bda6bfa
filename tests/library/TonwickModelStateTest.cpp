/*
 * Checks the state that a TonwickModel shows to its observers: the starting values, which setters
 * emit a change signal, what the selection and publishing queries return, and how the automatic
 * publishing switch treats a running unit of work. Every test builds its own ModelFixture, whose
 * model stays in the loading state until load() is called. The switch also lives in QSettings and
 * so outlasts a fixture; the tests that turn it on remove the key before they end. Units of work
 * wait on the fixture's manual sleeper, so a test decides when they finish.
 */
#include "support/ModelFixture.h"

#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

// QSettings cannot be copied; the return works because the object is constructed directly in the
// caller. The two names have to match the store that the model writes to, or the checks on the key
// would look in the wrong place.
QSettings userDefaults() {
    return QSettings(QStringLiteral("Qorvel"), QStringLiteral("Tonwick"));
}

TEST(TonwickModelState, StartsEmptyAndLoading) {
    // The model takes the switch from the settings when it is created, so the key has to go before
    // the fixture is built.
    userDefaults().remove("automaticPublishingEnabled");
    test::ModelFixture t;
    const TonwickModel& model = *t.model;
    EXPECT_TRUE(model.reports().isEmpty());
    EXPECT_TRUE(model.selection().isEmpty());
    EXPECT_FALSE(model.progress());
    EXPECT_TRUE(model.status().isEmpty());
    EXPECT_TRUE(model.queuedRemovalIDs().isEmpty());
    EXPECT_FALSE(model.issue());
    EXPECT_TRUE(model.loading());
    EXPECT_FALSE(model.loaded());
    EXPECT_FALSE(model.work());
    EXPECT_FALSE(model.automaticPublishingEnabled());
    EXPECT_FALSE(model.publishingAutomatically());
    EXPECT_FALSE(model.automaticPublishingIssue());
    EXPECT_FALSE(model.ripWatch());
    EXPECT_FALSE(model.ripWatchIssue());
    // There is no unit of work yet, so loading alone is enough to make the model busy.
    EXPECT_TRUE(model.isBusy());

    EXPECT_EQ(model.connection().baseURL(), defaultBaseURL());
    const HttpProfile& profile = model.connection().session().profile();
    EXPECT_EQ(profile.redirects, HttpProfile::Redirects::notFollowed);
    EXPECT_EQ(profile.idleTimeout, std::chrono::seconds(25));
    EXPECT_EQ(profile.totalTimeout, std::chrono::seconds(45));
    EXPECT_TRUE(profile.additionalCertificateAuthorities.isEmpty());
    EXPECT_FALSE(profile.proxy);
}

TEST(TonwickModelState, EqualAssignmentsNotifyNobody) {
    test::ModelFixture t;
    TonwickModel& model = *t.model;
    QSignalSpy selection(&model, &TonwickModel::selectionChanged);
    QSignalSpy issue(&model, &TonwickModel::issueChanged);
    QSignalSpy automaticIssue(&model, &TonwickModel::automaticPublishingIssueChanged);

    // These three values equal the ones a new model starts with, so none of the setters has a
    // change to report.
    model.setSelection({});
    model.setIssue(std::nullopt);
    model.setAutomaticPublishingIssue(std::nullopt);
    EXPECT_EQ(selection.count() + issue.count() + automaticIssue.count(), 0);

    model.setSelection({"a"});
    model.setSelection({"a"});
    EXPECT_EQ(selection.count(), 1);
    model.setSelection({"b"}); // same count, other member
    EXPECT_EQ(selection.count(), 2);

    // From no issue to "x" is the first signal, "x" again gives none, "x" to an empty string is
    // the second, and the empty string to no value at all is the third.
    model.setIssue(QString("x"));
    model.setIssue(QString("x"));
    model.setIssue(QString()); // present but empty differs from both
    model.setIssue(std::nullopt);
    EXPECT_EQ(issue.count(), 3);

    model.setAutomaticPublishingIssue(QString("y"));
    model.setAutomaticPublishingIssue(QString("y"));
    EXPECT_EQ(automaticIssue.count(), 1);
    EXPECT_EQ(model.automaticPublishingIssue(), QString("y"));
}

TEST(TonwickModelState, SelectedReportNeedsExactlyOneListedIdentity) {
    test::ModelFixture t;
    const TonwickReport a = test::makeReport({.seed = "a", .measuredAt = 2000});
    const TonwickReport b = test::makeReport({.seed = "b", .measuredAt = 1000});
    t.load({a, b});
    TonwickModel& model = *t.model;

    struct Case {
        QSet<QString> selection;
        std::optional<QString> expected;
    };
    // No id, two listed ids and one unlisted id all give no report. Only a single id that is also
    // in the loaded list gives one.
    for (const Case& c : {Case{{}, std::nullopt}, Case{{a.id, b.id}, std::nullopt},
                          Case{{"unknown"}, std::nullopt}, Case{{b.id}, b.id}, Case{{a.id}, a.id}}) {
        model.setSelection(c.selection);
        const std::optional<TonwickReport> selected = model.selectedReport();
        // Comparing optional ids lets one check cover both outcomes: an absent report has to match
        // an absent expectation.
        EXPECT_EQ(selected ? std::optional(selected->id) : std::nullopt, c.expected);
    }
}

TEST(TonwickModelState, BusyWhileLoadingAndWhileAUnitRuns) {
    test::ModelFixture t;
    TonwickModel& model = *t.model;
    EXPECT_TRUE(model.isBusy());
    t.load();
    EXPECT_FALSE(model.isBusy());

    // The operation refers to the fixture, so the unit has to end before the fixture goes away.
    model.startWork("Waiting…", TonwickModel::WorkKind::user, [&t](std::stop_token token) {
        return t.sleeper.sleeper()(std::chrono::milliseconds(1), token);
    });
    EXPECT_TRUE(model.isBusy());
    // The operation begins on a later turn of the event loop, so its sleep has to be pending
    // before fireAll has anything to end.
    ASSERT_TRUE(test::waitUntil([&] { return t.sleeper.pendingCount() == 1; }));
    t.sleeper.fireAll();
    EXPECT_TRUE(test::waitUntilIdle(model));
}

TEST(TonwickModelState, PublishableReportsAreCompletePrivateFreeAndUnpublished) {
    test::ModelFixture t;
    // The three reports left out each miss one condition: one is private, one already has a public
    // ID and one lacks its loudness range.
    TonwickReport complete1 = test::makeReport({.seed = "complete1", .measuredAt = 5000});
    TonwickReport privateOne = test::makeReport({.seed = "private", .measuredAt = 4000});
    privateOne.isPrivate = true;
    TonwickReport published = test::makeReport({.seed = "published", .measuredAt = 3000});
    published.publicID = QString(64, 'a');
    TonwickReport incomplete = test::makeReport({.seed = "incomplete", .measuredAt = 2000});
    incomplete.measurement.loudnessRange.reset();
    TonwickReport complete2 = test::makeReport({.seed = "complete2", .measuredAt = 1000});
    // The list goes in oldest first, from 1000 to 5000, while the result is expected newest first:
    // complete1 (5000) before complete2 (1000).
    t.load({complete2, incomplete, published, privateOne, complete1});

    QStringList ids;
    for (const TonwickReport& report : t.model->publishableReports())
        ids << report.id;
    EXPECT_EQ(ids, (QStringList{complete1.id, complete2.id}));
}

TEST(TonwickModelState, AutomaticPublishingSwitchIsStoredOnlyWhenItChanges) {
    userDefaults().remove("automaticPublishingEnabled");
    {
        test::ModelFixture t;
        QSignalSpy changed(t.model.get(), &TonwickModel::automaticPublishingEnabledChanged);
        // The switch is already off, so this call neither emits the signal nor creates the key.
        t.model->setAutomaticPublishingEnabled(false);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_FALSE(userDefaults().contains("automaticPublishingEnabled"));

        t.model->setAutomaticPublishingEnabled(true);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_TRUE(userDefaults().value("automaticPublishingEnabled").toBool());
        // Removing the key behind the model's back makes a needless write visible: if setting true
        // again stored the value, the key would be back.
        userDefaults().remove("automaticPublishingEnabled");
        t.model->setAutomaticPublishingEnabled(true);
        EXPECT_FALSE(userDefaults().contains("automaticPublishingEnabled"));
        t.model->setAutomaticPublishingEnabled(true);
        // The model did not write the key again, so the test puts it back for the next model to
        // find. The block ends the first fixture before the second one is created.
        userDefaults().setValue("automaticPublishingEnabled", true);
    }
    // A new model starts from the stored switch.
    test::ModelFixture t;
    EXPECT_TRUE(t.model->automaticPublishingEnabled());
    userDefaults().remove("automaticPublishingEnabled");
}

TEST(TonwickModelState, SwitchingOffLeavesAManualUnitRunningAndClearsTheAutomaticIssue) {
    test::ModelFixture t;
    t.load();
    TonwickModel& model = *t.model;
    model.setAutomaticPublishingEnabled(true);
    model.setAutomaticPublishingIssue(QString("Automatic publishing will retry."));
    model.startWork("Waiting…", TonwickModel::WorkKind::user, [&t](std::stop_token token) {
        return t.sleeper.sleeper()(std::chrono::milliseconds(1), token);
    });
    ASSERT_TRUE(test::waitUntil([&] { return t.sleeper.pendingCount() == 1; }));

    model.setAutomaticPublishingEnabled(false);
    // The automatic issue goes as soon as the switch is off, even though a unit of the other kind
    // is still running.
    EXPECT_FALSE(model.automaticPublishingIssue());
    ASSERT_TRUE(model.work());
    EXPECT_FALSE(model.work()->isCancelled());
    t.sleeper.fireAll();
    ASSERT_TRUE(test::waitUntilIdle(model));
    // A user unit that ends normally leaves the status empty; a cancelled one would have left a
    // text there.
    EXPECT_EQ(model.status(), "");
    userDefaults().remove("automaticPublishingEnabled");
}

TEST(TonwickModelState, SwitchingOffCancelsAnAutomaticUnit) {
    test::ModelFixture t;
    t.load();
    TonwickModel& model = *t.model;
    model.setAutomaticPublishingEnabled(true);
    // Set before the automatic unit starts: neither its start nor its cancellation may touch the
    // issue that belongs to manual work.
    model.setIssue(QString("Earlier issue"));
    model.startWork(
        "Automatically publishing to Tonwick…", TonwickModel::WorkKind::automaticPublishing,
        [&t](std::stop_token token) { return t.sleeper.sleeper()(std::chrono::milliseconds(1), token); });
    EXPECT_TRUE(model.publishingAutomatically());
    ASSERT_TRUE(test::waitUntil([&] { return t.sleeper.pendingCount() == 1; }));

    model.setAutomaticPublishingEnabled(false);
    // Cancelling only requests the stop. The work object stays in place until the operation has
    // unwound on a later turn, so it can still be asked here.
    EXPECT_TRUE(model.work()->isCancelled());
    // There is no fireAll in this test, so the sleep has to end through its stop token alone.
    ASSERT_TRUE(test::waitUntilIdle(model));
    EXPECT_EQ(model.status(), "Automatic publishing paused.");
    EXPECT_EQ(model.issue(), QString("Earlier issue"));
    EXPECT_FALSE(model.publishingAutomatically());
    EXPECT_FALSE(userDefaults().value("automaticPublishingEnabled").toBool());
    userDefaults().remove("automaticPublishingEnabled");
}

} // namespace
} // namespace tonwick
