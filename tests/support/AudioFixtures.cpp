/*
 * Makes audio files for tests, by running ffmpeg or wavpack or by writing DSF bytes directly. The
 * ffmpeg and WavPack helpers build an argument list and pass it to runProgram, which turns any
 * failure into an exception carrying the program's output. The DSF writer computes a one-bit
 * signal once, then assembles header and data in memory and writes them in one go.
 */
#include "support/AudioFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace tonwick::test {
namespace {

// The wait comes first in the condition because exit status and code mean something only after the
// program has ended. It also returns false when the program could not be started, so a missing
// tool ends up in the same exception.
void runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error(
            (program + " " + arguments.join(' ') + " failed: " + QString::fromLocal8Bit(process.readAll()))
                .toStdString());
}

// Writes the low byte first: 2822400 is 0x2B1100, so with size 4 the bytes are 00 11 2B 00.
void appendLittleEndian(QByteArray& bytes, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

} // namespace

void makeAudioFixture(const QString& path, const QStringList& arguments) {
    // Without -nostdin ffmpeg would read the test's standard input. The path comes last, so the
    // caller's options before it can set up both input and output.
    runProgram("ffmpeg", QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + arguments +
                             QStringList{path});
}

QStringList lavfi(const QString& source) {
    return {"-f", "lavfi", "-i", source};
}

void makeTone(const QString& path, double seconds, int frequency) {
    QDir().mkpath(QFileInfo(path).path());
    makeAudioFixture(
        path,
        lavfi(QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(frequency).arg(seconds)) +
            QStringList{"-ac", "2"});
}

void makeHybridWavPack(const QString& path, const QString& wavSource, bool withCorrectionFile) {
    QStringList arguments{"-q", "-y", "-b320"};
    if (withCorrectionFile)
        arguments << "-c";
    runProgram("wavpack", arguments << wavSource << "-o" << path);
}

void writeDsfFixture(const QString& path, int channels, double seconds, double frequency, double amplitude) {
    constexpr std::uint64_t rate = 2822400;
    constexpr std::uint64_t blockBytes = 4096;
    const auto samples = static_cast<std::uint64_t>(seconds * rate);
    // Rounded up to whole blocks: one second is 2822400 / 8 = 352800 bytes, which needs 87 blocks
    // of 4096.
    const std::uint64_t blocks = (samples / 8 + blockBytes - 1) / blockBytes;

    // One channel's bits, least significant bit first, padded to whole blocks.
    QByteArray bits(static_cast<qsizetype>(blocks * blockBytes), '\0');
    // Two running sums collect the error between the sine and the last output, and the sign of the
    // second decides the next bit. The density of ones thus follows the sine, with the rounding
    // noise pushed up to high frequencies.
    double first = 0, second = 0, output = 0;
    for (std::uint64_t n = 0; n < samples; ++n) {
        const double x =
            amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(n) / rate);
        first += x - output;
        second += first - output;
        output = second >= 0 ? 1.0 : -1.0;
        // The buffer starts as zeros, so only ones are stored: sample 10 sets bit 2 of byte 1.
        if (output > 0)
            bits[static_cast<qsizetype>(n / 8)] =
                static_cast<char>(bits[static_cast<qsizetype>(n / 8)] | (1 << (n % 8)));
    }
    const std::uint64_t dataBytes = blocks * blockBytes * static_cast<std::uint64_t>(channels);

    QByteArray file;
    file.append("DSD ");
    appendLittleEndian(file, 28, 8);
    // The whole file: the DSD chunk, the fmt chunk, the 12-byte data header and the samples. One
    // second in stereo gives 92 + 712704 bytes.
    appendLittleEndian(file, 28 + 52 + 12 + dataBytes, 8);
    appendLittleEndian(file, 0, 8); // no metadata chunk
    file.append("fmt ");
    appendLittleEndian(file, 52, 8);
    appendLittleEndian(file, 1, 4);                                         // format version
    appendLittleEndian(file, 0, 4);                                         // raw DSD
    appendLittleEndian(file, channels == 1 ? 1 : channels == 2 ? 2 : 7, 4); // channel type
    appendLittleEndian(file, static_cast<std::uint64_t>(channels), 4);
    appendLittleEndian(file, rate, 4);
    appendLittleEndian(file, 1, 4); // bits per sample: LSB first
    // Counted per channel and without the padding, so a reader can tell where the signal ends.
    appendLittleEndian(file, samples, 8);
    appendLittleEndian(file, blockBytes, 4);
    appendLittleEndian(file, 0, 4);
    file.append("data");
    appendLittleEndian(file, 12 + dataBytes, 8);
    // Channels alternate block by block, not byte by byte, and each gets the same bits.
    for (std::uint64_t block = 0; block < blocks; ++block)
        for (int channel = 0; channel < channels; ++channel)
            file.append(
                bits.mid(static_cast<qsizetype>(block * blockBytes), static_cast<qsizetype>(blockBytes)));

    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace tonwick::test
