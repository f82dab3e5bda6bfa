/*
 * Runs analyses of small generated audio files through a whole model and checks the status text,
 * the issue, the listed reports and what was saved to disk. The fixture tests build a folder of
 * files, pass its URL to the model and compare once the model is idle. Where a test needs an event
 * to fall at a known moment, it holds a work queue or keeps a sleep pending, acts, and then lets
 * go. The last two tests leave out the audio and call the runner's summary and progress relay
 * directly.
 */
#include "library/BatchRunner.h"
#include "RunsFixtures.h"
#include "support/EnglishLocale.h"
#include "support/ModelFixture.h"

#include <QLocale>
#include <QSignalSpy>

#include <limits>
#include <map>
#include <thread>

namespace tonwick::test {
namespace {

// The member initialisers run before SetUp, so the folder and the harness exist when restart() is
// called. The base SetUp comes first because the expected texts depend on English plurals and
// number grouping.
class AnalysisRun : public test::EnglishLocaleTest {
protected:
    void SetUp() override {
        EnglishLocaleTest::SetUp();
        harness.restart();
    }

    QString folder = freshTestFolder("files");
    test::ModelFixture harness;
};

// The parameters are taken by value because the coroutine outlives the call that starts it. Its
// frame then owns the sleeper, the report and the token for as long as the wait is pending.
QCoro::Task<TonwickReport> reportAfterWait(TonwickModel::Sleeper wait, TonwickReport report,
                                           std::stop_token token) {
    co_await wait(std::chrono::milliseconds(1), std::move(token));
    co_return report;
}

// Four of the files count as items. The text file, the hidden copy and the link are passed over;
// either of the last two would raise the total above 4 if it were picked up.
TEST_F(AnalysisRun, AnalysesASelectionInOrderMergesCopiesAndShowsEachReport) {
    makeTone(folder + "/music/Album/01 One.flac", 1, 440);
    makeTone(folder + "/music/Album/02 Two.wav", 1, 550);
    writeFile(folder + "/music/Album/notes.txt", "not audio");
    QFile::copy(folder + "/music/Album/01 One.flac", folder + "/music/.hidden.flac");
    QDir().mkpath(folder + "/music/copy");
    ASSERT_TRUE(QFile::copy(folder + "/music/Album/01 One.flac", folder + "/music/copy/01 One copy.flac"));
    makeTone(folder + "/music/Test/03 Private.flac", 1, 660);
    makeTone(folder + "/outside.flac", 1, 770);
    ASSERT_TRUE(QFile::link(folder + "/outside.flac", folder + "/music/link.flac"));

    TonwickModel& model = *harness.model;
    std::vector<TonwickModel::Progress> seen;
    // Connected before the analysis starts so that the first record is caught too. The signal also
    // announces that progress has been cleared, hence the check for a value.
    QObject::connect(&model, &TonwickModel::progressChanged, [&] {
        if (model.progress())
            seen.push_back(*model.progress());
    });
    harness.analyze({QUrl::fromLocalFile(folder + "/music")});

    // The status counts saves, not list entries: four items were saved, but the copy took the
    // place of an existing report, so three remain.
    EXPECT_EQ(model.status(), "4 reports saved.");
    EXPECT_EQ(model.issue(), std::nullopt);
    ASSERT_EQ(model.reports().size(), 3);
    // The newest report comes first. The merged report stays last, in the place of the first item,
    // although its copy was analysed third.
    const TonwickReport& privateOne = model.reports()[0];
    const TonwickReport& two = model.reports()[1];
    const TonwickReport& one = model.reports()[2];
    EXPECT_EQ(privateOne.metadata.title, "03 Private");
    EXPECT_TRUE(privateOne.isPrivate);
    EXPECT_EQ(two.metadata.title, "02 Two");
    EXPECT_FALSE(two.isPrivate);
    // The byte-identical copy replaced the first report in place and kept its details.
    EXPECT_EQ(one.originalFile, QUrl::fromLocalFile(folder + "/music/copy/01 One copy.flac"));
    EXPECT_EQ(one.metadata.title, "01 One");
    // The selected report is the merged one, not that of the item analysed last.
    EXPECT_EQ(model.selection(), QSet<QString>{one.id});

    // Keyed by id, so the order in which the storage returns the reports doesn't matter. A listed
    // report that was not stored makes at() throw below, which fails the test.
    std::map<QString, TonwickReport> stored;
    for (const TonwickReport& report : harness.storedReports())
        stored.emplace(report.id, report);
    ASSERT_EQ(stored.size(), 3u);
    for (const TonwickReport& report : model.reports())
        EXPECT_EQ(stored.at(report.id), report);

    // The batch went through the items in path order and no item's fraction went backwards.
    QStringList items;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const TonwickModel::Progress& p = seen[i];
        if (p.action != "Analyzing files")
            continue;
        EXPECT_EQ(p.total, 4);
        // A name that differs from the last one collected starts a new item. Its first record must
        // show a fraction of 0 and the number of items before it: for "02 Two.wav" the list has
        // grown to 2, so finished must be 1.
        if (items.isEmpty() || items.back() != p.item) {
            items << p.item;
            EXPECT_EQ(p.finished, items.size() - 1);
            EXPECT_EQ(p.fraction, 0);
        } else {
            // Index i - 1 is valid here, since items is filled only by an earlier record.
            EXPECT_GE(p.fraction, seen[i - 1].fraction);
        }
    }
    // The order ignores case: "copy" comes before "Test", whereas a plain comparison of character
    // codes would put the capital T first.
    EXPECT_EQ(items, (QStringList{"01 One.flac", "02 Two.wav", "01 One copy.flac", "03 Private.flac"}));
}

TEST_F(AnalysisRun, FailuresInTheMiddleAreSummedUpAndTheBatchGoesOn) {
    makeTone(folder + "/a.flac", 1, 440);
    makeTone(folder + "/whole.flac", 1, 550);
    // The first 30 bytes of a real FLAC file keep its beginning but not its audio, so this item
    // fails in a different way from the text file below.
    writeFile(folder + "/b truncated.flac", readFile(folder + "/whole.flac").left(30));
    // The source of the truncated file must go, or it would be analysed as a third good track and
    // change the counts.
    QFile::remove(folder + "/whole.flac");
    writeFile(folder + "/c text.flac", "This is a text file, not audio.\n");
    makeTone(folder + "/d.flac", 1, 660);

    harness.analyze({QUrl::fromLocalFile(folder)});

    EXPECT_EQ(harness.model->status(), "2 reports saved.");
    ASSERT_TRUE(harness.model->issue());
    // Only the first failure is quoted after the count. Its reason isn't fixed here, so the test
    // compares the beginning and then checks that some text follows.
    EXPECT_TRUE(harness.model->issue()->startsWith("2 tracks couldn’t be analyzed. b truncated.flac: "))
        << harness.model->issue()->toStdString();
    EXPECT_GT(harness.model->issue()->size(),
              QString("2 tracks couldn’t be analyzed. b truncated.flac: ").size());
    EXPECT_EQ(harness.model->reports().size(), 2);
    EXPECT_EQ(harness.storedReports().size(), 2);
}

TEST_F(AnalysisRun, CancellingDuringADecodeStopsTheBatchAndLeavesNoChild) {
    makeTone(folder + "/a first.flac", 1, 440);
    // Ten minutes of audio keep the decode running long enough for the test to see it part-way and
    // cancel it.
    makeTone(folder + "/b long.flac", 600, 550);
    makeTone(folder + "/c last.flac", 1, 660);
    TonwickModel& model = *harness.model;

    model.analyzeFiles({QUrl::fromLocalFile(folder)});
    ASSERT_TRUE(waitUntil(
        [&] {
            return model.progress() && model.progress()->item == "b long.flac" &&
                   model.progress()->fraction > 0;
        },
        60000));
    EXPECT_LT(model.progress()->fraction, 0.96);
    // Shows that a child process is running at this point, which gives the count of 0 at the end
    // its meaning.
    EXPECT_GT(childProcessCount(), 0);
    model.work()->cancel();
    ASSERT_TRUE(waitUntilIdle(model));

    // The item finished before the cancellation keeps its report. The interrupted one and the one
    // after it leave neither a report nor an issue.
    EXPECT_EQ(model.status(), "Analysis stopped. 1 report saved.");
    EXPECT_EQ(model.issue(), std::nullopt);
    ASSERT_EQ(model.reports().size(), 1);
    EXPECT_EQ(model.reports()[0].metadata.title, "a first");
    EXPECT_EQ(childProcessCount(), 0);
}

// The first run gives a.flac a report. The second analyses a.flac again, and the removal of that
// report is queued while this is going on. The new result must then be discarded instead of
// bringing the report back, so that only b.flac counts as saved.
TEST_F(AnalysisRun, AReportQueuedForRemovalDuringItsAnalysisIsDroppedAndRemovedBeforeTheNextItem) {
    makeTone(folder + "/a.flac", 1, 440);
    makeTone(folder + "/b.flac", 1, 550);
    harness.analyze({QUrl::fromLocalFile(folder + "/a.flac")});
    ASSERT_EQ(harness.model->reports().size(), 1);
    const QString first = harness.model->reports()[0].id;

    TonwickModel& model = *harness.model;
    {
        // While the queue is held, a.flac stays the current item. The hold ends with this block,
        // and the wait for idle has to come after it because the batch can't finish before.
        QueueHold hold(inspectionQueue());
        model.analyzeFiles({QUrl::fromLocalFile(folder)});
        ASSERT_TRUE(waitUntil([&] { return model.progress() && model.progress()->item == "a.flac"; }));
        model.queueRemoval({first});
        // At this point the removal is only noted; it is carried out once the item has ended.
        EXPECT_EQ(model.queuedRemovalIDs(), QSet<QString>{first});
    }
    ASSERT_TRUE(waitUntilIdle(model, 60000));

    EXPECT_EQ(model.status(), "1 report saved. 1 local report removed.");
    ASSERT_EQ(model.reports().size(), 1);
    EXPECT_EQ(model.reports()[0].originalFile, QUrl::fromLocalFile(folder + "/b.flac"));
    EXPECT_EQ(harness.storedReports().size(), 1);
    EXPECT_TRUE(model.queuedRemovalIDs().isEmpty());
}

// Each unflagged report misses exactly one condition: "private" has all its measurements but lies
// in a Test folder, and "short" is public but its single second of audio leaves measurements
// missing.
TEST_F(AnalysisRun, WithAutomaticPublishingOnOnlyCompletePublicReportsAreFlagged) {
    makeTone(folder + "/public.flac", 4, 440);
    makeTone(folder + "/Test/private.flac", 4, 550);
    makeTone(folder + "/short.flac", 1, 660);
    harness.model->setAutomaticPublishingEnabled(true);
    harness.analyze({QUrl::fromLocalFile(folder)});
    ASSERT_EQ(harness.model->reports().size(), 3);
    for (const TonwickReport& report : harness.storedReports()) {
        SCOPED_TRACE(report.metadata.title.toStdString());
        const bool flagged = report.metadata.title == "public";
        EXPECT_EQ(report.isPrivate, report.metadata.title == "private");
        EXPECT_EQ(report.missingMeasurements().isEmpty(), report.metadata.title != "short");
        // For the other two the flag must be unset, not false; the comparison of optionals tells
        // these apart.
        EXPECT_EQ(report.awaitingAutomaticPublication, flagged ? std::optional<bool>(true) : std::nullopt);
        EXPECT_EQ(harness.listed(report.id), report);
    }
}

TEST_F(AnalysisRun, CancellingWhileFindingFilesEndsWithCanceled) {
    makeTone(folder + "/a.flac", 1, 440);
    TonwickModel& model = *harness.model;
    {
        // Holding the queue keeps the search for files from finishing before cancel() is called.
        // No batch has begun by then, so the status is the plain "Canceled." and not the "Analysis
        // stopped." summary.
        QueueHold hold(libraryQueue());
        model.analyzeFiles({QUrl::fromLocalFile(folder)});
        model.work()->cancel();
    }
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_EQ(model.status(), "Canceled.");
    EXPECT_EQ(model.issue(), std::nullopt);
    EXPECT_TRUE(model.reports().isEmpty());
}

TEST_F(AnalysisRun, ASelectionWithoutAudioEndsWithTheIssue) {
    writeFile(folder + "/notes.txt", "text");
    harness.analyze({QUrl::fromLocalFile(folder)});
    EXPECT_EQ(harness.model->issue(), "No supported audio files were found in this selection.");
    EXPECT_EQ(harness.model->status(), "");
}

TEST_F(AnalysisRun, TheOpenPanelAsksForFilesAndFoldersAndStartsTheRun) {
    TonwickModel& model = *harness.model;
    model.chooseFilesToAnalyze();
    ASSERT_EQ(harness.chooser->requests.size(), 1u);
    const FileChooser::Request& request = harness.chooser->requests.back();
    EXPECT_EQ(request.title, "Choose Audio Files or Folders");
    EXPECT_EQ(request.prompt, "Analyze");
    EXPECT_TRUE(request.chooseFiles);
    EXPECT_TRUE(request.chooseFolders);
    EXPECT_TRUE(request.allowsMultipleSelection);

    // An answer without a value stands for a dismissed panel and must not start any work.
    harness.chooser->answer(std::nullopt);
    EXPECT_FALSE(model.isBusy());

    writeFile(folder + "/notes.txt", "text");
    model.chooseFilesToAnalyze();
    harness.chooser->answer(QList<QUrl>{QUrl::fromLocalFile(folder)});
    // Checked without waiting: the answer itself puts the model to work, before any event is
    // processed.
    ASSERT_TRUE(model.progress());
    EXPECT_EQ(model.progress()->action, "Finding audio files…");
    // While busy no second panel opens.
    model.chooseFilesToAnalyze();
    // Two requests are the dismissed panel and the answered one; the call made while busy added
    // none.
    EXPECT_EQ(harness.chooser->requests.size(), 2u);
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_EQ(model.issue(), "No supported audio files were found in this selection.");
}

TEST_F(AnalysisRun, ABatchWhoseModelIsDestroyedDuringAnItemSavesNothingMore) {
    ManualSleeper gate;
    TonwickModel::Sleeper wait = gate.sleeper();
    const TonwickReport report = test::makeReport({.seed = "late", .measuredAt = 1000});
    // Captures copies, so the step doesn't depend on the locals of this test. The progress
    // callback is left unnamed because the item reports nothing.
    auto step = [wait, report](TonwickModel::ProgressCallback, std::stop_token token) {
        return reportAfterWait(wait, report, std::move(token));
    };
    QList<TonwickModel::BatchItem> items{{"late", std::move(step)}};
    // The default stop token has no stop state and can't be cancelled, so only the loss of the
    // model can keep the report from being saved.
    QCoro::Task<> batch =
        harness.model->batchRunner().run(std::move(items), "Analyzing files", std::stop_token());
    // The batch has already run up to the item's sleep, so the model is destroyed in the middle of
    // an item.
    ASSERT_EQ(gate.pendingCount(), 1);

    harness.model.reset();
    gate.fireAll();
    // Runs the batch to its end first; otherwise a late save could still come after the check
    // below.
    QCoro::waitFor(std::move(batch));

    EXPECT_TRUE(harness.storedReports().isEmpty());
}

struct SummaryCase {
    qint64 saved;
    int removed;
    int failures;
    bool cancelled;
    const char* status;
    const char* issue; // nullptr: unchanged
};

TEST(BatchRunner, SummariesSayWhatWasSavedRemovedStoppedAndFailed) {
    // The expected texts need the grouping commas of this locale, as in "1,234". The C locale is
    // put back at the end because the default applies to the whole process.
    QLocale::setDefault(QLocale("en_US"));
    ModelFixture t;
    TonwickModel& model = *t.model;
    // The last case shows which counts are grouped: saved and failed ones are ("1,234", "1,001"),
    // removed ones are not ("1200"). The fourth shows that a stopped batch still reports its
    // failures.
    const SummaryCase cases[] = {
        {1, 0, 0, false, "1 report saved.", nullptr},
        {0, 0, 0, false, "0 reports saved.", nullptr},
        {12, 1, 0, false, "12 reports saved. 1 local report removed.", nullptr},
        {3, 0, 2, true, "Analysis stopped. 3 reports saved.", "2 tracks couldn’t be analyzed. item 0: error"},
        {1, 0, 1, false, "1 report saved.", "1 track couldn’t be analyzed. item 0: error"},
        {1234, 1200, 1001, false, "1,234 reports saved. 1200 local reports removed.",
         "1,001 tracks couldn’t be analyzed. item 0: error"},
    };
    for (const SummaryCase& c : cases) {
        // A marker text: without failures the summary must leave an earlier issue alone, neither
        // clearing nor replacing it.
        model.setIssue(QString("unchanged"));
        QSet<QString> removed;
        for (int i = 0; i < c.removed; ++i)
            removed.insert(QString::number(i));
        QStringList failures;
        for (int i = 0; i < c.failures; ++i)
            failures << QString("item %1: error").arg(i);
        // A new source for each case, since a stop request can't be taken back.
        std::stop_source source;
        if (c.cancelled)
            source.request_stop();
        model.batchRunner().summarize(c.saved, removed, failures, source.get_token());
        EXPECT_EQ(model.status(), c.status);
        EXPECT_EQ(model.issue(), QString(c.issue ? c.issue : "unchanged"));
    }
    QLocale::setDefault(QLocale::c());
}

TEST(BatchRunner, ProgressReportsApplyOnlyToTheirItemAndNeverGoBack) {
    ModelFixture t;
    t.load();
    TonwickModel& model = *t.model;
    const QPointer<TonwickModel> weak(&model);
    // The work waits on the manual sleeper, which keeps a progress record alive for the relayed
    // reports until the test fires it.
    model.startWork("Analyzing files", TonwickModel::WorkKind::user, [&t](std::stop_token token) {
        return t.sleeper.sleeper()(std::chrono::milliseconds(1), token);
    });
    const auto settle = [] { QCoreApplication::processEvents(); };

    // The call has returned by the time of join(), yet the fraction is still 0: the report is
    // posted to the GUI thread and applied only when settle() processes events.
    std::thread([weak] { BatchRunner::relayProgress(weak, "Analyzing files", 0, "", 0.5); }).join();
    EXPECT_EQ(model.progress()->fraction, 0); // arrives on a later turn of the GUI thread
    settle();
    EXPECT_EQ(model.progress()->fraction, 0.5);

    // Each of these five must be ignored for one reason of its own: a lower fraction, a NaN,
    // another count of finished items, another item name and another action. The NaN needs a case
    // of its own because every ordered comparison with it is false, so a plain "is it lower" test
    // would let it through.
    BatchRunner::relayProgress(weak, "Analyzing files", 0, "", 0.25);
    BatchRunner::relayProgress(weak, "Analyzing files", 0, "", std::numeric_limits<double>::quiet_NaN());
    BatchRunner::relayProgress(weak, "Analyzing files", 1, "", 0.9);
    BatchRunner::relayProgress(weak, "Analyzing files", 0, "other.flac", 0.9);
    BatchRunner::relayProgress(weak, "Finding audio files…", 0, "", 0.9);
    settle();
    EXPECT_EQ(model.progress(), (TonwickModel::Progress{"Analyzing files", "", 0, 0, 0.5}));
    // A matching report is still accepted after the ignored ones.
    BatchRunner::relayProgress(weak, "Analyzing files", 0, "", 1.0);
    settle();
    EXPECT_EQ(model.progress()->fraction, 1.0);

    ASSERT_TRUE(waitUntil([&] { return t.sleeper.pendingCount() == 1; }));
    t.sleeper.fireAll();
    ASSERT_TRUE(waitUntilIdle(model));
    // The work has ended, so this late report must not bring a progress record back.
    BatchRunner::relayProgress(weak, "Analyzing files", 0, "", 1.0);
    settle();
    EXPECT_FALSE(model.progress());

    // A report for a model that is gone does nothing.
    t.model.reset();
    BatchRunner::relayProgress(weak, "Analyzing files", 0, "", 1.0);
    settle();
}

} // namespace
} // namespace tonwick::test
