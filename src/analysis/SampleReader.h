#pragma once
// Reads the decoder's raw 32-bit float output in chunks of max(a quarter second, one spectrum window), feeds
// each chunk to the spectrum and DR accumulators and reports progress; memory stays at one chunk.

#include "analysis/ClassicDR.h"
#include "analysis/InspectorProcess.h"
#include "analysis/Spectrum.h"
#include "platform/work/ChildOutput.h"

#include <cstdint>
#include <functional>

namespace tonwick {

// The decoder's output format, the accumulators the samples go to, and where cancellation and progress are
// read and reported.
struct SampleReading {
    int channels = 0;
    // Hz: the rate the decoder delivers.
    double rate = 0;
    // Seconds that progress is scaled to; not positive: no progress before the end.
    double duration = 0;
    InspectorSpectrum& spectrum;
    InspectorClassicDR& dr;
    const InspectorProcess& process;
    const std::function<void(double)>& progress;
};

// Reads the decoder's standard output to its end and returns the number of whole frames. Progress: frames ÷
// rate ÷ duration capped at 0.95 in steps of at least 0.02 (none when the duration is not positive), then
// 0.96 at the end. Throws CancellationError when the process is cancelled, and what the output's reads throw.
std::int64_t readSamples(ChildOutput& output, const SampleReading& reading);

} // namespace tonwick
