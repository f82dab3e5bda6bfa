/*
 * Measures band levels from one window per chunk and looks for a sharp cutoff left by a lower
 * source rate. The constructor fixes the window size, the bins of each 250 Hz band and the edges
 * to test. addChunk then transforms a window, keeps the highest power seen per band and counts,
 * for each edge, the windows that show a drop. spectrumResult turns these maxima and counts into
 * decibels and a verdict without changing them, so it belongs after the last chunk.
 */
#include "analysis/Spectrum.h"

#include "platform/UserFacingError.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>

namespace tonwick {
namespace {

// FFTW's planner is not thread-safe; executing a finished plan is.
std::mutex& plannerMutex() {
    // One mutex shared by all instances, since the planner's state is global to the process. A
    // function-local static is initialised once even when threads arrive together.
    static std::mutex mutex;
    return mutex;
}

} // namespace

// An unscaled forward transform of N real samples to bins 0 … N/2, the same X[j] as a complex FFT with
// zero imaginary parts.
struct InspectorSpectrum::Plan {
    float* input = nullptr;
    fftwf_complex* output = nullptr;
    fftwf_plan plan = nullptr;

    explicit Plan(std::int64_t size) {
        std::lock_guard lock(plannerMutex());
        input = fftwf_alloc_real(static_cast<std::size_t>(size));
        output = fftwf_alloc_complex(static_cast<std::size_t>(size / 2 + 1));
        // A failed allocation leaves the plan null, which the InspectorSpectrum constructor turns
        // into an error. The plan is bound to these two buffers, so they must live as long as it
        // does.
        if (input && output)
            plan = fftwf_plan_dft_r2c_1d(static_cast<int>(size), input, output, FFTW_ESTIMATE);
    }
    // A copy would destroy the plan and free the buffers twice.
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    ~Plan() {
        // Destroying a plan touches the planner's state as well, so it takes the same lock as
        // creating one.
        std::lock_guard lock(plannerMutex());
        if (plan)
            fftwf_destroy_plan(plan);
        fftwf_free(output);
        fftwf_free(input);
    }
};

InspectorSpectrum::InspectorSpectrum(int channels, SourceRateTest sourceRateTest, double rate)
    : channels_(channels)
    , rate_(rate) {
    // Picks the smallest power of two that makes a bin at most 12 Hz wide, within 2048 to 65536
    // samples. For 44100 Hz, 44100 / 12 = 3675 rounds up to 4096. A rate of 0 gives an infinite
    // logarithm and falls back to 2048.
    const double wanted = std::ceil(std::log2(rate / 12));
    exponent_ = static_cast<unsigned>(std::clamp(std::isfinite(wanted) ? wanted : 11.0, 11.0, 16.0));
    size_ = std::int64_t{1} << exponent_;
    plan_ = std::make_unique<Plan>(size_);
    if (!plan_->plan)
        throw UserFacingError("The spectrum could not be prepared.");

    // A Hann taper, 0 at the first sample and 1 in the middle. Without it the window's hard ends
    // would leak loud bands into quiet ones and blur the cutoffs the edge test looks for.
    taper_.resize(static_cast<std::size_t>(size_));
    for (std::int64_t n = 0; n < size_; ++n)
        taper_[static_cast<std::size_t>(n)] = static_cast<float>(
            0.5 * (1 - std::cos(2 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(size_))));
    power_.resize(static_cast<std::size_t>(size_ / 2));

    // Only whole bands count. At 44100 Hz, 22050 / 250 = 88.2 gives 88 bands of about 23.2 bins
    // each.
    const auto bandCount = static_cast<std::size_t>(0.5 * rate / 250);
    const double binsPerBand = (250.0 * static_cast<double>(size_)) / rate;
    // Rounding can put the last band's end one past the N/2 bins that carry power.
    const auto binLimit = static_cast<std::size_t>(size_ / 2);
    for (std::size_t k = 0; k < bandCount; ++k) {
        // Ranges are half open, and a band starts where the previous one ends, so no bin is
        // counted twice. At 44100 Hz band 0 takes bins 1 to 23 and band 1 starts at 24. Bin 0 is
        // left out because it holds the constant offset.
        const auto begin = std::max<std::size_t>(
            static_cast<std::size_t>(std::ceil(static_cast<double>(k) * binsPerBand)), 1);
        const auto end =
            std::min(static_cast<std::size_t>(std::ceil(static_cast<double>(k + 1) * binsPerBand)), binLimit);
        bins_.emplace_back(std::min(begin, end), end);
    }
    maximum_.assign(bandCount, 0.0);

    if (sourceRateTest == SourceRateTest::run) {
        for (const double sourceRate : {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0}) {
            const auto w = static_cast<std::size_t>(sourceRate * 0.5 / 250);
            // The bands next to the edge are skipped to leave room for the filter's slope. For
            // 44100 Hz w is 88, so bands 82 to 85 are compared with 90 to 95. The condition keeps
            // those ranges inside the band list: a 48000 Hz file has 96 bands and gets no test for
            // 44100.
            if (w + 8 < bandCount)
                edges_.push_back({sourceRate, w - 6, w - 2, w + 2, w + 8, 0, 0});
        }
    }
}

// Defined here because Plan is complete only in this file, and destroying the owning pointer needs
// the complete type.
InspectorSpectrum::~InspectorSpectrum() = default;

// Raises each entry of bands to the mean power of the loudest channel, so the caller passes zeros.
// bytes must hold a full window of interleaved frames.
void InspectorSpectrum::analyzeWindow(const char* bytes, std::vector<double>& bands) {
    const auto n = static_cast<std::size_t>(size_);
    const auto channels = static_cast<std::size_t>(channels_);
    for (std::size_t c = 0; c < channels; ++c) {
        float* input = plan_->input;
        for (std::size_t i = 0; i < n; ++i) {
            float x;
            // Copied rather than read through a float pointer, since the byte buffer carries no
            // alignment promise.
            std::memcpy(&x, bytes + (i * channels + c) * sizeof(float), sizeof x);
            // A single NaN or infinity would spread through the transform into all bins, so it is
            // replaced by silence.
            input[i] = std::isfinite(x) ? x * taper_[i] : 0.0f;
        }
        fftwf_execute(plan_->plan);
        const fftwf_complex* output = plan_->output;
        // Squared in double: the square of a large finite bin overflows single precision.
        for (std::size_t j = 0; j < n / 2; ++j) {
            const double re = output[j][0];
            const double im = output[j][1];
            power_[j] = re * re + im * im;
        }
        for (std::size_t k = 0; k < bins_.size(); ++k) {
            const auto [begin, end] = bins_[k];
            double sum = 0;
            for (std::size_t j = begin; j < end; ++j)
                sum += power_[j];
            const double mean = end > begin ? sum / static_cast<double>(end - begin) : 0.0;
            if (bands[k] <= mean)
                bands[k] = mean;
        }
    }
}

void InspectorSpectrum::addChunk(const char* bytes, std::size_t count) {
    // Less than one window is ignored. Of a longer chunk only the first window is read, so the
    // result samples the track instead of covering it.
    if (count < static_cast<std::size_t>(size_) * static_cast<std::size_t>(channels_) * sizeof(float))
        return;
    std::vector<double> bands(bins_.size(), 0.0);
    analyzeWindow(bytes, bands);
    // Samples near the largest floats overflow the transform itself; such a window would make every level
    // non-finite, so it adds nothing.
    if (!std::all_of(bands.begin(), bands.end(), [](double band) { return std::isfinite(band); }))
        return;
    const double loudest = bands.empty() ? 0.0 : *std::max_element(bands.begin(), bands.end());
    // The transform is unscaled, so power grows with the square of the window size and the silence
    // limit grows with it. For 4096 samples the limit is about 0.0000168.
    if (loudest <= static_cast<double>(size_ * size_) * 1e-12)
        return;
    for (std::size_t k = 0; k < bands.size(); ++k)
        if (maximum_[k] <= bands[k])
            maximum_[k] = bands[k];
    for (Edge& edge : edges_) {
        const double below =
            *std::min_element(bands.begin() + edge.belowBegin, bands.begin() + edge.belowEnd);
        // If the bands below the edge lie more than 60 dB under the loudest band, the window says
        // nothing about a cutoff there and does not count for or against it.
        if (below < loudest * 1e-6)
            continue;
        ++edge.signalWindows;
        const double above =
            *std::max_element(bands.begin() + edge.aboveBegin, bands.begin() + edge.aboveEnd);
        // A drop means at least about 27 dB. With a quietest band below of 0.0001, the loudest
        // band above may reach 0.0000002.
        if (above <= below * 0.002)
            ++edge.dropWindows;
    }
}

std::optional<AudioAuthenticity::Spectrum> InspectorSpectrum::spectrumResult() const {
    if (maximum_.empty())
        return std::nullopt;
    const double peak = *std::max_element(maximum_.begin(), maximum_.end());
    // The maxima are still zero when no window passed the checks in addChunk. Returning here also
    // keeps the division by peak below valid.
    if (!(peak > 0))
        return std::nullopt;

    std::optional<double> sourceRate;
    int matches = 0;
    for (const Edge& edge : edges_) {
        const double quietestBelow =
            *std::min_element(maximum_.begin() + edge.belowBegin, maximum_.begin() + edge.belowEnd);
        const double loudestAbove = *std::max_element(maximum_.begin() + edge.aboveBegin, maximum_.end());
        // Needs at least three drops and three quarters of the counted windows: 3 of 4 passes, 3
        // of 5 does not. The maxima must also differ by 20 dB, measured against all bands up to
        // the top, so content anywhere above the edge rules the rate out.
        if (edge.dropWindows > 2 && 4 * edge.dropWindows >= 3 * edge.signalWindows &&
            quietestBelow * 0.01 >= loudestAbove) {
            ++matches;
            sourceRate = edge.sourceRate;
        }
    }

    AudioAuthenticity::Spectrum spectrum;
    spectrum.decibels.reserve(maximum_.size());
    // The floor of 1e-10 keeps the logarithm away from zero for an empty band and corresponds to
    // -100 dB. A band at a hundredth of the peak power gives -20.
    for (const double level : maximum_)
        spectrum.decibels.push_back(10 * std::log10(std::max(level / peak, 1e-10)));
    spectrum.nyquist = rate_ * 0.5;
    // Two or more matching edges contradict each other, so no rate is reported then.
    if (matches == 1)
        spectrum.possibleSourceRate = sourceRate;
    return spectrum;
}

} // namespace tonwick
