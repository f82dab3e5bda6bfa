// Times what the user waits for in the real catalogue window (offscreen, shown, its tables attached) over a
// library loaded from its report files: start to a populated table and quit; the first search keystroke, sort
// and albums view in a new window and later keystrokes; an edit, a new report of a batch, a new track found
// in the watched rip folder and the removal of an album of twelve, each from the model's change to the window
// painted again with its selection restored. Changes also report the longest stall of the GUI thread
// (longestStallMs: the longest gap between the ticks of a 1 ms timer while the change ran).
// BM_MemoryAfterChanges reports the heap per report after load and after 20 edits, 10 new tracks and 5 album
// removals; run it alone
// (--benchmark_filter=Memory) for figures of its own.
//
//   tonwick-bench-window [--reports N] [benchmark options]     (N defaults to 20,000)

#include "BenchLibrary.h"
#include "interface/catalogue/CatalogueWindow.h"
#include "library/BatchRunner.h"
#include "library/RipFolderWatch.h"
#include "library/TonwickModel.h"
#include "platform/files/LocalPath.h"
#include "platform/work/CancellableSleep.h"
#include "reports/ReportStorage.h"
#include "support/AudioFixtures.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <utility>

namespace tonwick {
namespace {

int libraryReports = 20'000;
constexpr int ripTones = 16;

QString reportsFolder() {
    return test::testRoot() + "/data/Tonwick/Reports";
}

QString ripFolder() {
    return test::testRoot() + "/Rips";
}

QString toneFile(int index) {
    return test::testRoot() + QString("/Tones/%1.flac").arg(index);
}

// The monitor scans the rip folder 20 ms after the previous scan ended, so a new track is found at once.
QCoro::Task<> quickRipScans(std::chrono::milliseconds, std::stop_token token) {
    co_await sleepFor(std::chrono::milliseconds(20), std::move(token));
}

// The report files, an empty rip folder that the library watches, and the tones that are dropped into it.
void makeFixture() {
    QDir().mkpath(reportsFolder());
    bench::writeReportFiles(reportsFolder(), libraryReports);
    QDir().mkpath(ripFolder());
    const QUrl folder = fileUrlFromPathBytes(QFile::encodeName(ripFolder()));
    saveRipFolderWatch(RipFolderWatch::watching(folder, {}),
                       ripFolderStateFile(QUrl::fromLocalFile(reportsFolder())));
    QDir().mkpath(test::testRoot() + "/Tones");
    for (int tone = 0; tone < ripTones; ++tone)
        test::makeTone(toneFile(tone), 1.0, 300 + 37 * tone);
}

// Lets the window handle what the change posted: layouts, the repaint of the shown rows, and the deletion of
// the widgets it replaced, which only an event loop's own turn would do otherwise.
void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <typename Done> void waitUntil(Done done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    settle();
}

// The longest time the GUI thread went without handling its events while started.
class StallProbe {
public:
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, clock_.restart()); });
    }
    void start() {
        clock_.start();
        timer_.start();
    }
    // Stops and returns the longest gap in milliseconds, the one up to now included.
    qint64 stop() {
        timer_.stop();
        longest_ = std::max(longest_, clock_.elapsed());
        return longest_;
    }
    qint64 longest() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

struct Window {
    std::unique_ptr<TonwickModel> model;
    std::unique_ptr<CatalogueWindow> window;
};

std::unique_ptr<CatalogueWindow> showWindow(TonwickModel& model) {
    auto window = std::make_unique<CatalogueWindow>(model);
    window->resize(1200, 800);
    window->show();
    settle();
    return window;
}

QTableView& tracksTable(CatalogueWindow& window) {
    return *window.findChild<QTableView*>(QStringLiteral("tracksTable"));
}

QTableView& albumsTable(CatalogueWindow& window) {
    return *window.findChild<QTableView*>(QStringLiteral("albumsTable"));
}

// A model over the report files and its window, shown before the library loads, as at start; returns when the
// track table shows every report.
Window loadWindow() {
    Window made;
    made.model = std::make_unique<TonwickModel>(ReportStorage{QUrl::fromLocalFile(reportsFolder())}, nullptr,
                                                quickRipScans);
    made.window = showWindow(*made.model);
    QCoro::Task<> load = made.model->load();
    QTableView& table = tracksTable(*made.window);
    waitUntil([&] {
        return !made.model->loading() && !made.model->reports().isEmpty() &&
               table.model()->rowCount() == made.model->reports().size();
    });
    return made;
}

double heapBeforeLibrary = 0;
double heapAfterLoad = 0;

// The library shared by the benchmarks after the first: loaded once, its window shown throughout.
Window& library() {
    static Window shared = [] {
        heapBeforeLibrary = bench::heapBytesInUse();
        Window made = loadWindow();
        heapAfterLoad = bench::heapBytesInUse();
        return made;
    }();
    return shared;
}

