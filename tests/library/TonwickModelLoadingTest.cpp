/*
 * Checks what the model holds after its one load: the reports and their order, the selection, the
 * rip watch, and separate issue texts for reports and rip settings. Files are put in place first,
 * then the load runs, either through the fixture or directly where a test looks at the model in
 * between. The two sources fail independently, so trouble with one must not hide the other or keep
 * the model in its loading state.
 */
#include "platform/json/JsonCoding.h"
#include "support/ModelFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tonwick {
namespace {

// Creates missing parent folders, because the reports folder and the state file's folder may not
// exist before the load. A failed open ends this helper but not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList ids(const ReportList& reports) {
    QStringList result;
    for (const TonwickReport& report : reports)
        result << report.id;
    return result;
}

TEST(TonwickModelLoading, NewFolderGivesAnEmptyLibrary) {
    test::ModelFixture t;
    QSignalSpy loading(t.model.get(), &TonwickModel::loadingChanged);
    QSignalSpy loaded(t.model.get(), &TonwickModel::loadedChanged);
    t.load();
    const TonwickModel& model = *t.model;
    EXPECT_TRUE(model.reports().isEmpty());
    EXPECT_TRUE(model.selection().isEmpty());
    EXPECT_FALSE(model.issue());
    EXPECT_FALSE(model.ripWatch());
    EXPECT_FALSE(model.ripWatchIssue());
    EXPECT_FALSE(model.loading());
    EXPECT_TRUE(model.loaded());
    // Both spies are attached before the load and count over its whole length, so a repeated
    // signal would be noticed.
    EXPECT_EQ(loading.count(), 1);
    EXPECT_EQ(loaded.count(), 1);
    // Loading only reads: without a stored watch, no state file is written.
    EXPECT_FALSE(QFile::exists(t.stateFile()));
}

TEST(TonwickModelLoading, ReportsNewestFirstWithTheNewestSelected) {
    test::ModelFixture t;
    const TonwickReport old = test::makeReport({.seed = "old", .measuredAt = 100});
    const TonwickReport undated = test::makeReport({.seed = "undated", .measuredAt = std::nullopt});
    const TonwickReport newest = test::makeReport({.seed = "newest", .measuredAt = 300});
    const TonwickReport middle = test::makeReport({.seed = "middle", .measuredAt = 200});
    // Passed in mixed order, so the expected result comes from sorting by date: 300, 200, 100 and
    // then the report without a date.
    t.load({old, undated, newest, middle});
    EXPECT_EQ(ids(t.model->reports()), (QStringList{newest.id, middle.id, old.id, undated.id}));
    EXPECT_EQ(t.model->selection(), QSet<QString>{newest.id});
    EXPECT_FALSE(t.model->issue());
}

TEST(TonwickModelLoading, RunsOnce) {
    test::ModelFixture t;
    t.load({test::makeReport({.seed = "first", .measuredAt = 1000})});
    // Written to disk after the first load. A second load that read the folder again would find
    // two reports and signal a change.
    t.storage.save(test::makeReport({.seed = "second", .measuredAt = 1000}));
    QSignalSpy reports(t.model.get(), &TonwickModel::reportsChanged);
    QCoro::waitFor(t.model->load());
    EXPECT_EQ(reports.count(), 0);
    EXPECT_EQ(t.model->reports().size(), 1);
}

TEST(TonwickModelLoading, BusyUntilTheLoadEnds) {
    test::ModelFixture t;
    t.storage.save(test::makeReport({.seed = "a", .measuredAt = 1000}));
    auto load = t.model->load();
    // loaded() is already true when the load has merely begun, so it doesn't show that the reports
    // are there; loading() and isBusy() tell that.
    EXPECT_TRUE(t.model->loaded());
    EXPECT_TRUE(t.model->loading());
    EXPECT_TRUE(t.model->isBusy());
    bool started = false;
    // Work offered during the load is dropped, not queued: the flag is still false after the load
    // has ended.
    t.model->startWork("Saving details…", TonwickModel::WorkKind::user, [&](std::stop_token) {
        started = true;
        // The inner lambda captures nothing, so its coroutine doesn't depend on the lambda object,
        // which is gone once the statement ends.
        return []() -> QCoro::Task<> { co_return; }();
    });
    QCoro::waitFor(std::move(load));
    EXPECT_FALSE(t.model->isBusy());
    EXPECT_FALSE(started);
    EXPECT_EQ(t.model->reports().size(), 1);
}

