// The rip-folder monitor over a folder of FLAC tracks that are all handled already, the steady state of a
// large rip folder: BM_MonitorScan times one scan of the model's monitor (the listing on its queue and the
// check of the listed tracks), BM_ListRipTracks the listing alone. Both count the whole process's CPU time.
// The folder holds albums of twelve tracks with a cover and a cue sheet each, below one folder per artist.
//
//   tonwick-bench-ripfolder [--files N] [benchmark options]     (N defaults to 20,000)

#include "BenchLibrary.h"
#include "library/RipFolderWatch.h"
#include "library/TonwickModel.h"
#include "platform/files/LocalPath.h"
#include "reports/ReportStorage.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <benchmark/benchmark.h>

#include <memory>

namespace tonwick {
namespace {

int ripFiles = 20'000;

QString ripFolder() {
    return test::testRoot() + "/Rips";
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("cannot write the rip folder's fixture");
}

// The rip folder, and a state file beside the reports folder that counts every track in it as handled.
void makeRipFolder(const QUrl& reportsFolder) {
    for (int track = 0; track < ripFiles; ++track) {
        const int album = track / 12;
        const QString folder = ripFolder() + QString("/Artist %1/Album %2").arg(album % 300).arg(album);
        if (track % 12 == 0) {
            QDir().mkpath(folder);
            writeFile(folder + "/cover.jpg", "jpeg");
            writeFile(folder + "/Album.cue", "FILE");
        }
        writeFile(folder + QString("/%1 Track %2.flac").arg(track % 12 + 1, 2, 10, QChar(u'0')).arg(track),
                  "fLaC");
    }
    const QUrl folder = fileUrlFromPathBytes(QFile::encodeName(ripFolder()));
    const RipFolderWatch watch =
        RipFolderWatch::watching(folder, listRipTracks(folder, BlockingAudioWork::Cancellation()));
    if (watch.handled.size() != ripFiles)
        throw std::runtime_error("the listing lost tracks");
    saveRipFolderWatch(watch, ripFolderStateFile(reportsFolder));
}

// The monitor's sleep between scans ends at once; it ends the running iteration's event loop.
QEventLoop* iteration = nullptr;

QCoro::Task<> endIteration(std::chrono::milliseconds, std::stop_token) {
    if (iteration)
        iteration->quit();
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

struct Monitor {
    std::unique_ptr<TonwickModel> model;
};

Monitor& monitor() {
    static Monitor shared = [] {
        const QString reports = test::testRoot() + "/data/Tonwick/Reports";
        QDir().mkpath(reports);
        const ReportStorage storage{QUrl::fromLocalFile(reports)};
        makeRipFolder(storage.directory);
        Monitor made;
        made.model = std::make_unique<TonwickModel>(storage, nullptr, endIteration);
        QCoro::waitFor(made.model->load());
        if (!made.model->ripWatch() || !made.model->ripWatch()->enabled)
            throw std::runtime_error("the model is not watching the rip folder");
        return made;
    }();
    return shared;
}

void BM_MonitorScan(benchmark::State& run) {
    TonwickModel& model = *monitor().model;
    for (auto _ : run) {
        QEventLoop loop;
        iteration = &loop;
        loop.exec();
        iteration = nullptr;
    }
    if (model.progress() || model.ripWatchIssue())
        run.SkipWithError("the scan found work or failed");
}
BENCHMARK(BM_MonitorScan)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ListRipTracks(benchmark::State& run) {
    monitor();
    const QUrl folder = fileUrlFromPathBytes(QFile::encodeName(ripFolder()));
    const BlockingAudioWork::Cancellation cancellation;
    for (auto _ : run)
        benchmark::DoNotOptimize(listRipTracks(folder, cancellation));
}
BENCHMARK(BM_ListRipTracks)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
} // namespace tonwick

int main(int argc, char** argv) {
    tonwick::ripFiles = tonwick::bench::takeSizeArgument(argc, argv, "files", 20'000);
    tonwick::test::prepareEnvironment();
    QCoreApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (!tonwick::bench::runSelectedBenchmarks(argc, argv))
        return 1;
    tonwick::monitor().model.reset();
    QDir(tonwick::test::testRoot()).removeRecursively();
    return 0;
}