TonwickModel& model() {
    return *library().model;
}

CatalogueWindow& window() {
    return *library().window;
}

// Start to a populated table, then quit: the window closed, the window and the model freed. The library's
// reports are released on a queue of their own, which neither the quit nor the process's exit waits for; the
// next load may overlap that release.
void BM_LoadAndQuit(benchmark::State& run) {
    double quitMilliseconds = 0;
    for (auto _ : run) {
        Window made = loadWindow();
        run.PauseTiming();
        QElapsedTimer quit;
        quit.start();
        made.window->close();
        made.window.reset();
        made.model.reset();
        quitMilliseconds = std::max(quitMilliseconds, static_cast<double>(quit.elapsed()));
        run.ResumeTiming();
    }
    run.counters["longestQuitMs"] = quitMilliseconds;
}
BENCHMARK(BM_LoadAndQuit)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

TonwickReport reportAt(qsizetype index) {
    const auto& reports = model().reports();
    return reports[index % reports.size()];
}

// One edit of the title of a report that the user selected first, saved as the edit sheet saves it.
void editOneReport(qsizetype index, StallProbe* probe, benchmark::State* run) {
    const TonwickReport report = reportAt(index);
    model().setSelection({report.id});
    settle();
    PublishedInspection::Metadata metadata = report.metadata;
    metadata.title += QStringLiteral(" (edited)");
    if (run)
        run->ResumeTiming();
    if (probe)
        probe->start();
    model().saveTrackDetails(report, std::move(metadata));
    waitUntil([] { return !model().isBusy(); });
    if (probe)
        probe->stop();
}

std::mt19937_64 newReports(7);
int newReportIndex = 0;

// One batch of new reports as an analysis of chosen files makes them, put into the list one by one.
void addNewReports(int count) {
    QList<TonwickModel::BatchItem> items;
    for (int i = 0; i < count; ++i) {
        TonwickReport report = bench::realisticReport(newReportIndex++, newReports);
        items.push_back({report.metadata.title, [report](TonwickModel::ProgressCallback, std::stop_token) {
                             return [](TonwickReport made) -> QCoro::Task<TonwickReport> {
                                 co_return made;
                             }(report);
                         }});
    }
    model().startWork(
        QStringLiteral("Analyzing…"), TonwickModel::WorkKind::user, [items](std::stop_token token) {
            return model().batchRunner().run(items, QStringLiteral("Analyzing"), std::move(token));
        });
    waitUntil([] { return !model().isBusy(); });
}

int nextAlbum = 0;

// The reports of one album of twelve, not removed yet, as the window's removal alert confirms them.
void removeOneAlbum(StallProbe* probe, benchmark::State* run) {
    CatalogueWindowState& state = window().state();
    const auto& reports = model().reports();
    const qsizetype start = (static_cast<qsizetype>(nextAlbum) * 12 * 97) % (reports.size() - 12);
    ++nextAlbum;
    const ReportAlbum::ID album = ReportAlbum::albumID(reports[start]);
    state.removeSelectedAlbums({album});
    settle();
    if (run)
        run->ResumeTiming();
    if (probe)
        probe->start();
    state.confirmRemoval();
    waitUntil([] { return !model().isBusy(); });
    if (probe)
        probe->stop();
}

int nextTone = 0;

// A new FLAC track copied into the watched rip folder, until its report is in the table.
void addRipTrack(StallProbe* probe) {
    const qsizetype before = model().reports().size();
    const int tone = nextTone++ % ripTones;
    const QString name = ripFolder() + QString("/%1 New.flac").arg(nextTone);
    if (probe)
        probe->start();
    QFile::copy(toneFile(tone), name);
    waitUntil([&] { return model().reports().size() > before && !model().isBusy(); });
    if (probe)
        probe->stop();
    // The same tone dropped again later is a new file with a fingerprint already in the library.
    QFile::remove(name);
}

void BM_MemoryAfterChanges(benchmark::State& run) {
    library();
    const auto perReport = [](double heap) { return (heap - heapBeforeLibrary) / libraryReports / 1024; };
    for (auto _ : run) {
        for (int edit = 0; edit < 20; ++edit)
            editOneReport(edit * 7919, nullptr, nullptr);
        run.counters["afterEdits"] = perReport(bench::heapBytesInUse());
        for (int track = 0; track < 10; ++track)
            addNewReports(1);
        run.counters["afterNewTracks"] = perReport(bench::heapBytesInUse());
        window().state().setCatalogueView(CatalogueView::albums);
        settle();
        run.counters["inAlbumsView"] = perReport(bench::heapBytesInUse());
        for (int album = 0; album < 5; ++album)
            removeOneAlbum(nullptr, nullptr);
        window().state().setCatalogueView(CatalogueView::tracks);
        settle();
    }
    run.counters["heapKiBPerReportAfterLoad"] = perReport(heapAfterLoad);
    run.counters["heapKiBPerReportAfterChanges"] = perReport(bench::heapBytesInUse());
    run.counters["residentMiB"] = bench::residentBytes() / 1024 / 1024;
}
BENCHMARK(BM_MemoryAfterChanges)->Unit(benchmark::kMillisecond)->Iterations(1);