TEST(TonwickModelLoading, UnreadableReportFilesAreNamedWithoutACount) {
    test::ModelFixture t;
    const QString folder = t.storage.directory.toLocalFile();
    writeFile(folder + "/broken.json", "{not json");
    // This file has the name the storage itself would use and holds valid JSON, but an array
    // instead of a report. Both kinds of damage lead to the same single message.
    writeFile(folder + "/" + ReportStorage::reportFileName("x"), "[]");
    t.load({test::makeReport({.seed = "good", .measuredAt = 1000})});
    EXPECT_EQ(t.model->issue(), QString("Some saved reports couldn’t be read. Their files were kept."));
    EXPECT_EQ(t.model->reports().size(), 1);
    // An unreadable file must not be deleted or moved, as its content may still be recoverable.
    EXPECT_TRUE(QFile::exists(folder + "/broken.json"));
}

TEST(TonwickModelLoading, FailedCatalogueReadIsTheIssueAndLoadingStillEnds) {
    const QString application = test::freshTestFolder("data") + "/Tonwick";
    // A plain file stands where the reports folder belongs, so reading the catalogue as a whole
    // fails, not just a single report.
    writeFile(application + "/Reports", "a file where the folder should be");
    // QByteArray copies the characters, so the temporary string from dump() may go away at the end
    // of the statement.
    const QByteArray state = RipFolderWatch{QUrl::fromLocalFile("/rips"), false, {}}.toJson().dump().c_str();
    writeFile(application + "/Rip Folder.json", state);
    test::ModelFixture t(ReportStorage{QUrl::fromLocalFile(application + "/Reports/")});
    t.load();
    ASSERT_TRUE(t.model->issue());
    EXPECT_FALSE(t.model->issue()->isEmpty());
    EXPECT_TRUE(t.model->reports().isEmpty());
    EXPECT_FALSE(t.model->loading());
    // The rip watch lies beside the reports folder and is still read after the reports have
    // failed.
    ASSERT_TRUE(t.model->ripWatch());
    EXPECT_EQ(t.model->ripWatch()->folder, QUrl::fromLocalFile("/rips"));
}

TEST(TonwickModelLoading, StoredRipWatchIsRead) {
    test::ModelFixture t;
    const RipFolderWatch watch{
        QUrl::fromLocalFile("/music/Rips"), false, {{"a.flac", {10, Timestamp{5.25}}}}};
    // Saved before the load, because the model reads the state file during it. The date 5.25 has
    // an exact binary form, so the comparison below needs no tolerance.
    saveRipFolderWatch(watch, QUrl::fromLocalFile(t.stateFile()));
    t.load();
    EXPECT_EQ(t.model->ripWatch(), watch);
    EXPECT_FALSE(t.model->ripWatchIssue());
}

TEST(TonwickModelLoading, BadStateFileIsTheRipIssueAndStaysOnDisk) {
    test::ModelFixture t;
    // Valid JSON that lacks the "handled" key, which is enough to reject the whole state.
    const QByteArray bad = R"({"folder":"file:///music/Rips","enabled":true})";
    writeFile(t.stateFile(), bad);
    writeFile(t.storage.directory.toLocalFile() + "/broken.json", "{");
    t.load();
    EXPECT_FALSE(t.model->ripWatch());
    EXPECT_EQ(t.model->ripWatchIssue(),
              QString("The rip folder settings couldn’t be read. Choose the folder again."));
    // Both texts stand side by side.
    EXPECT_EQ(t.model->issue(), QString("Some saved reports couldn’t be read. Their files were kept."));
    QFile file(t.stateFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are unchanged: the load neither repairs the bad file nor replaces it with
    // defaults.
    EXPECT_EQ(file.readAll(), bad);
}

TEST(TonwickModelLoading, AFifoAtTheStateFileEndsTheLoadWithTheRipIssue) {
    test::ModelFixture t;
    QDir().mkpath(QFileInfo(t.stateFile()).path());
    // Nothing ever writes to this FIFO. A load that waited for a writer would never end, and the
    // model would stay busy.
    ASSERT_EQ(::mkfifo(QFile::encodeName(t.stateFile()).constData(), 0600), 0);
    t.load();
    EXPECT_FALSE(t.model->loading());
    EXPECT_FALSE(t.model->ripWatch());
    EXPECT_EQ(t.model->ripWatchIssue(),
              QString("The rip folder settings couldn’t be read. Choose the folder again."));
}

} // namespace
} // namespace tonwick
