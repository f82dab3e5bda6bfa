#pragma once
// Audio fixtures made at test time: ffmpeg with lavfi sources, hybrid WavPack through the wavpack program,
// and a small DSF writer for the DSD path, which ffmpeg cannot write. Failures throw std::runtime_error.

#include <QString>
#include <QStringList>

namespace tonwick::test {

// Runs `ffmpeg -nostdin -hide_banner -loglevel error -y <arguments…> <path>`, e.g.
// makeAudioFixture(path, {"-f", "lavfi", "-i", "sine=frequency=1000:duration=2", "-c:a", "flac"}).
void makeAudioFixture(const QString& path, const QStringList& arguments);

// A lavfi input as arguments: {"-f", "lavfi", "-i", source}.
QStringList lavfi(const QString& source);

// A stereo 44.1 kHz sine tone of the given length and pitch, its folder made when missing; the codec follows
// the file's extension.
void makeTone(const QString& path, double seconds = 1.0, int frequency = 440);

// A hybrid (lossy) WavPack file made from a WAV file; with the correction file it leaves "<name>.wvc" beside
// it.
void makeHybridWavPack(const QString& path, const QString& wavSource, bool withCorrectionFile);

// A DSD64 (2822400 Hz, 1-bit) DSF file of a sine at the given level, made by a second-order delta-sigma
// modulator; every channel carries the same signal.
void writeDsfFixture(const QString& path, int channels, double seconds, double frequency = 1000,
                     double amplitude = 0.3);

} // namespace tonwick::test
