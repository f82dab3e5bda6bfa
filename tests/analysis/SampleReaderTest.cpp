/*
 * Runs the sample reader against a real pipe fed by a thread, in place of a decoder process. The
 * helper read() wires the fed bytes, a spectrum, a dynamic range meter and a process object into
 * one call, and gathers the frame count, the progress values and both results. The tests use it to
 * pin down progress steps, the handling of partial frames and odd write sizes, and what an empty
 * stream yields. Cancellation is tested with direct calls, because the process object has to be
 * cancelled from outside.
 */
#include "analysis/SampleReader.h"

#include "platform/files/LocalFile.h"
#include "platform/work/Cancellation.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace tonwick {
namespace {

// A pipe whose writing end a thread fills with the given bytes, in pieces, then closes.
class FeedingPipe {
public:
    // Writing happens on its own thread because a pipe holds a limited amount; a large write on
    // the test's thread would block before anyone reads.
    explicit FeedingPipe(std::vector<char> bytes, std::size_t piece = 65536) {
        // The reader may stop early; the writer then sees EPIPE instead of a signal.
        ::signal(SIGPIPE, SIG_IGN);
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        readEnd_ = ends[0];
        writer_ = std::thread([bytes = std::move(bytes), piece, writeEnd = ends[1]] {
            for (std::size_t offset = 0; offset < bytes.size(); offset += piece) {
                const std::size_t count = std::min(piece, bytes.size() - offset);
                // A short or failed write ends the feeding, and the writing end is then closed, so
                // the reader still meets the end of the stream.
                if (::write(writeEnd, bytes.data() + offset, count) != static_cast<ssize_t>(count))
                    break;
            }
            ::close(writeEnd);
        });
    }
    // The reading end must close before the join. A writer blocked on a full pipe then fails with
    // EPIPE and its thread ends; in the opposite order the join could wait forever.
    ~FeedingPipe() {
        ::close(readEnd_);
        writer_.join();
    }
    int readEnd() const { return readEnd_; }

private:
    int readEnd_ = -1;
    std::thread writer_;
};

// A decoder's output: the fed bytes on standard output and nothing on standard error.
class FeedingChild {
public:
    explicit FeedingChild(std::vector<char> bytes, std::size_t piece = 65536)
        : output_(std::move(bytes), piece)
        , errors_(openPipe())
        , log_(createUnlinkedTemporaryFile(QFile::encodeName(test::temporaryFolder()), "log-"))
        , reader_(output_.readEnd(), errors_.readEnd.get(), log_.file.get(), log_.path, 1 << 20) {
        // With its only writer closed, the error stream is at its end from the start; left open,
        // it would never reach one.
        errors_.writeEnd = FileDescriptor();
    }
    ChildOutput& output() { return reader_; }

private:
    // The declaration order matters: reader_ is built from the descriptors of the three members
    // above it, so it must be initialised after them and destroyed before them.
    FeedingPipe output_;
    Pipe errors_;
    UnlinkedFile log_;
    ChildOutput reader_;
};

// Gives interleaved float samples of a 1000 Hz tone with amplitude 0.5, as raw bytes in the
// machine's byte order. The integer division i / channels yields the frame number, so all channels
// carry the same value: in stereo, samples 6 and 7 both belong to frame 3.
std::vector<char> sine(double rate, int channels, double seconds) {
    const auto frames = static_cast<std::size_t>(rate * seconds);
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(
            0.5 *
            std::sin(2 * M_PI * 1000 * static_cast<double>(i / static_cast<std::size_t>(channels)) / rate));
    std::vector<char> bytes(samples.size() * sizeof(float));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

struct Reading {
    std::int64_t frames = 0;
    std::vector<double> progress;
    std::optional<AudioAuthenticity::Spectrum> spectrum;
    std::optional<int> dr;
};

Reading read(std::vector<char> bytes, int channels, double rate, double duration, std::size_t piece = 65536) {
    FeedingChild child(std::move(bytes), piece);
    InspectorSpectrum spectrum(channels, InspectorSpectrum::SourceRateTest::skip, rate);
    // Blocks last three seconds, which is 132300 frames at 44100 Hz.
    InspectorClassicDR dr(channels, 3 * static_cast<std::int64_t>(rate));
    InspectorProcess process(Bundle("/nonexistent"));
    Reading reading;
    const std::function<void(double)> progress = [&](double fraction) {
        reading.progress.push_back(fraction);
    };
    reading.frames = readSamples(child.output(), {.channels = channels,
                                                  .rate = rate,
                                                  .duration = duration,
                                                  .spectrum = spectrum,
                                                  .dr = dr,
                                                  .process = process,
                                                  .progress = progress});
    // Both results are taken only after the reader has returned, when the whole stream has gone
    // into them.
    reading.spectrum = spectrum.spectrumResult();
    reading.dr = dr.classicDRResult();
    return reading;
}

TEST(SampleReader, EmptyStream) {
    const Reading reading = read({}, 2, 44100, 10);
    EXPECT_EQ(reading.frames, 0);
    // Even with nothing to read, the closing 0.96 is reported.
    EXPECT_EQ(reading.progress, std::vector<double>{0.96});
    EXPECT_FALSE(reading.spectrum);
    EXPECT_FALSE(reading.dr);
}

TEST(SampleReader, ProgressSteps) {
    // 12 s against a 10 s duration in quarter-second chunks: 0.025 per chunk up to the 0.95 cap, which is
    // reported once, then 0.96 at the end.
    const Reading reading = read(sine(44100, 2, 12), 2, 44100, 10);
    EXPECT_EQ(reading.frames, 12 * 44100);
    // 38 steps of 0.025 reach 0.95, and the closing value makes 39. The 12 s hold 48 chunks, so
    // the last ten add no report of their own.
    ASSERT_EQ(reading.progress.size(), 39u);
    for (std::size_t i = 0; i < 38; ++i)
        EXPECT_NEAR(reading.progress[i], 0.025 * static_cast<double>(i + 1), 1e-12);
    EXPECT_EQ(reading.progress.back(), 0.96);
    EXPECT_TRUE(reading.spectrum);
    EXPECT_TRUE(reading.dr);

    // Slow progress is held back until it has advanced by 0.02.
    const Reading slow = read(sine(44100, 1, 3), 1, 44100, 100);
    // Each quarter second is worth 0.0025 here, so the eighth chunk is the first to reach 0.02.
    // The remaining four add only 0.01, too little for another report.
    EXPECT_EQ(slow.progress, (std::vector<double>{0.02, 0.96}));

    // With a zero, negative or NaN duration no fraction can be formed, which leaves just the
    // closing value.
    for (const double unknown : {0.0, -1.0, std::nan("")})
        EXPECT_EQ(read(sine(44100, 1, 2), 1, 44100, unknown).progress, std::vector<double>{0.96});
}

TEST(SampleReader, PartialFramesAndPiecesDoNotChangeTheCount) {
    std::vector<char> bytes = sine(8000, 2, 1);
    bytes.resize(bytes.size() + 4); // half a stereo frame
    // Three-byte pieces cut through the four-byte floats, while the largest piece exceeds the
    // 64004 bytes and sends them in one write.
    for (const std::size_t piece : {std::size_t{3}, std::size_t{1000}, std::size_t{1 << 20}}) {
        const Reading reading = read(bytes, 2, 8000, 1, piece);
        EXPECT_EQ(reading.frames, 8000) << piece;
        EXPECT_EQ(reading.dr, read(sine(8000, 2, 1), 2, 8000, 1).dr);
    }
}

TEST(SampleReader, StopsWhenCancelled) {
    InspectorSpectrum spectrum(1, InspectorSpectrum::SourceRateTest::skip, 44100);
    InspectorClassicDR dr(1, 132480);
    InspectorProcess process(Bundle("/nonexistent"));
    // Cancelled before reading starts, so the call must throw although samples are waiting.
    process.cancel();
    {
        // The inner scope ends this child, and joins its writer, before the second half begins.
        // Its 176400 bytes exceed the usual pipe capacity on Linux, so the writer may still be
        // blocked when the reader gives up.
        FeedingChild child(sine(44100, 1, 1));
        const std::function<void(double)> ignore = [](double) {};
        EXPECT_THROW(readSamples(child.output(), {.channels = 1,
                                                  .rate = 44100,
                                                  .duration = 1,
                                                  .spectrum = spectrum,
                                                  .dr = dr,
                                                  .process = process,
                                                  .progress = ignore}),
                     CancellationError);
    }
    InspectorProcess running(Bundle("/nonexistent"));
    FeedingChild child(sine(44100, 1, 5));
    int calls = 0;
    // Cancels from inside the callback. One chunk of a 5 s duration is worth 0.05, above the 0.02
    // threshold, so the first chunk already triggers it.
    const std::function<void(double)> cancelOnProgress = [&](double) {
        ++calls;
        running.cancel();
    };
    EXPECT_THROW(readSamples(child.output(), {.channels = 1,
                                              .rate = 44100,
                                              .duration = 5,
                                              .spectrum = spectrum,
                                              .dr = dr,
                                              .process = running,
                                              .progress = cancelOnProgress}),
                 CancellationError);
    // A single call shows that neither a later chunk nor the closing 0.96 is reported after
    // cancellation.
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace tonwick
