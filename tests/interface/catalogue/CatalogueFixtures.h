#pragma once
// Reports and a loaded library model for the catalogue window tests: reports are written as real report
// files into a private folder and read back by the model's own load.

#include "library/FileChooser.h"
#include "library/TonwickModel.h"
#include "reports/ReportStorage.h"
#include "reports/TonwickReport.h"

#include <QList>
#include <QUrl>

#include <memory>
#include <optional>

namespace tonwick::test {

// The details a fixture report differs in; everything else is a complete 44.1 kHz FLAC measurement.
struct ReportSpec {
    QString seed;
    QString title;
    QString artist = QStringLiteral("Artist");
    QString album = QStringLiteral("Album");
    std::optional<qint64> trackNumber;
    std::optional<qint64> discNumber;
    // Days after the reference date; undated when absent.
    std::optional<double> measuredDay = 1;
    PublishedInspection::Source source = PublishedInspection::Source::local;
    QString codec = QStringLiteral("FLAC");
    std::optional<QString> albumArtist;
};

TonwickReport makeReport(const ReportSpec& spec);

// A file chooser that records each request and lets the test answer it.
class RecordingFileChooser final : public FileChooser {
public:
    void choose(Request request, Completion completion) override;

    QList<Request> requests;
    Completion pending;
};

// A model over its own reports folder, loaded with the given reports.
struct LoadedModel {
    explicit LoadedModel(const QList<TonwickReport>& reports);
    ~LoadedModel();

    ReportStorage storage;
    std::shared_ptr<RecordingFileChooser> chooser = std::make_shared<RecordingFileChooser>();
    std::unique_ptr<TonwickModel> model;
};

// A model that has not loaded yet, over an empty reports folder.
std::unique_ptr<TonwickModel> unloadedModel(std::shared_ptr<FileChooser> chooser);

// Runs the event loop until the condition holds or the time is up; returns the condition.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 10000);

// Writes a short sine-tone FLAC file with ffmpeg.
void writeToneFile(const QString& path, double seconds = 1.0);

} // namespace tonwick::test
