// Loading a reports folder of reports with full spectra, reading one such report with the fast JSON reader
// and with the library's parser, and grouping the reports into albums. The library's size is an argument.
//
//   tonwick-bench-reports [--reports N] [benchmark options]     (N defaults to 20,000)

#include "BenchLibrary.h"
#include "platform/json/JsonCoding.h"
#include "platform/json/JsonReader.h"
#include "reports/ReportAlbum.h"
#include "reports/ReportStorage.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <random>

namespace tonwick {
namespace {

int libraryReports = 20'000;

// Counters: the files' size, and the heap and resident memory the loaded catalogue adds per report (KiB).
// Only the load is timed: the memory readings and the freeing of the loaded reports are not.
void BM_LoadCatalogue(benchmark::State& state) {
    QTemporaryDir root;
    const ReportStorage storage{QUrl::fromLocalFile(root.path() + "/Reports/")};
    QDir().mkpath(root.path() + "/Reports");
    const qint64 bytes = bench::writeReportFiles(root.path() + "/Reports", libraryReports);
    const BlockingAudioWork::Cancellation cancellation;
    double heldPerReport = 0;
    double residentPerReport = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = bench::heapBytesInUse();
        const double residentBefore = bench::residentBytes();
        state.ResumeTiming();
        std::optional<ReportStorage::Catalogue> catalogue = storage.loadCatalogue(cancellation);
        state.PauseTiming();
        heldPerReport = (bench::heapBytesInUse() - before) / libraryReports / 1024;
        residentPerReport =
            std::max(residentPerReport, (bench::residentBytes() - residentBefore) / libraryReports / 1024);
        if (catalogue->reports.size() != libraryReports || catalogue->unreadable != 0)
            state.SkipWithError("the load lost reports");
        benchmark::DoNotOptimize(*catalogue);
        catalogue.reset();
        state.ResumeTiming();
    }
    state.counters["MiB"] = static_cast<double>(bytes) / (1024 * 1024);
    state.counters["heapKiBPerReport"] = heldPerReport;
    state.counters["residentKiBPerReport"] = residentPerReport;
}
BENCHMARK(BM_LoadCatalogue)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// One report with a 96 kHz spectrum, as the load reads it; compare with BM_ParseReportJson.
void BM_ReadReportJson(benchmark::State& state) {
    std::mt19937_64 random(42);
    const std::string text = bench::realisticReport(1, random).toJson().dump();
    for (auto _ : state)
        benchmark::DoNotOptimize(json::readJson(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadReportJson);

void BM_ParseReportJson(benchmark::State& state) {
    std::mt19937_64 random(42);
    const std::string text = bench::realisticReport(1, random).toJson().dump();
    for (auto _ : state)
        benchmark::DoNotOptimize(json::Json::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseReportJson);

void BM_Albums(benchmark::State& state) {
    QLocale::setDefault(QLocale("en_US"));
    const QList<TonwickReport> reports = bench::realisticReports(libraryReports);
    for (auto _ : state) {
        const QList<ReportAlbum> albums = ReportAlbum::albums(reports);
        benchmark::DoNotOptimize(albums);
        state.counters["albums"] = static_cast<double>(albums.size());
    }
}
BENCHMARK(BM_Albums)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tonwick

int main(int argc, char** argv) {
    tonwick::libraryReports = tonwick::bench::takeSizeArgument(argc, argv, "reports", 20'000);
    if (!tonwick::bench::runSelectedBenchmarks(argc, argv))
        return 1;
    return 0;
}
