// Times the catalogue window's derivations over a library of 20,000 reports: rebuilding the sorted track
// table after a change of the report list, applying a search keystroke, and a re-sort by a text column.
//
//   tonwick-bench-catalogue [benchmark options]

#include "interface/catalogue/CatalogueWindowState.h"
#include "interface/catalogue/TrackTableModel.h"
#include "library/TonwickModel.h"
#include "reports/ReportStorage.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace tonwick {
namespace {

constexpr int libraryReports = 20000;

TonwickReport makeReport(int n) {
    TonwickReport report;
    report.id = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::number(n), QCryptographicHash::Sha256).toHex());
    AudioAuthenticity& m = report.measurement;
    m.codec = n % 7 == 0 ? QStringLiteral("ALAC") : QStringLiteral("FLAC");
    m.sampleRate = n % 3 == 0 ? 96000 : 44100;
    m.bitDepth = QStringLiteral("24-bit");
    m.channels = 2;
    m.spectrum = AudioAuthenticity::Spectrum{std::vector<double>(n % 3 == 0 ? 192 : 88, -30.0),
                                             m.sampleRate / 2, std::nullopt};
    m.integratedLoudness = -14.0 + n % 9;
    m.loudnessRange = 6.0;
    m.truePeak = -1.0;
    m.fingerprint = report.id;
    m.trackDynamics = AudioAuthenticity::TrackDynamics{8.0 + n % 5, 9 + n % 4};
    m.measuredAt = Timestamp{700000000.0 + n * 37.0};
    const int album = n / 12;
    report.metadata = {QStringLiteral("Track %1 of Album %2").arg(n % 12 + 1).arg(album),
                       QStringLiteral("Artist %1").arg(album % 800),
                       QStringLiteral("Album %1").arg(album),
                       n % 12 + 1,
                       1,
                       1990 + album % 30,
                       {}};
    report.duration = 240;
    report.originalFile = QUrl::fromLocalFile(QStringLiteral("/music/%1.flac").arg(n));
    return report;
}

QCoro::Task<> noSleep(std::chrono::milliseconds, std::stop_token) {
    co_return;
}

// One loaded library shared by every benchmark.
TonwickModel& library() {
    static std::unique_ptr<TonwickModel> model = [] {
        const QString folder = test::testRoot() + "/data/Tonwick/Reports";
        QDir().mkpath(folder);
        const ReportStorage storage{QUrl::fromLocalFile(folder)};
        for (int n = 0; n < libraryReports; ++n)
            storage.save(makeReport(n));
        auto loaded = std::make_unique<TonwickModel>(storage, nullptr, noSleep);
        QCoro::waitFor(loaded->load());
        return loaded;
    }();
    return *model;
}

void rebuildTrackTable(CatalogueWindowState& state, TrackTableModel& table) {
    const CatalogueContent content = state.catalogueContent();
    table.setRows(content);
    benchmark::DoNotOptimize(table.rowCount());
}

// A changed report list: the content is derived afresh and the table takes the new rows.
void BM_RebuildSortedTrackTable(benchmark::State& run) {
    CatalogueWindowState state(library());
    TrackTableModel table;
    for (auto _ : run) {
        rebuildTrackTable(state, table);
        run.PauseTiming();
        // Forget the rows so that the next rebuild resets the table as after a change.
        table.setRows(CatalogueContent{});
        run.ResumeTiming();
    }
}
BENCHMARK(BM_RebuildSortedTrackTable)->Unit(benchmark::kMillisecond);

// One more letter typed into the search field.
void BM_SearchKeystroke(benchmark::State& run) {
    CatalogueWindowState state(library());
    TrackTableModel table;
    const QString queries[] = {QStringLiteral("artist 1"), QStringLiteral("artist 12")};
    int next = 0;
    for (auto _ : run) {
        state.setQuery(queries[next]);
        next = 1 - next;
        rebuildTrackTable(state, table);
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// A click on the Track header: every row sorted by its title in the localised order.
void BM_SortByTitle(benchmark::State& run) {
    CatalogueWindowState state(library());
    TrackTableModel table;
    bool ascending = true;
    for (auto _ : run) {
        state.setOrder(
            {{TrackSortKey::title, ascending ? SortDirection::ascending : SortDirection::descending}});
        ascending = !ascending;
        rebuildTrackTable(state, table);
    }
}
BENCHMARK(BM_SortByTitle)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tonwick

int main(int argc, char** argv) {
    tonwick::test::prepareEnvironment();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir(tonwick::test::testRoot()).removeRecursively();
    return 0;
}
