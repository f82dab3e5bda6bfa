/*
 * Computes a whole-number DR value from interleaved float samples that arrive in pieces of any
 * length. addSamples passes whole frames to accumulate, which splits them at block boundaries and
 * keeps a running power and peak per channel. closeBlock moves these into the history, from which
 * classicDRResult compares each channel's peak with the power of its loudest blocks. Call it once
 * all samples are in, because it closes the block in progress.
 */
#include "analysis/ClassicDR.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace tonwick {
namespace {

struct RunStatistics {
    float sumOfSquares = 0;
    float maximumMagnitude = 0;
};

// Sum of squares and largest magnitude of every stride-th sample, in single precision. Independent lanes let
// the compiler vectorise without reassociating one running sum.
RunStatistics strideStatistics(const float* samples, std::int64_t count, std::int64_t stride) {
    constexpr int lanes = 8;
    float sums[lanes] = {};
    float maxima[lanes] = {};
    std::int64_t i = 0;
    // With 19 samples the lanes take 16 and the loop after this one adds the last 3 to lane 0.
    for (; i + lanes <= count; i += lanes) {
        for (int lane = 0; lane < lanes; ++lane) {
            const float x = samples[(i + lane) * stride];
            sums[lane] += x * x;
            maxima[lane] = std::max(maxima[lane], std::fabs(x));
        }
    }
    for (; i < count; ++i) {
        const float x = samples[i * stride];
        sums[0] += x * x;
        maxima[0] = std::max(maxima[0], std::fabs(x));
    }
    RunStatistics result;
    for (int lane = 0; lane < lanes; ++lane) {
        result.sumOfSquares += sums[lane];
        result.maximumMagnitude = std::max(result.maximumMagnitude, maxima[lane]);
    }
    return result;
}

} // namespace

// blockSize must be above zero, or accumulate would make no progress.
InspectorClassicDR::InspectorClassicDR(int channels, std::int64_t blockSize)
    : blockSize_(blockSize)
    , current_(static_cast<std::size_t>(channels))
    , history_(static_cast<std::size_t>(channels)) {}

void InspectorClassicDR::addSamples(const char* bytes, std::size_t count) {
    const auto channels = static_cast<std::int64_t>(current_.size());
    if (channels == 0)
        return;
    // Bytes beyond the last whole frame are dropped: 20 bytes of stereo hold five floats, so two
    // frames are used. Each call must therefore begin at a frame boundary to keep the channels in
    // place.
    const auto frames = static_cast<std::int64_t>(count / sizeof(float)) / channels;
    if (frames == 0)
        return;
    // The reader's buffers are malloc-aligned; copying here would cost a pass over every sample.
    if (reinterpret_cast<std::uintptr_t>(bytes) % alignof(float) == 0) {
        accumulate(reinterpret_cast<const float*>(bytes), frames);
    } else {
        std::vector<float> aligned(static_cast<std::size_t>(frames * channels));
        std::memcpy(aligned.data(), bytes, aligned.size() * sizeof(float));
        accumulate(aligned.data(), frames);
    }
}

void InspectorClassicDR::accumulate(const float* samples, std::int64_t frames) {
    const auto channels = static_cast<std::int64_t>(current_.size());
    std::int64_t position = 0;
    while (position < frames) {
        // With 143000 of 144000 frames filled, a piece of 4096 is taken as 1000 and then 3096.
        const std::int64_t count = std::min(frames - position, blockSize_ - frames_);
        for (std::int64_t c = 0; c < channels; ++c) {
            const RunStatistics run = strideStatistics(samples + position * channels + c, count, channels);
            Block& block = current_[static_cast<std::size_t>(c)];
            // Runs are added up in double so that a long block does not lose small contributions.
            block.power += static_cast<double>(run.sumOfSquares);
            if (block.peak <= run.maximumMagnitude)
                block.peak = run.maximumMagnitude;
        }
        position += count;
        frames_ += count;
        if (frames_ == blockSize_)
            closeBlock();
    }
}

void InspectorClassicDR::closeBlock() {
    // Doubling the mean square gives a full-scale sine, whose mean square is 0.5, a power of 1 or
    // 0 dB. Dividing by frames_ averages a short last block over its own length.
    const double scale = 2.0 / static_cast<double>(frames_);
    for (std::size_t c = 0; c < current_.size(); ++c) {
        history_[c].push_back({scale * current_[c].power, current_[c].peak});
        current_[c] = {};
    }
    frames_ = 0;
}

std::optional<int> InspectorClassicDR::classicDRResult() {
    if (frames_ > 0)
        closeBlock();
    if (history_.empty())
        return std::nullopt;
    double sum = 0;
    bool anyValid = false;
    for (const auto& blocks : history_) {
        // A NaN sample is passed over by the peak's std::max but spoils the power, so this test
        // drops the channel.
        if (blocks.empty() ||
            std::any_of(blocks.begin(), blocks.end(), [](const Block& b) { return !std::isfinite(b.power); }))
            continue;
        std::vector<double> powers, peaks;
        for (const Block& block : blocks) {
            powers.push_back(block.power);
            peaks.push_back(block.peak);
        }
        std::sort(powers.begin(), powers.end(), std::greater<>());
        std::sort(peaks.begin(), peaks.end(), std::greater<>());
        // The loudest fifth, rounded down and at least one: 23 blocks give 4, and 3 blocks give 1.
        const std::size_t loudest = blocks.size() < 5 ? 1 : blocks.size() / 5;
        double loudestSum = 0;
        for (std::size_t i = 0; i < loudest; ++i)
            loudestSum += powers[i];
        const double meanPower = loudestSum / static_cast<double>(loudest);
        // The second-highest block peak keeps one stray peak from setting the result; a single
        // block has only its own.
        const double peak = blocks.size() >= 2 ? peaks[1] : peaks[0];
        // Keeps near-silence and zero away from the logarithms; the negated forms also reject NaN.
        if (!(meanPower >= 0x1p-24) || !(peak > 0))
            continue;
        // A peak of 1 with a mean power of 0.01 gives 0 + 20 = 20 dB.
        const double channelDR = 20 * std::log10(peak) - 10 * std::log10(meanPower);
        if (!(std::fabs(channelDR) <= 144.5))
            continue;
        sum += channelDR;
        anyValid = true;
    }
    if (!anyValid)
        return std::nullopt;
    // The divisor counts every channel, skipped ones included, so 12 dB beside a silent channel
    // gives 6. In the default rounding mode halves go to the even number: 12.5 becomes 12.
    return static_cast<int>(std::nearbyint(sum / static_cast<double>(history_.size())));
}

} // namespace tonwick