// The first keystroke in a new window: nothing is derived from the reports yet.
void BM_FirstSearchKeystroke(benchmark::State& run) {
    library();
    for (auto _ : run) {
        run.PauseTiming();
        auto fresh = showWindow(model());
        auto* search = fresh->findChild<QLineEdit*>(QStringLiteral("searchField"));
        run.ResumeTiming();
        search->setText(QStringLiteral("artist 1"));
        settle();
        run.PauseTiming();
        fresh.reset();
        run.ResumeTiming();
    }
}
BENCHMARK(BM_FirstSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// One more letter typed and one taken back in the shared window.
void BM_SearchKeystroke(benchmark::State& run) {
    auto* search = window().findChild<QLineEdit*>(QStringLiteral("searchField"));
    const QString queries[] = {QStringLiteral("artist 1"), QStringLiteral("artist 12")};
    int next = 0;
    for (auto _ : run) {
        search->setText(queries[next]);
        next = 1 - next;
        settle();
    }
    search->clear();
    settle();
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

// A click on a column header (the argument) in a new window: the first sort by that column.
void BM_FirstSort(benchmark::State& run) {
    library();
    const int column = static_cast<int>(run.range(0));
    for (auto _ : run) {
        run.PauseTiming();
        auto fresh = showWindow(model());
        QHeaderView* header = tracksTable(*fresh).horizontalHeader();
        run.ResumeTiming();
        emit header->sectionClicked(column);
        settle();
        run.PauseTiming();
        fresh.reset();
        run.ResumeTiming();
    }
    run.SetLabel(tracksTable(window()).model()->headerData(column, Qt::Horizontal).toString().toStdString());
}
BENCHMARK(BM_FirstSort)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The switch to the albums view in a new window.
void BM_AlbumsView(benchmark::State& run) {
    library();
    for (auto _ : run) {
        run.PauseTiming();
        auto fresh = showWindow(model());
        run.ResumeTiming();
        fresh->state().setCatalogueView(CatalogueView::albums);
        settle();
        benchmark::DoNotOptimize(albumsTable(*fresh).model()->rowCount());
        run.PauseTiming();
        fresh.reset();
        run.ResumeTiming();
    }
}
BENCHMARK(BM_AlbumsView)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// An edit of a selected report's title, from the save to the table shown again with the selection.
void BM_EditOneReport(benchmark::State& run) {
    library();
    StallProbe probe;
    qsizetype next = 0;
    for (auto _ : run) {
        run.PauseTiming();
        editOneReport(next, &probe, &run);
        next += 7919;
    }
    run.counters["longestStallMs"] = static_cast<double>(probe.longest());
}
BENCHMARK(BM_EditOneReport)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// One new report of an analysis batch, from the batch's start to the table shown again.
void BM_NewReportOfBatch(benchmark::State& run) {
    library();
    StallProbe probe;
    for (auto _ : run) {
        probe.start();
        addNewReports(1);
        probe.stop();
    }
    run.counters["longestStallMs"] = static_cast<double>(probe.longest());
}
BENCHMARK(BM_NewReportOfBatch)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The removal of an album of twelve confirmed in the albums view (argument 1) or the tracks view (0).
void BM_RemoveAlbum(benchmark::State& run) {
    library();
    window().state().setCatalogueView(run.range(0) == 1 ? CatalogueView::albums : CatalogueView::tracks);
    settle();
    StallProbe probe;
    for (auto _ : run) {
        run.PauseTiming();
        removeOneAlbum(&probe, &run);
    }
    window().state().setCatalogueView(CatalogueView::tracks);
    settle();
    run.counters["longestStallMs"] = static_cast<double>(probe.longest());
}
BENCHMARK(BM_RemoveAlbum)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A new FLAC track in the watched rip folder, from its copy to its report in the table; most of the time is
// the analysis on its own queue, the stall is what the GUI thread does.
void BM_NewRipTrack(benchmark::State& run) {
    library();
    StallProbe probe;
    for (auto _ : run)
        addRipTrack(&probe);
    run.counters["longestStallMs"] = static_cast<double>(probe.longest());
}
BENCHMARK(BM_NewRipTrack)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
} // namespace tonwick

int main(int argc, char** argv) {
    tonwick::libraryReports = tonwick::bench::takeSizeArgument(argc, argv, "reports", 20'000);
    tonwick::test::prepareEnvironment();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    tonwick::makeFixture();
    if (!tonwick::bench::runSelectedBenchmarks(argc, argv))
        return 1;
    tonwick::library().window.reset();
    tonwick::library().model.reset();
    QDir(tonwick::test::testRoot()).removeRecursively();
    return 0;
}
