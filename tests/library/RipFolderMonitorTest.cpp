/*
 * Drives the rip folder monitor through whole scans, with generated tone files and a sleeper that
 * the tests fire by hand, so none waits out the twelve seconds between scans. A new track must
 * show the same stamp in two scans in a row before it is analysed; its relative path and stamp
 * then join the watch's handled entries, which are also saved in the state file. A typical test
 * chooses the folder, writes a track, scans twice and compares reports, status and saved watch.
 * Where the moment matters, a QueueHold stops a work queue so the test can cancel, change a file
 * or destroy the model in mid-unit.
 */
#include "RunsFixtures.h"
#include "support/EnglishLocale.h"
#include "support/ModelFixture.h"

#include <QLocale>

#include <cstdio>

namespace tonwick::test {
namespace {

using namespace std::chrono_literals;

class RipFolderMonitor : public test::EnglishLocaleTest {
protected:
    void SetUp() override {
        EnglishLocaleTest::SetUp();
        QDir().mkpath(rips);
        harness.restart();
    }

    TonwickModel& model() { return *harness.model; }
    // Counts the sleeps requested so far, also across a restart of the harness. Tests take the
    // number before an action and wait for it to grow.
    std::size_t sleeps() const { return harness.sleeper.requested().size(); }

    void chooseRips() {
        // Taken before the choice, because the monitor starts on its own once the folder is set
        // and may be asleep again before the model is seen idle.
        const std::size_t before = sleeps();
        model().chooseRipFolder();
        harness.chooser->answer(QList<QUrl>{QUrl::fromLocalFile(rips)});
        ASSERT_TRUE(model().progress());
        EXPECT_EQ(model().progress()->action, "Preparing rip folder…");
        ASSERT_TRUE(waitUntilIdle(model()));
        waitForMonitorSleep(before);
    }

    // Waits until the monitor has finished a scan after the given number of sleeps and sleeps again.
    void waitForMonitorSleep(std::size_t before) {
        // Both conditions are needed: the higher count shows that a new sleep began, and the
        // pending one that it hasn't ended, so the next fireAll has something to end.
        ASSERT_TRUE(waitUntil([&] { return sleeps() > before && harness.sleeper.pendingCount() > 0; }));
    }

    // Ends the monitor's sleep, lets it scan and waits for any unit the scan started.
    void scan() {
        const std::size_t before = sleeps();
        harness.sleeper.fireAll();
        waitForMonitorSleep(before);
        ASSERT_TRUE(waitUntilIdle(model(), 60000));
    }

    // Scans while the inspection queue is held, so the check of new tracks starts and waits there; runs
    // `meanwhile` at that moment, then lets the check go on and waits for it to end.
    void scanWithCheckHeld(const std::function<void()>& meanwhile, int idleMilliseconds) {
        // The hold must be in place before the sleep ends, or the check could be over before
        // `meanwhile` runs.
        QueueHold hold(inspectionQueue());
        const std::size_t before = sleeps();
        harness.sleeper.fireAll();
        ASSERT_TRUE(waitUntil([&] { return model().progress().has_value(); }));
        meanwhile();
        // Released before the waits below, since the held check can't finish until then.
        hold.release();
        waitForMonitorSleep(before);
        ASSERT_TRUE(waitUntilIdle(model(), idleMilliseconds));
    }

    void setMonitoring(bool enabled, const QString& action) {
        // Use this only for a real change: setting the state the watch already has starts no unit,
        // and the progress check would fail.
        model().setRipMonitoringEnabled(enabled);
        ASSERT_TRUE(model().progress());
        EXPECT_EQ(model().progress()->action, action);
        ASSERT_TRUE(waitUntilIdle(model()));
    }

    // Reads the state file anew each time, so comparing it with ripWatch() checks that disk and
    // memory agree. Without a saved watch the result is empty.
    std::optional<RipFolderWatch> savedWatch() const {
        return loadRipFolderWatch(ripFolderStateFile(harness.storage.directory));
    }

    void expectOnlyTwelveSecondSleeps() const {
        for (const auto duration : harness.sleeper.requested())
            EXPECT_EQ(duration, 12000ms);
    }

