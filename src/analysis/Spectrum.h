#pragma once
// The 250 Hz band spectrum of a track and the source-rate test: one Hann-windowed FFT per channel on the
// first window of each chunk, the highest mean band power over loud enough windows, and per candidate source
// rate counts of windows with signal just below its band edge and a sharp drop just above it.

#include "analysis/AudioAuthenticity.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tonwick {

class InspectorSpectrum {
public:
    // A candidate source rate and the bands just below and above its Nyquist frequency.
    struct Edge {
        // Hz.
        double sourceRate = 0;
        // Half-open ranges of band indices.
        std::size_t belowBegin = 0, belowEnd = 0;
        std::size_t aboveBegin = 0, aboveEnd = 0;
        std::int64_t signalWindows = 0;
        std::int64_t dropWindows = 0;
    };

    // Whether the spectrum runs the source-rate test: with run, it prepares the edges of the candidate source
    // rates that lie well below rate / 2 and counts windows at them.
    enum class SourceRateTest { skip, run };

    // rate: the rate in Hz at which the decoder delivers the samples.
    // Throws UserFacingError "The spectrum could not be prepared." when the FFT cannot be set up.
    InspectorSpectrum(int channels, SourceRateTest sourceRateTest, double rate);
    ~InspectorSpectrum();
    InspectorSpectrum(const InspectorSpectrum&) = delete;
    InspectorSpectrum& operator=(const InspectorSpectrum&) = delete;

    // FFT length N: frames per analysed window.
    std::int64_t size() const { return size_; }
    unsigned exponent() const { return exponent_; }
    std::size_t bandCount() const { return bins_.size(); }
    // The half-open FFT bin range averaged into each band.
    const std::vector<std::pair<std::size_t, std::size_t>>& bins() const { return bins_; }
    const std::vector<Edge>& edges() const { return edges_; }

    // count bytes of raw 32-bit little-endian float samples interleaved by channel, at least size() frames;
    // the first size() frames form the window.
    void addChunk(const char* bytes, std::size_t count);

    std::optional<AudioAuthenticity::Spectrum> spectrumResult() const;

private:
    struct Plan;

    void analyzeWindow(const char* bytes, std::vector<double>& bands);

    std::int64_t size_ = 0;
    unsigned exponent_ = 0;
    int channels_ = 0;
    double rate_ = 0;
    std::vector<float> taper_;
    std::vector<std::pair<std::size_t, std::size_t>> bins_;
    std::unique_ptr<Plan> plan_;
    std::vector<double> power_;
    std::vector<double> maximum_;
    std::vector<Edge> edges_;
};

} // namespace tonwick
