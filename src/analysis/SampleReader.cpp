/*
 * Pumps the decoder's output through one reusable buffer into the spectrum and DR accumulators.
 * Reads are gathered until a chunk is full or the output ends, then both accumulators see the same
 * bytes and progress is updated. Cancellation is tested before the first read and after each read
 * that does not end the output.
 */
#include "analysis/SampleReader.h"

#include "platform/work/Cancellation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace tonwick {

std::int64_t readSamples(ChildOutput& output, const SampleReading& reading) {
    const auto& [channels, rate, duration, spectrum, dr, process, progress] = reading;
    // At 48000 Hz this is 12000 frames, more than the 4096-frame window. The window decides only
    // below 8192 Hz: at 8000 Hz a quarter second is 2000 frames, but the window needs 2048.
    const std::int64_t chunkFrames = std::max(static_cast<std::int64_t>(rate * 0.25), spectrum.size());
    const auto frameBytes = static_cast<std::size_t>(channels) * sizeof(float);
    const std::size_t chunkBytes = static_cast<std::size_t>(chunkFrames) * frameBytes;
    const std::size_t spectrumThreshold = static_cast<std::size_t>(spectrum.size()) * frameBytes;
    const bool scaled = duration > 0 && std::isfinite(duration);

    if (process.isCancelled())
        throw CancellationError{};
    // A larger pipe lets the decoder run ahead while a chunk is measured instead of stalling every 64 KiB.
    output.enlargeOutputBuffer(1 << 20);
    std::vector<char> buffer(chunkBytes);
    std::size_t buffered = 0;
    std::int64_t frames = 0;
    double lastReported = 0;
    for (;;) {
        // A read may deliver less than asked, so it appends after what is buffered. A full buffer
        // is emptied before the next read, so the size asked for is not zero and a count of 0
        // means the end.
        const std::size_t count = output.readSome(buffer.data() + buffered, chunkBytes - buffered);
        buffered += count;
        const bool ended = count == 0;
        if (buffered == chunkBytes || ended) {
            // The last chunk may be shorter than a window. The spectrum then skips it, while the
            // DR accumulator still takes it.
            if (buffered >= spectrumThreshold)
                spectrum.addChunk(buffer.data(), buffered);
            dr.addSamples(buffer.data(), buffered);
            frames += static_cast<std::int64_t>(buffered / frameBytes);
            std::optional<double> fraction;
            if (ended)
                fraction = 0.96;
            else if (scaled)
                fraction = std::min(static_cast<double>(frames) / rate / duration, 0.95);
            // With a duration of 100 s each quarter-second chunk adds 0.0025, so about one chunk
            // in eight is reported. The end is reported whatever the last step was.
            if (fraction && (ended || *fraction >= lastReported + 0.02)) {
                progress(*fraction);
                lastReported = *fraction;
            }
            if (ended)
                return frames;
            buffered = 0;
        }
        if (process.isCancelled())
            throw CancellationError{};
    }
}

} // namespace tonwick
