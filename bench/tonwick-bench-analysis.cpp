// Times `analyze` on each given file beside the passes it cannot avoid: the same ffprobe call, and ffmpeg
// with the same decode arguments writing `-f null -` with the loudness filter. With --json, prints each
// file's measurement record instead, one JSON object per line. Without files it makes two fixtures with
// ffmpeg: five minutes of 44.1 kHz 16-bit stereo and of 96 kHz 24-bit stereo FLAC.
//
//   tonwick-bench-analysis [--json] [--runs N] [file…]

#include "analysis/Analysis.h"
#include "support/AudioFixtures.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace tonwick {
namespace {

using Clock = std::chrono::steady_clock;

Bundle buildBundle() {
    return Bundle(test::buildFolder() + "/Tonwick.app");
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a program with stdout to /dev/null and stderr to the given file, and waits for it.
void runProgram(const std::string& program, const std::vector<std::string>& arguments,
                const QString& logPath) {
    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const QByteArray log = QFile::encodeName(logPath);
    posix_spawn_file_actions_addopen(&actions, 2, log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start " + program);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(program + " failed");
}

// The probe and the decode with the loudness filter, as the analysis runs them, without our readers.
double barePasses(const QString& file, const QString& logPath) {
    const std::string path = QFile::encodeName(file).toStdString();
    const Bundle bundle = buildBundle();
    const std::string ffprobe = QFile::encodeName(bundle.helperPath("ffprobe")).toStdString();
    const std::string ffmpeg = QFile::encodeName(bundle.helperPath("ffmpeg")).toStdString();
    const auto start = Clock::now();
    runProgram(ffprobe,
               {"-v", "error", "-select_streams", "a:0", "-show_entries",
                "stream=codec_name,sample_rate,channels,bits_per_raw_sample,bits_per_sample,sample_fmt:"
                "format=duration:"
                "format_tags",
                "-of", "json", "-protocol_whitelist", "file", "-i", path},
               logPath);
    runProgram(ffmpeg,
               {"-hide_banner",
                "-nostats",
                "-nostdin",
                "-xerror",
                "-threads",
                "1",
                "-filter_threads",
                "1",
                "-protocol_whitelist",
                "file",
                "-i",
                path,
                "-map",
                "0:a:0",
                "-vn",
                "-sn",
                "-dn",
                "-af",
                "ebur128=peak=true:framelog=info",
                "-f",
                "null",
                "-"},
               logPath);
    return secondsSince(start);
}

struct Timed {
    AudioAuthenticity::FileAnalysis analysis;
    double seconds = 0;
};

QCoro::Task<> analyzeOnce(QString file, Timed& result, std::exception_ptr& error) {
    try {
        const auto start = Clock::now();
        auto process = std::make_shared<InspectorProcess>(buildBundle());
        result.analysis = co_await analyze(
            QUrl::fromLocalFile(file), std::nullopt, std::nullopt, process, [](double) {}, std::stop_token());
        result.seconds = secondsSince(start);
    } catch (...) {
        error = std::current_exception();
    }
    QCoreApplication::exit(0);
}

Timed timedAnalysis(const QString& file) {
    Timed result;
    std::exception_ptr error;
    QTimer::singleShot(0, [&] { analyzeOnce(file, result, error); });
    QCoreApplication::exec();
    if (error)
        std::rethrow_exception(error);
    return result;
}

QStringList makeFixtures(const QString& folder) {
    const QString cd = folder + "/five-minutes-44k.flac";
    const QString high = folder + "/five-minutes-96k-24bit.flac";
    std::cerr << "making fixtures in " << folder.toStdString() << "\n";
    test::makeAudioFixture(
        cd, test::lavfi("anoisesrc=color=pink:sample_rate=44100:duration=300:amplitude=0.3") +
                QStringList{"-af", "pan=stereo|c0=c0|c1=0.8*c0", "-c:a", "flac", "-sample_fmt", "s16"});
    test::makeAudioFixture(
        high, test::lavfi("anoisesrc=color=pink:sample_rate=96000:duration=300:amplitude=0.3") +
                  QStringList{"-af", "pan=stereo|c0=c0|c1=0.8*c0", "-c:a", "flac", "-sample_fmt", "s32"});
    return {cd, high};
}

int run(const QStringList& arguments) {
    bool json = false;
    int runs = 3;
    QStringList files;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--json")
            json = true;
        else if (arguments[i] == "--runs" && i + 1 < arguments.size())
            runs = std::max(1, arguments[++i].toInt());
        else
            files << arguments[i];
    }
    QTemporaryDir fixtures;
    if (files.isEmpty()) {
        if (!fixtures.isValid())
            throw std::runtime_error("cannot make a temporary folder");
        files = makeFixtures(fixtures.path());
    }
    const QString logPath = QDir(QDir::tempPath()).filePath("tonwick-bench-analysis.log");
    if (!json)
        std::printf("%-40s %12s %12s %8s\n", "file", "analyze s", "bare s", "ratio");
    for (const QString& file : files) {
        if (json) {
            std::cout << timedAnalysis(file).analysis.report.toJson().dump() << "\n";
            continue;
        }
        double analyzeSeconds = 1e300, bareSeconds = 1e300;
        // Interleaved runs, best of each, so that a busy moment spoils neither side alone.
        for (int i = 0; i < runs; ++i) {
            analyzeSeconds = std::min(analyzeSeconds, timedAnalysis(file).seconds);
            bareSeconds = std::min(bareSeconds, barePasses(file, logPath));
        }
        std::printf("%-40s %12.3f %12.3f %8.3f\n", QFileInfo(file).fileName().toStdString().c_str(),
                    analyzeSeconds, bareSeconds, analyzeSeconds / bareSeconds);
    }
    QFile::remove(logPath);
    if (!json) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("peak resident memory of this process (decoders excluded): %ld KiB\n", usage.ru_maxrss);
    }
    return 0;
}

} // namespace
} // namespace tonwick

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    try {
        return tonwick::run(application.arguments().mid(1));
    } catch (const std::exception& error) {
        std::cerr << "tonwick-bench-analysis: " << error.what() << "\n";
        return 1;
    }
}
