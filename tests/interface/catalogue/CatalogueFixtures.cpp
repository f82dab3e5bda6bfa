/*
 * Builds reports with repeatable ids and models over private folders, plus the event-loop wait and
 * the tone file that tests need. LoadedModel saves its reports to disk before the model exists and
 * then runs the model's own load, so tests see reports that have been through storage.
 */
#include "interface/catalogue/CatalogueFixtures.h"

#include "support/SampleReports.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>

namespace tonwick::test {

// A local report's id is the hash of its seed, so the same seed gives the same id again. A CD
// report's id ignores the seed: it is the hash of the album, a colon and the track number, with 1
// for a missing number. Two CD specs with the same album and track therefore share an id.
TonwickReport makeReport(const ReportSpec& spec) {
    TonwickReport report;
    const QByteArray digest = QCryptographicHash::hash(spec.seed.toUtf8(), QCryptographicHash::Sha256);
    report.source = spec.source;
    if (spec.source == PublishedInspection::Source::cd)
        report.id = QString::fromLatin1(
                        QCryptographicHash::hash("disc:" + spec.album.toUtf8(), QCryptographicHash::Sha256)
                            .toBase64()) +
                    u':' + QString::number(spec.trackNumber.value_or(1));
    else
        report.id = QString::fromLatin1(digest.toHex());
    report.measurement = completeMeasurement(QString::fromLatin1(digest.toHex()));
    report.measurement.codec = spec.codec;
    // Day 1 becomes 86400 seconds and day 0.5 becomes 43200.
    if (spec.measuredDay)
        report.measurement.measuredAt = Timestamp{*spec.measuredDay * 86400.0};
    report.metadata = {spec.title.isEmpty() ? spec.seed : spec.title,
                       spec.artist,
                       spec.album,
                       spec.trackNumber,
                       spec.discNumber,
                       std::nullopt,
                       {}};
    report.duration = 180.5;
    if (spec.source == PublishedInspection::Source::local)
        report.originalFile = QUrl::fromLocalFile("/music/" + spec.seed + ".flac");
    report.albumArtist = spec.albumArtist;
    return report;
}

// Requests accumulate, but a later call replaces the completion that was pending.
void RecordingFileChooser::choose(Request request, Completion completion) {
    requests.append(std::move(request));
    pending = std::move(completion);
}

namespace {

// The random folder name keeps models in one process from seeing each other's reports.
ReportStorage freshStorage() {
    const QString folder =
        testRoot() + "/data/Tonwick/Reports-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(folder);
    return ReportStorage{QUrl::fromLocalFile(folder)};
}

// Finishes at once, so the model's timed waits cost a test no time.
QCoro::Task<> noSleep(std::chrono::milliseconds, std::stop_token) {
    co_return;
}

} // namespace

LoadedModel::LoadedModel(const QList<TonwickReport>& reports)
    : storage(freshStorage()) {
    for (const TonwickReport& report : reports)
        storage.save(report);
    model = std::make_unique<TonwickModel>(storage, chooser, noSleep);
    // Runs the event loop until the load is done, so the constructor returns a model that is ready
    // to use.
    QCoro::waitFor(model->load());
    EXPECT_FALSE(model->loading());
}

LoadedModel::~LoadedModel() = default;

std::unique_ptr<TonwickModel> unloadedModel(std::shared_ptr<FileChooser> chooser) {
    return std::make_unique<TonwickModel>(freshStorage(), std::move(chooser), noSleep);
}

// The condition is tested before the deadline, so one that already holds succeeds even with a
// limit of 0.
bool waitUntil(const std::function<bool()>& condition, int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void writeToneFile(const QString& path, double seconds) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                            QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds), "-ac",
                            "2", "-c:a", "flac", path});
    // The assertion macros return without a value, which is why this helper returns void.
    ASSERT_TRUE(ffmpeg.waitForFinished(30000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
}

} // namespace tonwick::test
