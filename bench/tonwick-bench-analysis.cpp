// Times `analyze` on each given file beside the passes it cannot avoid: the same ffprobe call, and ffmpeg
// with the same decode arguments writing `-f null -` with the loudness filter. With --json, prints each
// file's measurement record instead, one JSON object per line. Without files it makes two fixtures with
// ffmpeg: five minutes of 44.1 kHz 16-bit stereo and of 96 kHz 24-bit stereo FLAC.
//
//   tonwick-bench-analysis [--json] [--runs N] [file…]

#include "analysis/Analysis.h"
#include "analysis/ToolArguments.h"
#include "platform/files/LocalPath.h"
#include "platform/json/JsonCoding.h"
#include "platform/work/ChildProcess.h"
#include "support/AudioFixtures.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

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
    const int output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int log =
        ::open(QFile::encodeName(logPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (output < 0 || log < 0)
        throw std::runtime_error("cannot open the bare passes' output files");
    ChildProcess child = ChildProcess::spawn(program, arguments, output, log);
    const bool succeeded = child.waitUntilExited();
    child.reap();
    ::close(output);
    ::close(log);
    if (!succeeded)
        throw std::runtime_error(program + " failed");
}

// The probe and the decode with the loudness filter, as the analysis runs them, writing to the null muxer
// instead of our readers.
double barePasses(const QByteArray& file, const QString& logPath) {
    const std::string path = file.toStdString();
    const Bundle bundle = buildBundle();
    std::vector<std::string> decode = decodeArguments(path, false);
    decode.erase(std::find(decode.begin(), decode.end(), "-c:a"), decode.end());
    decode.insert(decode.end(), {"-f", "null", "-"});
    const auto start = Clock::now();
    runProgram(QFile::encodeName(bundle.helperPath("ffprobe")).toStdString(), probeArguments(path), logPath);
    runProgram(QFile::encodeName(bundle.helperPath("ffmpeg")).toStdString(), decode, logPath);
    return secondsSince(start);
}

struct Timed {
    AudioAuthenticity::FileAnalysis analysis;
    double seconds = 0;
};

QCoro::Task<> analyzeOnce(QByteArray file, Timed& result, std::exception_ptr& error) {
    try {
        const auto start = Clock::now();
        auto process = std::make_shared<InspectorProcess>(buildBundle());
        result.analysis = co_await analyze(
            fileUrlFromPathBytes(file), std::nullopt, std::nullopt, process, [](double) {},
            std::stop_token());
        result.seconds = secondsSince(start);
    } catch (...) {
        error = std::current_exception();
    }
    QCoreApplication::exit(0);
}

Timed timedAnalysis(const QByteArray& file) {
    Timed result;
    std::exception_ptr error;
    QTimer::singleShot(0, [&] { analyzeOnce(file, result, error); });
    QCoreApplication::exec();
    if (error)
        std::rethrow_exception(error);
    return result;
}

QList<QByteArray> makeFixtures(const QString& folder) {
    const QString cd = folder + "/five-minutes-44k.flac";
    const QString high = folder + "/five-minutes-96k-24bit.flac";
    std::cerr << "making fixtures in " << folder.toStdString() << "\n";
    test::makeAudioFixture(
        cd, test::lavfi("anoisesrc=color=pink:sample_rate=44100:duration=300:amplitude=0.3") +
                QStringList{"-af", "pan=stereo|c0=c0|c1=0.8*c0", "-c:a", "flac", "-sample_fmt", "s16"});
    test::makeAudioFixture(
        high, test::lavfi("anoisesrc=color=pink:sample_rate=96000:duration=300:amplitude=0.3") +
                  QStringList{"-af", "pan=stereo|c0=c0|c1=0.8*c0", "-c:a", "flac", "-sample_fmt", "s32"});
    return {QFile::encodeName(cd), QFile::encodeName(high)};
}

// File arguments are raw bytes, as the engine takes paths, so names that are not UTF-8 work.
int run(const QList<QByteArray>& arguments) {
    bool json = false;
    int runs = 3;
    QList<QByteArray> files;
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
    for (const QByteArray& file : files) {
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
        std::printf("%-40s %12.3f %12.3f %8.3f\n", lastComponent(file).constData(), analyzeSeconds,
                    bareSeconds, analyzeSeconds / bareSeconds);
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
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(argv[i]);
    try {
        return tonwick::run(arguments);
    } catch (const std::exception& error) {
        std::cerr << "tonwick-bench-analysis: " << error.what() << "\n";
        return 1;
    }
}
