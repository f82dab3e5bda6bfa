// The decoder's log: how large it grows for an hour of audio, and what an analysis costs when the decoder
// floods its standard error. The flooding decoder runs the real ffmpeg and then writes the given amount of
// text to standard error; it lives in a bundle of its own. Prints the log size, the analysis outcome and this
// process's peak resident memory (the decoders excluded).
//
//   tonwick-bench-toollog [--flood-mib N] [--minutes M]

#include "analysis/Analysis.h"
#include "analysis/ToolArguments.h"
#include "platform/work/ChildProcess.h"
#include "support/AudioFixtures.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>

namespace tonwick {
namespace {

using Clock = std::chrono::steady_clock;

const Bundle& buildBundle() {
    static const Bundle bundle(test::buildFolder() + "/Tonwick.app");
    return bundle;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The decode as the analysis runs it, standard output discarded and standard error to logPath.
void decodeToLog(const QString& file, const QString& logPath) {
    const int output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int log =
        ::open(QFile::encodeName(logPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (output < 0 || log < 0)
        throw std::runtime_error("cannot open the decode's output files");
    ChildProcess child =
        ChildProcess::spawn(QFile::encodeName(buildBundle().helperPath("ffmpeg")).toStdString(),
                            decodeArguments(QFile::encodeName(file).toStdString(), false), output, log);
    const bool succeeded = child.waitUntilExited();
    child.reap();
    ::close(output);
    ::close(log);
    if (!succeeded)
        throw std::runtime_error("the decode failed");
}

// A bundle whose ffprobe is the real one and whose ffmpeg floods standard error after a real decode.
Bundle floodingBundle(const QString& root, qint64 floodBytes) {
    const QString helpers = root + "/Contents/Helpers";
    QDir().mkpath(helpers);
    QFile::link(buildBundle().helperPath("ffprobe"), helpers + "/ffprobe");
    QFile script(helpers + "/ffmpeg");
    if (!script.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the flooding decoder");
    script.write("#!/bin/sh\n\"" + QFile::encodeName(buildBundle().helperPath("ffmpeg")) +
                 "\" \"$@\" || exit\n"
                 "yes 'a line of decoder noise that says nothing at all' | head -c " +
                 QByteArray::number(floodBytes) + " >&2\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return Bundle(root);
}

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int run(const QStringList& arguments) {
    qint64 floodMiB = 1024;
    int minutes = 60;
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == "--flood-mib")
            floodMiB = arguments[i + 1].toLongLong();
        else if (arguments[i] == "--minutes")
            minutes = arguments[i + 1].toInt();
        else
            throw std::runtime_error("unknown argument " + arguments[i].toStdString());
    }
    QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("cannot make a temporary folder");

    const QString longFile = folder.filePath("long.flac");
    std::cerr << "making " << minutes << " minutes of audio\n";
    test::makeAudioFixture(longFile, test::lavfi("sine=frequency=1000:sample_rate=44100:duration=" +
                                                 QString::number(minutes * 60)) +
                                         QStringList{"-ac", "2", "-c:a", "flac"});
    const QString logPath = folder.filePath("decode.log");
    decodeToLog(longFile, logPath);
    std::printf("decoder log for %d minutes of audio: %.2f MB\n", minutes,
                static_cast<double>(QFileInfo(logPath).size()) / 1e6);

    const QString shortFile = folder.filePath("short.flac");
    test::makeAudioFixture(shortFile, test::lavfi("sine=frequency=1000:sample_rate=44100:duration=10") +
                                          QStringList{"-c:a", "flac"});
    const long before = peakResidentKiB();
    InspectorProcess process(floodingBundle(folder.filePath("Flooding.app"), floodMiB * 1024 * 1024));
    const auto start = Clock::now();
    std::string outcome = "analysed";
    try {
        inspectFile(QUrl::fromLocalFile(shortFile), std::nullopt, std::nullopt, process, [](double) {});
    } catch (const std::exception& error) {
        outcome = error.what();
    }
    std::printf("analysis with %lld MiB on the decoder's standard error: %s after %.2f s\n",
                static_cast<long long>(floodMiB), outcome.c_str(), secondsSince(start));
    std::printf("peak resident memory: %ld KiB before that analysis, %ld KiB after\n", before,
                peakResidentKiB());
    return 0;
}

} // namespace
} // namespace tonwick

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    try {
        return tonwick::run(application.arguments().mid(1));
    } catch (const std::exception& error) {
        std::cerr << "tonwick-bench-toollog: " << error.what() << "\n";
        return 1;
    }
}
