// Loading a reports folder of 10,000 reports with full spectra, reading one such report with the fast JSON
// reader and with the library's parser, and grouping 20,000 reports into albums.

#include "platform/json/JsonReader.h"
#include "reports/ReportAlbum.h"
#include "reports/ReportStorage.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

namespace tonwick {
namespace {

// A report as an analysis makes it: a 44.1 kHz or 96 kHz spectrum with full-precision levels, tags, a stamp.
TonwickReport realisticReport(int index, std::mt19937_64& random) {
    std::uniform_real_distribution<double> level(-100.0, 0.0);
    const bool highRate = index % 2 == 1;
    const double rate = highRate ? 96000 : 44100;
    TonwickReport report;
    report.id = QString("%1").arg(static_cast<qulonglong>(random()), 16, 16, QChar(u'0')).repeated(4);
    AudioAuthenticity& m = report.measurement;
    m.codec = highRate ? "FLAC" : "AAC";
    m.sampleRate = rate;
    m.bitDepth = highRate ? std::optional<QString>("24-bit") : std::nullopt;
    m.channels = 2;
    m.assessedCutoff = highRate;
    AudioAuthenticity::Spectrum spectrum;
    spectrum.nyquist = rate / 2;
    spectrum.decibels.resize(static_cast<size_t>(rate / 2 / 250));
    for (double& value : spectrum.decibels)
        value = level(random);
    spectrum.decibels[3] = 0;
    m.spectrum = spectrum;
    m.integratedLoudness = -8 - level(random) / 10;
    m.loudnessRange = 2 - level(random) / 20;
    m.truePeak = -level(random) / 100;
    m.fileStamp = {30'000'000 + index, Timestamp{700'000'000.123456 + index}};
    m.fingerprint = report.id;
    m.trackDynamics = AudioAuthenticity::TrackDynamics{6.5 - level(random) / 20, 5 + index % 10};
    m.measuredAt = Timestamp{780'000'000.654321 + index * 37.5};
    const int album = index / 12;
    report.metadata = {QString("Track %1").arg(index % 12 + 1),
                       QString("Artist %1").arg(album % 300),
                       QString("Album %1").arg(album),
                       index % 12 + 1,
                       1,
                       1990 + album % 30,
                       {QString("CAT-%1").arg(album)}};
    report.duration = 180 + index % 120;
    report.originalFile = QUrl::fromLocalFile(QString("/home/user/Music/Artist %1/Album %2/%3 Track.flac")
                                                  .arg(album % 300)
                                                  .arg(album)
                                                  .arg(index % 12 + 1));
    return report;
}

QList<TonwickReport> realisticReports(int count) {
    std::mt19937_64 random(42);
    QList<TonwickReport> reports;
    reports.reserve(count);
    for (int i = 0; i < count; ++i)
        reports.append(realisticReport(i, random));
    return reports;
}

void BM_LoadCatalogue(benchmark::State& state) {
    QTemporaryDir root;
    const ReportStorage storage{QUrl::fromLocalFile(root.path() + "/Reports/")};
    QDir().mkpath(root.path() + "/Reports");
    qint64 bytes = 0;
    // Written directly (no flush per file): the fixture is not what is measured.
    for (const TonwickReport& report : realisticReports(static_cast<int>(state.range(0)))) {
        QFile file(root.path() + "/Reports/" + ReportStorage::reportFileName(report.id));
        file.open(QIODevice::WriteOnly);
        const std::string text = report.toJson().dump();
        bytes += file.write(text.data(), static_cast<qint64>(text.size()));
    }
    const BlockingAudioWork::Cancellation cancellation;
    for (auto _ : state) {
        const ReportStorage::Catalogue catalogue = storage.loadCatalogue(cancellation);
        if (catalogue.reports.size() != state.range(0) || catalogue.unreadable != 0)
            state.SkipWithError("the load lost reports");
        benchmark::DoNotOptimize(catalogue);
    }
    state.counters["MiB"] = static_cast<double>(bytes) / (1024 * 1024);
}
BENCHMARK(BM_LoadCatalogue)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// One report with a 96 kHz spectrum, as the load reads it; compare with BM_ParseReportJson.
void BM_ReadReportJson(benchmark::State& state) {
    std::mt19937_64 random(42);
    const std::string text = realisticReport(1, random).toJson().dump();
    for (auto _ : state)
        benchmark::DoNotOptimize(json::readJson(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadReportJson);

void BM_ParseReportJson(benchmark::State& state) {
    std::mt19937_64 random(42);
    const std::string text = realisticReport(1, random).toJson().dump();
    for (auto _ : state)
        benchmark::DoNotOptimize(json::Json::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseReportJson);

void BM_Albums(benchmark::State& state) {
    QLocale::setDefault(QLocale("en_US"));
    const QList<TonwickReport> reports = realisticReports(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const QList<ReportAlbum> albums = ReportAlbum::albums(reports);
        benchmark::DoNotOptimize(albums);
        state.counters["albums"] = static_cast<double>(albums.size());
    }
}
BENCHMARK(BM_Albums)->Arg(20'000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tonwick

BENCHMARK_MAIN();
