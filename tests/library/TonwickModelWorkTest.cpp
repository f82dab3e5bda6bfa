/*
 * Takes TonwickModel::startWork through the life of a unit: refusal, start, success, failure,
 * cancellation and the queued removals that follow. An accepted start sets progress and work at
 * once but runs the operation on a later turn of the event loop, so the tests check the immediate
 * state first and then wait until the model is idle. The helper operations either sleep until they
 * are fired or cancelled, or fail with a chosen error. The kind of the unit decides where a
 * failure shows: in the issue for user work, in the automatic publishing issue for automatic work.
 */
#include "support/ModelFixture.h"

#include "platform/UserFacingError.h"
#include "platform/files/LocalFile.h"
#include "support/ThrownError.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <stdexcept>

namespace tonwick {
namespace {

// An operation that waits on the manual sleep, then fails with the given error when one is given.
TonwickModel::Operation sleepingOperation(test::ManualSleeper& sleeper, bool* started = nullptr) {
    // The flag is written through a pointer when the model invokes the operation, not when the
    // operation is built, so the caller's variable has to live until then.
    return [sleep = sleeper.sleeper(), started](std::stop_token token) {
        if (started)
            *started = true;
        // This lambda is not a coroutine itself. It hands on the task that the sleep returns, so
        // no suspended frame depends on its captures.
        return sleep(std::chrono::milliseconds(1), std::move(token));
    };
}

QCoro::Task<> failWith(std::exception_ptr error) {
    std::rethrow_exception(error);
    // Never reached, but its presence makes this function a coroutine. The exception is therefore
    // kept in the task and comes out when the task is awaited, not from the call itself.
    co_return;
}

TonwickModel::Operation failingOperation(std::exception_ptr error) {
    return [error](std::stop_token) { return failWith(error); };
}

TEST(TonwickModelWork, RefusedWhileTheLibraryLoads) {
    test::ModelFixture t;
    TonwickModel& model = *t.model;
    model.setIssue(QString("kept"));
    bool started = false;
    model.startWork("Saving details…", TonwickModel::WorkKind::user, sleepingOperation(t.sleeper, &started));
    EXPECT_FALSE(model.progress());
    EXPECT_FALSE(model.work());
    // An operation runs on a later turn, so one round of events has to pass before the flag can
    // show that nothing was scheduled.
    QCoreApplication::processEvents();
    EXPECT_FALSE(started);
    // An accepted user unit clears the issue when it starts; a refused one leaves it as it was.
    EXPECT_EQ(model.issue(), QString("kept"));
}

TEST(TonwickModelWork, OneUnitAtATime) {
    test::ModelFixture t;
    t.load();
    TonwickModel& model = *t.model;
    model.startWork("First…", TonwickModel::WorkKind::user, sleepingOperation(t.sleeper));
    // Kept so that the check below can tell that the running unit is still the same one.
    const auto first = model.work();
    bool secondStarted = false;
    model.startWork("Second…", TonwickModel::WorkKind::automaticPublishing,
                    sleepingOperation(t.sleeper, &secondStarted));
    EXPECT_EQ(model.work(), first);
    EXPECT_EQ(model.progress()->action, "First…");
    // The refused unit was an automatic one, and its kind must not show in the state of the unit
    // that is running.
    EXPECT_FALSE(model.publishingAutomatically());
    ASSERT_TRUE(test::waitUntil([&] { return t.sleeper.pendingCount() == 1; }));
    t.sleeper.fireAll();
    ASSERT_TRUE(test::waitUntilIdle(model));
    // Checked once the model is idle: the second unit was refused, not put off until the first had
    // ended.
    EXPECT_FALSE(secondStarted);
}

TEST(TonwickModelWork, StartSetsTheStateAtOnceAndRunsTheOperationOnALaterTurn) {
    test::ModelFixture t;
    t.load();
    TonwickModel& model = *t.model;
    QSignalSpy workChanged(&model, &TonwickModel::workChanged);
    bool started = false;
    model.startWork("Finding audio files…", TonwickModel::WorkKind::user,
                    sleepingOperation(t.sleeper, &started));
    // Only the action is known at the start; the detail is empty and the counts are zero until the
    // operation reports something.
    EXPECT_EQ(model.progress(), (TonwickModel::Progress{"Finding audio files…", "", 0, 0, 0}));
    EXPECT_TRUE(model.work());
    EXPECT_EQ(workChanged.count(), 1);
    // The event loop has not turned since startWork, so the operation cannot have begun yet.
    EXPECT_FALSE(started);
    ASSERT_TRUE(test::waitUntil([&] { return started; }));
    t.sleeper.fireAll();
    ASSERT_TRUE(test::waitUntilIdle(model));
    EXPECT_FALSE(model.work());
    EXPECT_FALSE(model.progress());
    EXPECT_EQ(model.status(), "");
    EXPECT_FALSE(model.issue());
}

TEST(TonwickModelWork, FailedManualUnitShowsItsErrorAsTheIssue) {
    test::ModelFixture t;
    t.load();
    TonwickModel& model = *t.model;
    model.setIssue(QString("old"));
    model.startWork("Saving details…", TonwickModel::WorkKind::user,
                    failingOperation(std::make_exception_ptr(UserFacingError("Something went wrong."))));
    EXPECT_FALSE(model.issue()); // cleared when the unit starts
    ASSERT_TRUE(test::waitUntilIdle(model));
    EXPECT_EQ(model.issue(), QString("Something went wrong."));
    EXPECT_EQ(model.status(), "");

    // An ordinary standard exception is shown with its what() text unchanged.
    model.startWork("Saving details…", TonwickModel::WorkKind::user,
                    failingOperation(std::make_exception_ptr(std::runtime_error("disk trouble"))));
    ASSERT_TRUE(test::waitUntilIdle(model));
    EXPECT_EQ(model.issue(), QString("disk trouble"));
}

TEST(TonwickModelWork, AFileSystemErrorShowsAsASentenceNamingItsPath) {
    test::ModelFixture t;
    t.load();
    TonwickModel& model = *t.model;
    const QByteArray missing = QDir::tempPath().toUtf8() + "/no such folder/track.flac";
    // The error is caught here and thrown again inside the unit, so the model has to word a real
    // failure from openForReading and not one made up for the test.
    const std::exception_ptr error = test::errorThrownBy([&] { openForReading(missing); });
    ASSERT_TRUE(error);
    model.startWork("Finding audio files…", TonwickModel::WorkKind::user, failingOperation(error));
    ASSERT_TRUE(test::waitUntilIdle(model));
    EXPECT_EQ(model.issue(),
              "Cannot open the file “" + QString::fromUtf8(missing) + "”: No such file or directory.");
}

TEST(TonwickModelWork, FailedAutomaticUnitLeavesTheManualTextsAlone) {
    test::ModelFixture t;
    t.load();
    TonwickModel& model = *t.model;
    // Cancelling a user unit leaves "Canceled." in the status, which gives the automatic unit
    // below a manual text that it must not overwrite.
    model.startWork("Pausing rip folder…", TonwickModel::WorkKind::user, sleepingOperation(t.sleeper));
    model.work()->cancel();
    ASSERT_TRUE(test::waitUntilIdle(model));
    ASSERT_EQ(model.status(), "Canceled.");
    model.setIssue(QString("manual issue"));
    model.setAutomaticPublishingIssue(QString("old automatic issue"));

    model.startWork(
        "Automatically publishing to Tonwick…", TonwickModel::WorkKind::automaticPublishing,
        failingOperation(std::make_exception_ptr(UserFacingError("Tonwick rejected the publishing key."))));
    // The start of an automatic unit clears the earlier automatic issue, just as a user unit
    // clears the manual one.
    EXPECT_FALSE(model.automaticPublishingIssue());
    EXPECT_TRUE(model.publishingAutomatically());
    ASSERT_TRUE(test::waitUntilIdle(model));
    EXPECT_EQ(model.automaticPublishingIssue(), QString("Tonwick rejected the publishing key."));
    EXPECT_EQ(model.issue(), QString("manual issue"));
    EXPECT_EQ(model.status(), "Canceled.");
    EXPECT_FALSE(model.publishingAutomatically());
}

// Swallows the cancellation and throws an unrelated error instead, as cleanup code might. The
// parameters are taken by value because they have to live in the coroutine's frame while it is
// suspended.
QCoro::Task<> sleepThenFailDifferently(TonwickModel::Sleeper sleep, std::stop_token token) {
    try {
        co_await sleep(std::chrono::milliseconds(1), token);
    } catch (const CancellationError&) {
    }
    throw UserFacingError("A later failure.");
}

TEST(TonwickModelWork, CancellationIsNeverAnIssue) {
    test::ModelFixture t;
    t.load();
    TonwickModel& model = *t.model;
    model.startWork("Finding audio files…", TonwickModel::WorkKind::user, sleepingOperation(t.sleeper));
    // With the sleep pending, the cancellation is sure to strike in the middle of the operation
    // and not before it.
    ASSERT_TRUE(test::waitUntil([&] { return t.sleeper.pendingCount() == 1; }));
    model.work()->cancel();
    ASSERT_TRUE(test::waitUntilIdle(model));
    EXPECT_EQ(model.status(), "Canceled.");
    EXPECT_FALSE(model.issue());

    // Another error after the cancellation still reads as a cancellation.
    model.startWork("Finding audio files…", TonwickModel::WorkKind::user, [&t](std::stop_token token) {
        return sleepThenFailDifferently(t.sleeper.sleeper(), std::move(token));
    });
    ASSERT_TRUE(test::waitUntil([&] { return t.sleeper.pendingCount() == 1; }));
    model.work()->cancel();
    ASSERT_TRUE(test::waitUntilIdle(model));
    EXPECT_EQ(model.status(), "Canceled.");
    EXPECT_FALSE(model.issue());

    // Cancelled before the operation even began.
    bool started = false;
    model.startWork("Finding audio files…", TonwickModel::WorkKind::user, [&](std::stop_token token) {
        started = true;
        return sleepingOperation(t.sleeper)(std::move(token));
    });
    // No event has been processed since the start, so the operation will receive a token whose
    // stop is already requested.
    model.work()->cancel();
    ASSERT_TRUE(test::waitUntilIdle(model));
    // The model still calls the operation after an early cancellation; it is the sleep that
    // notices the token and ends the unit.
    EXPECT_TRUE(started);
    EXPECT_EQ(model.status(), "Canceled.");
}

TEST(TonwickModelWork, RemovalsQueuedDuringAUnitRunRightAfterIt) {
    test::ModelFixture t;
    const TonwickReport a = test::makeReport({.seed = "a", .measuredAt = 2000});
    const TonwickReport b = test::makeReport({.seed = "b", .measuredAt = 1000});
    t.load({a, b});
    TonwickModel& model = *t.model;
    QStringList actions;
    // Progress can change many times under one action, so only a new action is recorded. The
    // moments without progress between units are skipped.
    QObject::connect(&model, &TonwickModel::progressChanged, [&] {
        if (model.progress() && (actions.isEmpty() || actions.back() != model.progress()->action))
            actions << model.progress()->action;
    });

    model.startWork("Saving details…", TonwickModel::WorkKind::user,
                    failingOperation(std::make_exception_ptr(UserFacingError("First unit failed."))));
    // While a unit is running, this only notes the ids; the reports stay in the list until the
    // removal unit gets its turn.
    model.queueRemoval({a.id});
    EXPECT_EQ(model.queuedRemovalIDs(), QSet<QString>{a.id});
    EXPECT_EQ(model.reports().size(), 2);

    // The spy comes after startWork, so the two changes expected below are the first unit's error
    // being set and the removal unit clearing it.
    QSignalSpy issueChanged(&model, &TonwickModel::issueChanged);
    // Being idle is not enough on its own: a gap between the two units could end the wait before
    // the removal has run.
    ASSERT_TRUE(test::waitUntil([&] { return !model.isBusy() && model.queuedRemovalIDs().isEmpty(); }));
    // The removal shows two actions: the text with the ellipsis when it starts, then the one
    // without it as it reports its progress.
    EXPECT_EQ(actions, (QStringList{"Saving details…", "Removing local reports…", "Removing local reports"}));
    EXPECT_EQ(model.status(), "1 local report removed.");
    // The removal unit is manual: it cleared the issue that the first unit left.
    EXPECT_GE(issueChanged.count(), 2);
    EXPECT_FALSE(model.issue());
    ASSERT_EQ(model.reports().size(), 1);
    EXPECT_EQ(model.reports()[0].id, b.id);
    EXPECT_FALSE(QFile::exists(t.reportFile(a)));
}

} // namespace
} // namespace tonwick
