#include "analysis/ClassicDR.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace tonwick {
namespace {

// Interleaves per-channel sample lists of equal length.
std::vector<float> interleave(const std::vector<std::vector<float>>& channels) {
    std::vector<float> samples;
    for (std::size_t i = 0; i < channels[0].size(); ++i)
        for (const auto& channel : channels)
            samples.push_back(channel[i]);
    return samples;
}

void add(InspectorClassicDR& dr, const std::vector<float>& samples, std::size_t extraBytes = 0) {
    dr.addSamples(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float) - extraBytes);
}

// With 32-frame blocks every power is exact: 10 samples of ±4 give power 10 (peak 4), a lone spike of 10
// gives power 6.25 (peak 10). R = 10, P = 10: DRc = 20 − 10 = 10 dB exactly.
std::vector<float> tenDecibelChannel() {
    std::vector<float> samples(96, 0.0f);
    for (int i = 0; i < 10; ++i)
        samples[i] = i % 2 ? -4.0f : 4.0f;
    samples[40] = 10.0f;
    samples[70] = -10.0f;
    return samples;
}

TEST(ClassicDR, ExactChannelValueAndDivisorCountsLeftOutChannels) {
    const std::vector<float> silent(96, 0.0f);
    struct Case {
        std::vector<std::vector<float>> channels;
        std::optional<int> result;
    };
    const Case cases[] = {
        {{tenDecibelChannel()}, 10},
        {{tenDecibelChannel(), silent}, 5},
        // 10 ÷ 4 = 2.5 and 30 ÷ 4 = 7.5 round to the even neighbour.
        {{tenDecibelChannel(), silent, silent, silent}, 2},
        {{tenDecibelChannel(), tenDecibelChannel(), tenDecibelChannel(), silent}, 8},
        {{silent, silent}, std::nullopt},
    };
    for (const Case& c : cases) {
        InspectorClassicDR dr(static_cast<int>(c.channels.size()), 32);
        add(dr, interleave(c.channels));
        EXPECT_EQ(dr.classicDRResult(), c.result) << c.channels.size();
    }
}

TEST(ClassicDR, NonFiniteSamplesLeaveTheChannelOut) {
    for (const float bad :
         {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        std::vector<float> spoiled = tenDecibelChannel();
        spoiled[50] = bad;
        InspectorClassicDR dr(2, 32);
        add(dr, interleave({tenDecibelChannel(), spoiled}));
        EXPECT_EQ(dr.classicDRResult(), 5);
    }
}

TEST(ClassicDR, NoSamplesGiveNoResult) {
    InspectorClassicDR dr(2, 132480);
    dr.addSamples(nullptr, 0);
    EXPECT_EQ(dr.classicDRResult(), std::nullopt);
    InspectorClassicDR none(0, 132480);
    EXPECT_EQ(none.classicDRResult(), std::nullopt);
}

TEST(ClassicDR, PartialBlockUsesItsOwnFrameCount) {
    // 10 s of stereo at 44100 Hz: three blocks of 132480 frames and a partial one, all of power 2 × 0.25.
    const std::size_t frames = 10 * 44100;
    std::vector<float> samples(frames * 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i / 2) % 2 ? -0.5f : 0.5f;
    InspectorClassicDR dr(2, 132480);
    add(dr, samples);
    EXPECT_EQ(dr.classicDRResult(), -3); // 20·log10(0.5) − 10·log10(0.5)
    ASSERT_EQ(dr.history().size(), 2u);
    for (const auto& blocks : dr.history()) {
        ASSERT_EQ(blocks.size(), 4u);
        for (const auto& block : blocks) {
            EXPECT_NEAR(block.power, 0.5, 1e-9);
            EXPECT_EQ(block.peak, 0.5);
        }
    }
}

TEST(ClassicDR, FullScaleSineScoresZero) {
    // 441 Hz at 44100 Hz: whole periods per block, samples reach ±1.
    std::vector<float> samples(4 * 132480);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            static_cast<float>(std::sin(2 * M_PI * 441.0 * static_cast<double>(i) / 44100.0 + M_PI / 2));
    InspectorClassicDR dr(1, 132480);
    add(dr, samples);
    EXPECT_EQ(dr.classicDRResult(), 0);
}

TEST(ClassicDR, LoudestFifthAndSecondPeak) {
    // Ten blocks: the two loudest (k = 10 ÷ 5) set R; the second-highest peak sets P.
    const float amplitudes[] = {1.0f, 0.5f, 0.25f, 0.25f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f};
    std::vector<float> samples;
    for (const float amplitude : amplitudes)
        for (int i = 0; i < 32; ++i)
            samples.push_back(i % 2 ? -amplitude : amplitude);
    InspectorClassicDR dr(1, 32);
    add(dr, samples);
    // R = (2 + 0.5) ÷ 2, P = 0.5: 20·log10(0.5) − 10·log10(1.25) = −7.0
    EXPECT_EQ(dr.classicDRResult(), -7);
}

TEST(ClassicDR, ChunkingDoesNotChangeTheResult) {
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    std::vector<float> samples(2 * 700000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = noise(random) * static_cast<float>(1 + (i / 200000) % 3);
    InspectorClassicDR whole(2, 132480);
    add(whole, samples);
    InspectorClassicDR pieces(2, 132480);
    // Odd piece sizes split frames, cross block edges and close several blocks in one piece; the half
    // frame left at each cut is ignored, so the cuts here fall on frame boundaries.
    std::size_t position = 0;
    for (std::size_t piece : {3u, 1u, 132479u, 300001u, 17u}) {
        const std::size_t count = std::min(piece * 2, samples.size() - position);
        pieces.addSamples(reinterpret_cast<const char*>(samples.data() + position), count * sizeof(float));
        position += count;
    }
    std::vector<float> rest(samples.begin() + static_cast<long>(position), samples.end());
    rest.push_back(0.9f); // half a frame at the end is ignored
    add(pieces, rest);
    const auto expected = whole.classicDRResult();
    EXPECT_EQ(pieces.classicDRResult(), expected);
    ASSERT_EQ(pieces.history()[0].size(), whole.history()[0].size());
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t b = 0; b < whole.history()[c].size(); ++b) {
            EXPECT_NEAR(pieces.history()[c][b].power, whole.history()[c][b].power,
                        1e-5 * whole.history()[c][b].power);
            EXPECT_EQ(pieces.history()[c][b].peak, whole.history()[c][b].peak);
        }
}

} // namespace
} // namespace tonwick
