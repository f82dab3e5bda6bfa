#pragma once
// What the library benchmarks share: their size argument and their run, a library of reports as analyses make
// them, its files, and the heap the process holds.

#include "platform/json/JsonCoding.h"
#include "reports/ReportStorage.h"
#include "reports/TonwickReport.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace tonwick::bench {

// Runs the benchmarks that the arguments select; false when one of them is not understood.
inline bool runSelectedBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}

// Takes "--NAME N" or "--NAME=N" out of the arguments, so that Google Benchmark never sees it; the fallback
// when it is absent.
inline int takeSizeArgument(int& argc, char** argv, const char* name, int fallback) {
    const std::string flag = std::string("--") + name;
    int value = fallback;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument == flag && i + 1 < argc)
            value = std::atoi(argv[++i]);
        else if (std::strncmp(argument, (flag + "=").c_str(), flag.size() + 1) == 0)
            value = std::atoi(argument + flag.size() + 1);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return value > 0 ? value : fallback;
}

// Bytes the allocator has handed out and not taken back, over all arenas.
inline double heapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// The process's resident memory in bytes now.
inline double residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) : 0;
}

// A report as an analysis makes it: a 44.1 kHz or 96 kHz spectrum with full-precision levels falling with the
// frequency, tags, a stamp; albums of twelve tracks, some names with diacritics.
inline TonwickReport realisticReport(int index, std::mt19937_64& random) {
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
    for (std::size_t band = 0; band < spectrum.decibels.size(); ++band)
        spectrum.decibels[band] =
            -60.0 * static_cast<double>(band) / static_cast<double>(spectrum.decibels.size()) +
            level(random) / 25;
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
    const QString artist =
        album % 8 == 0 ? QString("Beyoncé %1").arg(album % 300) : QString("Artist %1").arg(album % 300);
    report.metadata = {QString("Track %1").arg(index % 12 + 1),
                       artist,
                       album % 5 == 0 ? QString("Sinfonía %1").arg(album) : QString("Album %1").arg(album),
                       index % 12 + 1,
                       1,
                       1990 + album % 30,
                       {QString("CAT-%1").arg(album)}};
    report.duration = 180 + index % 120;
    report.originalFile = QUrl::fromLocalFile(
        QString("/home/user/Music/%1/Album %2/%3 Track.flac").arg(artist).arg(album).arg(index % 12 + 1));
    return report;
}

inline QList<TonwickReport> realisticReports(int count) {
    std::mt19937_64 random(42);
    QList<TonwickReport> reports;
    reports.reserve(count);
    for (int i = 0; i < count; ++i)
        reports.append(realisticReport(i, random));
    return reports;
}

// Writes the report files of a library of `count` reports into the folder, directly (no flush per file): the
// fixture is not what is measured. Returns the bytes written.
inline qint64 writeReportFiles(const QString& folder, int count) {
    std::mt19937_64 random(42);
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        const TonwickReport report = realisticReport(i, random);
        QFile file(folder + "/" + ReportStorage::reportFileName(report.id));
        file.open(QIODevice::WriteOnly);
        const std::string text = report.toJson().dump();
        bytes += file.write(text.data(), static_cast<qint64>(text.size()));
    }
    return bytes;
}

} // namespace tonwick::bench
