// Times the catalogue window's derivations over a loaded library: rebuilding the sorted track table after a
// change of the report list, search keystrokes (the first in a window, later ones, one after a change), the
// first sort by each column, the album list after a change, and the model's own cost of a change.
// BM_LibraryMemory reports the heap and the resident memory that the loaded library and the window's derived
// content add per report.
//
//   tonwick-bench-catalogue [--reports N] [benchmark options]     (N defaults to 20,000)

#include "BenchLibrary.h"
#include "interface/catalogue/AlbumTableModel.h"
#include "interface/catalogue/CatalogueWindowState.h"
#include "interface/catalogue/TrackTableModel.h"
#include "library/TonwickModel.h"
#include "reports/ReportStorage.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

namespace tonwick {
namespace {

int libraryReports = 20'000;
double libraryHeapBytes = 0;
double libraryResidentBytes = 0;

QCoro::Task<> noSleep(std::chrono::milliseconds, std::stop_token) {
    co_return;
}

// One library loaded from its report files, shared by every benchmark; a window state over it whose tracks
// and album content were derived once.
struct Library {
    std::unique_ptr<TonwickModel> model;
    std::unique_ptr<CatalogueWindowState> window;
};

Library& library() {
    static Library shared = [] {
        const QString folder = test::testRoot() + "/data/Tonwick/Reports";
        QDir().mkpath(folder);
        bench::writeReportFiles(folder, libraryReports);
        const double before = bench::heapBytesInUse();
        const double residentBefore = bench::residentBytes();
        Library made;
        made.model =
            std::make_unique<TonwickModel>(ReportStorage{QUrl::fromLocalFile(folder)}, nullptr, noSleep);
        QCoro::waitFor(made.model->load());
        made.window = std::make_unique<CatalogueWindowState>(*made.model);
        benchmark::DoNotOptimize(made.window->catalogueContent());
        made.window->setCatalogueView(CatalogueView::albums);
        benchmark::DoNotOptimize(made.window->catalogueContent());
        made.window->setCatalogueView(CatalogueView::tracks);
        libraryHeapBytes = bench::heapBytesInUse() - before;
        libraryResidentBytes = bench::residentBytes() - residentBefore;
        return made;
    }();
    return shared;
}

TonwickModel& model() {
    return *library().model;
}

// An edit of one report's title, saved as the model saves every report: the list of shared reports is copied
// on write and the report replaced in it. Returns the list as it was, which the caller drops when it pleases:
// freeing it is the model's cost of a change, not the window's.
ReportList changeOneReport(int& next) {
    ReportList before = model().reports();
    TonwickReport edited = std::as_const(before)[next % before.size()];
    edited.metadata.title += QStringLiteral(" (edited)");
    next += 7919;
    model().upsertReport(std::move(edited));
    return before;
}

void rebuildTrackTable(CatalogueWindowState& state, TrackTableModel& table) {
    const CatalogueContent content = state.catalogueContent();
    table.setRows(content);
    benchmark::DoNotOptimize(table.rowCount());
}

void BM_LibraryMemory(benchmark::State& run) {
    library();
    for (auto _ : run)
        benchmark::DoNotOptimize(model().reports().size());
    run.counters["heapKiBPerReport"] = libraryHeapBytes / libraryReports / 1024;
    run.counters["residentKiBPerReport"] = libraryResidentBytes / libraryReports / 1024;
}
BENCHMARK(BM_LibraryMemory)->Iterations(1);

// The model's side of a change: one report saved, the list copied on write, and the old list freed once
// nothing shows it any more.
void BM_ChangeOneReport(benchmark::State& run) {
    int next = 0;
    for (auto _ : run)
        changeOneReport(next);
}
BENCHMARK(BM_ChangeOneReport)->Unit(benchmark::kMillisecond);

// A changed report list: the content is derived afresh and the table takes the new rows, sorted by the column
// given as the argument (Analyzed descending is the default order; Track ascending has text keys).
void BM_RebuildSortedTrackTable(benchmark::State& run) {
    CatalogueWindowState state(model());
    const int column = static_cast<int>(run.range(0));
    const TrackSortKey key = TrackTableModel::sortKey(column);
    state.setOrder(
        {{key, key == TrackSortKey::analyzed ? SortDirection::descending : SortDirection::ascending}});
    TrackTableModel table;
    rebuildTrackTable(state, table);
    int next = 0;
    for (auto _ : run) {
        run.PauseTiming();
        ReportList before = changeOneReport(next);
        run.ResumeTiming();
        rebuildTrackTable(state, table);
        run.PauseTiming();
        before = {};
        run.ResumeTiming();
    }
    run.SetLabel(TrackTableModel::columnTitle(column).toStdString());
}
BENCHMARK(BM_RebuildSortedTrackTable)
    ->Arg(TrackTableModel::analyzedColumn)
    ->Arg(TrackTableModel::trackColumn)
    ->Unit(benchmark::kMillisecond);

// The first search keystroke in a new window: nothing derived from the reports yet.
void BM_FirstSearchKeystroke(benchmark::State& run) {
    TrackTableModel table;
    for (auto _ : run) {
        CatalogueWindowState state(model());
        state.setQuery(QStringLiteral("artist 1"));
        rebuildTrackTable(state, table);
    }
}
BENCHMARK(BM_FirstSearchKeystroke)->Unit(benchmark::kMillisecond);

// One more letter typed into the search field, and one taken back.
void BM_SearchKeystroke(benchmark::State& run) {
    CatalogueWindowState state(model());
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

// The first keystroke after a change of the report list.
void BM_SearchKeystrokeAfterChange(benchmark::State& run) {
    CatalogueWindowState state(model());
    TrackTableModel table;
    const QString queries[] = {QStringLiteral("artist 1"), QStringLiteral("artist 12")};
    int next = 0;
    for (auto _ : run) {
        run.PauseTiming();
        ReportList before = changeOneReport(next);
        run.ResumeTiming();
        state.setQuery(queries[next % 2]);
        rebuildTrackTable(state, table);
        run.PauseTiming();
        before = {};
        run.ResumeTiming();
    }
}
BENCHMARK(BM_SearchKeystrokeAfterChange)->Unit(benchmark::kMillisecond);

// A search with diacritics and a term that matches in the album and artist fields.
void BM_SearchKeystrokeFolded(benchmark::State& run) {
    CatalogueWindowState state(model());
    TrackTableModel table;
    const QString queries[] = {QStringLiteral("beyonce sinf"), QStringLiteral("beyonce sinfo")};
    int next = 0;
    for (auto _ : run) {
        state.setQuery(queries[next]);
        next = 1 - next;
        rebuildTrackTable(state, table);
    }
}
BENCHMARK(BM_SearchKeystrokeFolded)->Unit(benchmark::kMillisecond);

// A click on a column header (the argument is the column) in a new window, so that nothing is derived from
// the reports yet: the first sort by a column after the library loaded.
void BM_SortByColumn(benchmark::State& run) {
    TrackTableModel table;
    const TrackSortKey key = TrackTableModel::sortKey(static_cast<int>(run.range(0)));
    bool ascending = true;
    for (auto _ : run) {
        CatalogueWindowState state(model());
        state.setOrder({{key, ascending ? SortDirection::ascending : SortDirection::descending}});
        ascending = !ascending;
        rebuildTrackTable(state, table);
    }
    run.SetLabel(TrackTableModel::columnTitle(static_cast<int>(run.range(0))).toStdString());
}
BENCHMARK(BM_SortByColumn)->DenseRange(0, TrackTableModel::columns - 1)->Unit(benchmark::kMillisecond);

// The album list after a change of the report list: grouping, summaries and the table's sort.
void BM_AlbumListAfterChange(benchmark::State& run) {
    CatalogueWindowState state(model());
    state.setCatalogueView(CatalogueView::albums);
    AlbumTableModel table;
    int next = 0;
    for (auto _ : run) {
        run.PauseTiming();
        ReportList before = changeOneReport(next);
        run.ResumeTiming();
        const CatalogueContent content = state.catalogueContent();
        table.setAlbums(content.albums, state.albumListOrder());
        benchmark::DoNotOptimize(table.rowCount());
        run.PauseTiming();
        before = {};
        run.ResumeTiming();
    }
}
BENCHMARK(BM_AlbumListAfterChange)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tonwick

int main(int argc, char** argv) {
    tonwick::libraryReports = tonwick::bench::takeSizeArgument(argc, argv, "reports", 20'000);
    tonwick::test::prepareEnvironment();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (!tonwick::bench::runSelectedBenchmarks(argc, argv))
        return 1;
    tonwick::library().window.reset();
    tonwick::library().model.reset();
    QDir(tonwick::test::testRoot()).removeRecursively();
    return 0;
}