    // Order matters: rips is built from root, and harness, declared last, is destroyed first.
    QString root = freshTestFolder("rips");
    QString rips = root + "/Rips";
    test::ModelFixture harness;
};

TEST_F(RipFolderMonitor, ANewTrackIsAnalysedOnceTwoScansSawItUnchanged) {
    // This track is there before the folder is chosen, so the choice records it as handled and it
    // is never analysed.
    makeTone(rips + "/old.flac", 1, 440);
    chooseRips();
    EXPECT_EQ(model().status(), "Watching Rips for new FLAC tracks.");
    ASSERT_TRUE(model().ripWatch());
    EXPECT_TRUE(model().ripWatch()->enabled);
    EXPECT_EQ(model().ripWatch()->handled.keys(), QStringList{"old.flac"});
    EXPECT_EQ(savedWatch(), model().ripWatch());
    EXPECT_TRUE(model().reports().isEmpty());

    makeTone(rips + "/Disc 1/01 New.flac", 1, 550);
    // The first scan only notes the new track's stamp. The second finds it unchanged and starts
    // the analysis.
    scan();
    EXPECT_TRUE(model().reports().isEmpty());
    EXPECT_EQ(model().status(), "Watching Rips for new FLAC tracks.");

    scan();
    ASSERT_EQ(model().reports().size(), 1);
    EXPECT_EQ(model().reports()[0].originalFile, QUrl::fromLocalFile(rips + "/Disc 1/01 New.flac"));
    EXPECT_EQ(model().status(), "1 report saved.");
    EXPECT_EQ(model().issue(), std::nullopt);
    EXPECT_TRUE(model().ripWatch()->handled.contains("Disc 1/01 New.flac"));
    EXPECT_EQ(savedWatch(), model().ripWatch());

    // Further scans find the stamp among the handled entries, so no second report appears.
    scan();
    scan();
    EXPECT_EQ(model().reports().size(), 1);
    EXPECT_EQ(model().status(), "1 report saved.");
    expectOnlyTwelveSecondSleeps();
}

TEST_F(RipFolderMonitor, TracksWhoseNamesDifferOnlyInBytesThatAreNotUtf8StayHandled) {
    for (const QByteArray& name : {QByteArray("caf\xe9.flac"), QByteArray("caf\xe8.flac")}) {
        makeTone(root + "/made.flac", name.endsWith("\xe9.flac") ? 1 : 2, 440);
        // Renamed through the C call with raw bytes, since these names aren't valid UTF-8 and
        // might not survive a conversion from QString.
        ASSERT_EQ(::rename(QFile::encodeName(root + "/made.flac").constData(),
                           (QFile::encodeName(rips) + "/" + name).constData()),
                  0);
    }
    chooseRips();
    // Two entries show that the names keep separate keys. If both were turned into the same text,
    // one stamp would overwrite the other and one track would look new in later scans.
    ASSERT_EQ(model().ripWatch()->handled.size(), 2);
    const std::optional<RipFolderWatch> chosen = savedWatch();
    for (int i = 0; i < 3; ++i)
        scan();
    EXPECT_TRUE(model().reports().isEmpty());
    EXPECT_EQ(model().status(), "Watching Rips for new FLAC tracks.");
    EXPECT_EQ(savedWatch(), chosen);
}

TEST_F(RipFolderMonitor, AGrowingFileWaitsUntilItStopsChangingAndAnEmptyOneIsNeverExamined) {
    chooseRips();
    makeTone(root + "/whole.flac", 1, 440);
    const QByteArray whole = readFile(root + "/whole.flac");
    // The first scan sees half the file and the second the whole, which counts as a first sighting
    // of a new stamp. Only the third finds it unchanged.
    writeFile(rips + "/growing.flac", whole.left(whole.size() / 2));
    writeFile(rips + "/empty.flac", {});
    scan();
    writeFile(rips + "/growing.flac", whole);
    scan();
    EXPECT_TRUE(model().reports().isEmpty());
    EXPECT_EQ(model().status(), "Watching Rips for new FLAC tracks.");

    scan();
    ASSERT_EQ(model().reports().size(), 1);
    EXPECT_EQ(model().reports()[0].originalFile, QUrl::fromLocalFile(rips + "/growing.flac"));
    scan();
    scan();
    EXPECT_EQ(model().reports().size(), 1);
    EXPECT_FALSE(model().ripWatch()->handled.contains("empty.flac"));
}

TEST_F(RipFolderMonitor, ARemovedReportStaysRemovedUntilItsFileChangesAlsoAfterARestart) {
    chooseRips();
    makeTone(rips + "/track.flac", 1, 440);
    scan();
    scan();
    ASSERT_EQ(model().reports().size(), 1);
    const TonwickReport analysed = model().reports()[0];

    model().queueRemoval({analysed.id});
    ASSERT_TRUE(waitUntilIdle(model()));
    EXPECT_EQ(model().status(), "1 local report removed.");
    // The removal records the stamp from the analysis, so the unchanged file counts as handled.
    EXPECT_EQ(model().ripWatch()->handled.value("track.flac"), analysed.measurement.fileStamp);

    const std::size_t before = sleeps();
    // The restart discards what the monitor held in memory. The two scans after it would be enough
    // to analyse the track again, so only the saved entry keeps it away.
    harness.restart();
    waitForMonitorSleep(before);
    scan();
    scan();
    EXPECT_TRUE(model().reports().isEmpty());

    // The new content gives the file another stamp; the handled entry no longer matches, and the
    // track again needs two scans.
    makeTone(rips + "/track.flac", 2, 660);
    scan();
    scan();
    ASSERT_EQ(model().reports().size(), 1);
    EXPECT_NE(model().reports()[0].id, analysed.id);
}

TEST_F(RipFolderMonitor, PausingAndResumingPersistAcrossARestart) {
    chooseRips();
    setMonitoring(false, "Pausing rip folder…");
    EXPECT_EQ(model().status(), "Rip folder monitoring paused.");
    EXPECT_FALSE(model().ripWatch()->enabled);
    EXPECT_EQ(savedWatch(), model().ripWatch());
    // Pausing must also end the sleep that was under way, not just ignore its end.
    ASSERT_TRUE(waitUntil([&] { return harness.sleeper.pendingCount() == 0; }));

    const std::size_t before = sleeps();
    harness.restart();
    ASSERT_TRUE(model().ripWatch());
    EXPECT_FALSE(model().ripWatch()->enabled);
    makeTone(rips + "/new.flac", 1, 440);
    // Expects the wait to run out: for 300 ms a paused monitor requests no sleep. This also keeps
    // `before` valid for the wait after resuming.
    EXPECT_FALSE(waitUntil([&] { return sleeps() > before; }, 300));
    model().setRipMonitoringEnabled(false);
    EXPECT_FALSE(model().isBusy());

    setMonitoring(true, "Resuming rip folder…");
    EXPECT_EQ(model().status(), "Watching for new FLAC tracks.");
    EXPECT_TRUE(savedWatch()->enabled);
    waitForMonitorSleep(before);
    // One scan is enough here, because the resumed monitor already scanned once before its first
    // sleep.
    scan();
    ASSERT_EQ(model().reports().size(), 1);
    expectOnlyTwelveSecondSleeps();
}

TEST_F(RipFolderMonitor, AModelDestroyedWhilePausingStillSavesTheStateAndTouchesNothingAfterwards) {
    chooseRips();
    {
        // Holds back the save while the model is destroyed; the end of this block lets it go on
        // without the model.
        QueueHold hold(reportFilesQueue());
        model().setRipMonitoringEnabled(false);
        // Lets the unit just started advance as far as the held queue.
        QCoreApplication::processEvents();
        harness.model.reset();
    }
    ASSERT_TRUE(waitUntil([&] { return savedWatch() && !savedWatch()->enabled; }));
    // The condition never holds, so this just waits 200 ms in which leftover work can run and
    // would show if it still used the destroyed model.
    waitUntil([] { return false; }, 200);
}

TEST_F(RipFolderMonitor, AFolderThatDisappearsIsReportedAndItsTracksWaitForTwoScansAgain) {
    chooseRips();
    makeTone(rips + "/track.flac", 1, 440);
    scan();
    // Moving the folder away makes the next listing fail, and with that the stamp noted above is
    // forgotten.
    ASSERT_TRUE(QDir().rename(rips, root + "/away"));
    scan();
    EXPECT_EQ(model().ripWatchIssue(),
              "The rip folder couldn’t be read. Tonwick will try again when it’s available.");
    ASSERT_TRUE(QDir().rename(root + "/away", rips));
    // Counts as the first sighting again, so the report appears only after one more scan.
    scan();
    EXPECT_EQ(model().ripWatchIssue(), std::nullopt);
    EXPECT_TRUE(model().reports().isEmpty());
    scan();
    EXPECT_EQ(model().reports().size(), 1);
}

TEST_F(RipFolderMonitor, ACancelledCheckDefersItsTracksUntilTheMonitorRestarts) {
    chooseRips();
    makeTone(rips + "/a.flac", 1, 440);
    makeTone(rips + "/b.flac", 1, 550);
    scan();
    scanWithCheckHeld(
        [&] {
            EXPECT_EQ(model().progress()->action, "Checking new FLAC tracks…");
            model().work()->cancel();
        },
        10000);
    EXPECT_EQ(model().status(), "Canceled.");
    EXPECT_TRUE(model().reports().isEmpty());
    // Cancelled tracks aren't handled, so they aren't saved as such. They are only set aside in
    // memory.
    EXPECT_TRUE(model().ripWatch()->handled.isEmpty());

    // The files are unchanged and would be due by now. The status still reads "Canceled.", which
    // shows that no new check ran.
    scan();
    scan();
    EXPECT_EQ(model().status(), "Canceled.");
    // A failed listing forgets the last stamps but not the deferred tracks.
    ASSERT_TRUE(QDir().rename(rips, root + "/away"));
    scan();
    ASSERT_TRUE(model().ripWatchIssue());
    ASSERT_TRUE(QDir().rename(root + "/away", rips));
    scan();
    scan();
    EXPECT_EQ(model().status(), "Canceled.");
    EXPECT_TRUE(model().reports().isEmpty());

    // Pausing and resuming starts the monitor afresh, and with it the set-aside tracks are looked
    // at again.
    setMonitoring(false, "Pausing rip folder…");
    const std::size_t before = sleeps();
    setMonitoring(true, "Resuming rip folder…");
    waitForMonitorSleep(before);
    scan();
    EXPECT_EQ(model().status(), "2 reports saved.");
    EXPECT_EQ(model().reports().size(), 2);
}

TEST_F(RipFolderMonitor, ATrackThatChangesBeforeItsFingerprintIsCountedAndTriedOnceItChanged) {
    chooseRips();
    makeTone(rips + "/a.flac", 1, 440);
    makeTone(rips + "/b.flac", 1, 550);
    scan();
    scanWithCheckHeld(
        [&] {
            // Changes the file after the scan accepted its stamp but before the held check reads
            // it, so it no longer matches. Only b.flac goes through and a.flac is counted in the
            // issue.
            QFile file(rips + "/a.flac");
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write("tail");
        },
        60000);
    EXPECT_EQ(model().status(), "1 report saved.");
    EXPECT_EQ(model().issue(), "Couldn’t read 1 new FLAC file in the rip folder.");
    ASSERT_EQ(model().reports().size(), 1);
    EXPECT_EQ(model().reports()[0].originalFile, QUrl::fromLocalFile(rips + "/b.flac"));

    // Writing the file again gives it a new stamp, which then needs its usual two scans.
    makeTone(rips + "/a.flac", 1, 440);
    scan();
    scan();
    EXPECT_EQ(model().reports().size(), 2);
}

TEST_F(RipFolderMonitor, AScanWhileAUnitRunsIsSkippedAndLeavesTheLastStampsAlone) {
    chooseRips();
    makeTone(rips + "/track.flac", 1, 440);
    makeTone(root + "/elsewhere.flac", 1, 550);
    scan();
    {
        QueueHold hold(inspectionQueue());
        model().analyzeFiles({QUrl::fromLocalFile(root + "/elsewhere.flac")});
        // Waits until the unit has reached the held queue, so the scan below is certain to meet a
        // busy model.
        ASSERT_TRUE(
            waitUntil([&] { return model().progress() && model().progress()->item == "elsewhere.flac"; }));
        // Replaces the stamp noted by the first scan. Had the skipped scan recorded the new one,
        // the next scan would already be the second sighting and would analyse the track too
        // early.
        makeTone(rips + "/track.flac", 2, 440);
        const std::size_t before = sleeps();
        harness.sleeper.fireAll();
        waitForMonitorSleep(before);
        EXPECT_TRUE(model().isBusy());
    }
    ASSERT_TRUE(waitUntilIdle(model(), 60000));
    ASSERT_EQ(model().reports().size(), 1);

    // The skipped scan did not record the new stamp: two scans must see it first.
    scan();
    EXPECT_EQ(model().reports().size(), 1);
    scan();
    EXPECT_EQ(model().reports().size(), 2);
}

TEST_F(RipFolderMonitor, AFailedStateSaveLosesTheHandledEntriesButNotTheReports) {
    chooseRips();
    const QString stateFile = ripFolderStateFile(harness.storage.directory).toLocalFile();
    ASSERT_TRUE(QFile::remove(stateFile));
    // A folder at the state file's path makes the save fail.
    ASSERT_TRUE(QDir().mkpath(stateFile));
    makeTone(rips + "/track.flac", 1, 440);
    scan();
    scan();
    EXPECT_EQ(model().reports().size(), 1);
    EXPECT_TRUE(model().issue());
    // The entry is kept in memory only if it could be saved, so the two never differ.
    EXPECT_TRUE(model().ripWatch()->handled.isEmpty());

    // Not deferred: once the state can be written, the track is matched to its report without a new analysis.
    ASSERT_TRUE(QDir(stateFile).removeRecursively());
    const ReportList before = model().reports();
    scan();
    scan();
    EXPECT_EQ(model().reports(), before);
    EXPECT_EQ(model().issue(), std::nullopt);
    EXPECT_TRUE(model().ripWatch()->handled.contains("track.flac"));
    EXPECT_EQ(savedWatch(), model().ripWatch());
}

TEST_F(RipFolderMonitor, CancellingTheChoiceWhileListingChangesNothing) {
    makeTone(rips + "/old.flac", 1, 440);
    model().chooseRipFolder();
    {
        QueueHold hold(libraryQueue());
        harness.chooser->answer(QList<QUrl>{QUrl::fromLocalFile(rips)});
        model().work()->cancel();
    }
    ASSERT_TRUE(waitUntilIdle(model()));
    EXPECT_EQ(model().status(), "Canceled.");
    EXPECT_EQ(model().ripWatch(), std::nullopt);
    EXPECT_EQ(savedWatch(), std::nullopt);
    // With no folder chosen there is nothing to resume, so no unit starts.
    model().setRipMonitoringEnabled(true);
    EXPECT_FALSE(model().isBusy());
}

TEST_F(RipFolderMonitor, ChoosingTheSameFolderThroughALinkKeepsItsTracksAndAnotherFolderReplacesThem) {
    makeTone(rips + "/old.flac", 1, 440);
    chooseRips();
    // Added after the choice and so not handled. If choosing the same folder again listed it
    // afresh, this track would be marked as handled and never analysed; the watch must therefore
    // stay equal to `first`.
    makeTone(rips + "/later.flac", 1, 550);
    ASSERT_TRUE(QFile::link(rips, root + "/Rips link"));
    const RipFolderWatch first = *model().ripWatch();

    model().chooseRipFolder();
    EXPECT_EQ(harness.chooser->requests.back().startingFolder, first.folder);
    harness.chooser->answer(QList<QUrl>{QUrl::fromLocalFile(root + "/Rips link")});
    ASSERT_TRUE(waitUntilIdle(model()));
    EXPECT_EQ(model().status(), "Watching Rips for new FLAC tracks.");
    EXPECT_EQ(model().ripWatch(), first);

    makeTone(root + "/Other/x.flac", 1, 660);
    model().chooseRipFolder();
    harness.chooser->answer(QList<QUrl>{QUrl::fromLocalFile(root + "/Other")});
    ASSERT_TRUE(waitUntilIdle(model()));
    EXPECT_EQ(model().status(), "Watching Other for new FLAC tracks.");
    // Handled entries belong to one folder: choosing another drops the old ones and takes the
    // tracks found there.
    EXPECT_EQ(model().ripWatch()->handled.keys(), QStringList{"x.flac"});

    model().chooseRipFolder();
    // A folder that can't be listed raises an issue and leaves the previous watch in place, in
    // memory and on disk.
    harness.chooser->answer(QList<QUrl>{QUrl::fromLocalFile(root + "/missing")});
    ASSERT_TRUE(waitUntilIdle(model()));
    EXPECT_TRUE(model().issue());
    EXPECT_EQ(model().ripWatch()->folder, QUrl::fromLocalFile(root + "/Other"));
    EXPECT_EQ(savedWatch(), model().ripWatch());
}

} // namespace
} // namespace tonwick::test
