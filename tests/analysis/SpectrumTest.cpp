/*
 * Feeds synthesised tones to InspectorSpectrum and checks its layout per sample rate, its band
 * levels and its guess at a lower source rate. bandTones() lists the tones, tones() turns them
 * into one window of float samples, and add() passes the bytes on. Windows accumulate in the
 * object, so a test constructs it, adds windows and then asks for spectrumResult(); independent
 * cases need a fresh object.
 */
#include "analysis/Spectrum.h"
#include "platform/json/JsonCoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace tonwick {
namespace {

TEST(Spectrum, ParametersFollowTheRate) {
    struct Case {
        double rate;
        unsigned exponent;
        std::size_t bands;
        std::vector<double> edges;
    };
    // Bands are 250 Hz wide and a partial band at the top is dropped: at 44100 Hz the Nyquist
    // frequency is 22050, and 22050 ÷ 250 = 88.2 gives 88 bands. The candidate source rates rise
    // and stay below the rate itself; for 705600 and 768000 the list still ends at 192000.
    const Case cases[] = {
        {8000, 11, 16, {}},
        {44100, 12, 88, {}},
        {48000, 12, 96, {}},
        {88200, 13, 176, {44100, 48000}},
        {96000, 13, 192, {44100, 48000, 88200}},
        {176400, 14, 352, {44100, 48000, 88200, 96000}},
        {192000, 14, 384, {44100, 48000, 88200, 96000, 176400}},
        {352800, 15, 705, {44100, 48000, 88200, 96000, 176400, 192000}},
        {384000, 15, 768, {44100, 48000, 88200, 96000, 176400, 192000}},
        {705600, 16, 1411, {44100, 48000, 88200, 96000, 176400, 192000}},
        {768000, 16, 1536, {44100, 48000, 88200, 96000, 176400, 192000}},
    };
    for (const Case& c : cases) {
        const InspectorSpectrum spectrum(2, InspectorSpectrum::SourceRateTest::run, c.rate);
        EXPECT_EQ(spectrum.exponent(), c.exponent) << c.rate;
        EXPECT_EQ(spectrum.size(), std::int64_t{1} << c.exponent) << c.rate;
        EXPECT_EQ(spectrum.bandCount(), c.bands) << c.rate;
        std::vector<double> rates;
        for (const auto& edge : spectrum.edges())
            rates.push_back(edge.sourceRate);
        EXPECT_EQ(rates, c.edges) << c.rate;
        EXPECT_TRUE(InspectorSpectrum(2, InspectorSpectrum::SourceRateTest::skip, c.rate).edges().empty());
    }
}

TEST(Spectrum, EdgeBandWindows) {
    const InspectorSpectrum spectrum(1, InspectorSpectrum::SourceRateTest::run, 384000);
    // Offsets from the band holding the edge frequency are -6, -2, +2 and +8. For 44100 the edge
    // lies at 22050 Hz, in band 88 (88.2 rounded down), which gives 82, 86, 90 and 96. The bands
    // next to the edge stay out of both ranges.
    const std::size_t expected[][4] = {{82, 86, 90, 96},     {90, 94, 98, 104},    {170, 174, 178, 184},
                                       {186, 190, 194, 200}, {346, 350, 354, 360}, {378, 382, 386, 392}};
    ASSERT_EQ(spectrum.edges().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& edge = spectrum.edges()[i];
        EXPECT_EQ((std::vector<std::size_t>{edge.belowBegin, edge.belowEnd, edge.aboveBegin, edge.aboveEnd}),
                  (std::vector<std::size_t>(expected[i], expected[i] + 4)));
    }
}

TEST(Spectrum, BandBinsRoundUpAndSkipDC) {
    // t = 250 × 4096 ÷ 44100 = 23.2199…
    const InspectorSpectrum spectrum(1, InspectorSpectrum::SourceRateTest::skip, 44100);
    // The end of a band is exclusive and rounded up: t = 23.22 gives 24, and 2 × 23.22 = 46.44
    // gives 47. Band 0 starts at bin 1 because bin 0 is the DC term.
    const auto& bins = spectrum.bins();
    EXPECT_EQ(bins[0], (std::pair<std::size_t, std::size_t>{1, 24}));
    EXPECT_EQ(bins[1], (std::pair<std::size_t, std::size_t>{24, 47}));
    for (std::size_t k = 1; k < bins.size(); ++k)
        EXPECT_EQ(bins[k].first, bins[k - 1].second);
    EXPECT_LE(bins.back().second, 2048u);
}

// Interleaved windows of tones (Hz, amplitude) at the given rate, every channel alike.
std::vector<float> tones(double rate, std::int64_t frames, int channels,
                         const std::vector<std::pair<double, double>>& parts, unsigned seed = 1) {
    // A fixed seed repeats the same phases from run to run, while different seeds give windows
    // that differ in phase but not in amplitude.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> phase(0, 2 * M_PI);
    std::vector<double> phases;
    for (std::size_t i = 0; i < parts.size(); ++i)
        phases.push_back(phase(random));
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (std::int64_t n = 0; n < frames; ++n) {
        double x = 0;
        for (std::size_t i = 0; i < parts.size(); ++i)
            x += parts[i].second *
                 std::sin(2 * M_PI * parts[i].first * static_cast<double>(n) / rate + phases[i]);
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(n * channels + c)] = static_cast<float>(x);
    }
    return samples;
}

// One tone at the centre of each band from `first` up to but excluding `last`.
std::vector<std::pair<double, double>> bandTones(int first, int last, double amplitude) {
    std::vector<std::pair<double, double>> parts;
    for (int band = first; band < last; ++band)
        parts.emplace_back(band * 250.0 + 125.0, amplitude);
    return parts;
}

// Samples go in as raw bytes, so the size is counted in bytes. The callers here pass whole
// windows: spectrum.size() frames times the channel count.
void add(InspectorSpectrum& spectrum, const std::vector<float>& samples) {
    spectrum.addChunk(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
}

TEST(Spectrum, ToneBandIsTheLoudestAndSilentBandsFloorAtMinus100) {
    InspectorSpectrum spectrum(2, InspectorSpectrum::SourceRateTest::run, 48000);
    // 1100 ÷ 250 = 4.4, so the tone falls in band 4.
    std::vector<float> samples = tones(48000, spectrum.size(), 2, {{1100, 0.5}});
    // Indexes 10 and 11 are the two channels of frame 5. A NaN or infinity reaching the transform
    // would spread over its bins, so the finite checks below show that such samples are kept out.
    samples[10] = std::numeric_limits<float>::quiet_NaN();
    samples[11] = std::numeric_limits<float>::infinity();
    add(spectrum, samples);
    const auto result = spectrum.spectrumResult();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->decibels.size(), 96u);
    EXPECT_EQ(result->decibels[4], 0.0);
    EXPECT_EQ(result->decibels.back(), -100.0);
    for (const double level : result->decibels) {
        EXPECT_TRUE(std::isfinite(level));
        EXPECT_LE(level, 0.0);
        EXPECT_GE(level, -100.0);
    }
    EXPECT_EQ(result->nyquist, 24000.0);
    EXPECT_FALSE(result->possibleSourceRate);
}

TEST(Spectrum, HugeFiniteSamplesKeepEveryBandFinite) {
    // Powers of such samples overflow single precision: 1e30 squared and summed over a window, and the
    // transform itself at 1e38.
    for (const double amplitude : {1e30, 1e38, 3.4e38}) {
        InspectorSpectrum spectrum(2, InspectorSpectrum::SourceRateTest::run, 96000);
        add(spectrum, tones(96000, spectrum.size(), 2, {{1100, 0.01}}));
        // 3.4e38 lies just under the largest float, about 3.403e38, so the cast in tones() still
        // yields finite samples.
        add(spectrum, tones(96000, spectrum.size(), 2, {{1100, amplitude}}));
        const auto result = spectrum.spectrumResult();
        ASSERT_TRUE(result) << amplitude;
        for (const double level : result->decibels)
            ASSERT_TRUE(std::isfinite(level)) << amplitude;
        EXPECT_EQ(result->decibels[4], 0.0) << amplitude;
        EXPECT_NO_THROW(result->toJson()) << amplitude;
    }
}

TEST(Spectrum, SilenceOrNoWindowGivesNoSpectrum) {
    InspectorSpectrum spectrum(2, InspectorSpectrum::SourceRateTest::run, 96000);
    EXPECT_FALSE(spectrum.spectrumResult());
    std::vector<float> quiet(static_cast<std::size_t>(spectrum.size() * 2), 0.0f);
    add(spectrum, quiet);
    // A faint tone stays under the threshold N² × 1e-12 and is ignored too.
    add(spectrum, tones(96000, spectrum.size(), 2, {{1000, 1e-7}}));
    EXPECT_FALSE(spectrum.spectrumResult());
}

TEST(Spectrum, SourceRateFromASharpCutoff) {
    const auto limited = bandTones(0, 88, 0.01); // stops at 22 kHz
    const auto full = bandTones(0, 191, 0.01);   // full band at 96 kHz
    auto tone = limited;                         // plus a loud 30 kHz tone (band 120)
    tone.emplace_back(30125.0, 0.01);
    auto twoEdges = limited; // and a quieter run just below 44.1 kHz
    for (const auto& part : bandTones(166, 176, 0.0003))
        twoEdges.push_back(part);
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> parts;
        std::optional<double> rate;
    };
    // At 96 kHz the edge for 44100 is in band 88, so the limited signal fills bands 82 to 85 below
    // it and leaves 90 to 95 above it empty. The tone in band 120 lies outside both ranges and
    // still rules the rate out. Two edges that match are ambiguous and give no rate.
    const Case cases[] = {
        {"band-limited", limited, 44100.0},
        {"full band", full, std::nullopt},
        {"tone above the edge", tone, std::nullopt},
        {"two matching edges", twoEdges, std::nullopt},
    };
    for (const Case& c : cases) {
        InspectorSpectrum spectrum(1, InspectorSpectrum::SourceRateTest::run, 96000);
        for (unsigned window = 0; window < 4; ++window)
            add(spectrum, tones(96000, spectrum.size(), 1, c.parts, window));
        const auto result = spectrum.spectrumResult();
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->possibleSourceRate, c.rate) << c.name;
        EXPECT_EQ(result->nyquist, 48000.0);
    }
    InspectorSpectrum both(1, InspectorSpectrum::SourceRateTest::run, 96000);
    for (unsigned window = 0; window < 4; ++window)
        add(both, tones(96000, both.size(), 1, twoEdges, window));
    // Index 0 is 44100 and index 2 is 88200, whose edge in band 176 follows the quieter run of
    // bands 166 to 175. Both saw a drop in the four windows, so the missing rate above comes from
    // the tie, not from a failed count.
    EXPECT_EQ(both.edges()[0].dropWindows, 4);
    EXPECT_EQ(both.edges()[2].dropWindows, 4);
}

TEST(Spectrum, DropWindowCounts) {
    // Windows with a little content just above the edge carry signal but no drop, yet stay under the final
    // test's 20 dB margin.
    const auto drop = bandTones(0, 88, 0.01);
    // A power ratio of 0.005 is about -23 dB; the amplitude takes its square root.
    auto noDrop = drop;
    for (const auto& part : bandTones(90, 96, 0.01 * std::sqrt(0.005)))
        noDrop.push_back(part);
    struct Case {
        int drops, others;
        bool matches;
    };
    // Two drops are too few even when no window disagrees. Three suffice if they are a large
    // enough share of the windows with signal: 3 of 4 (75%) passes, 3 of 5 (60%) does not.
    const Case cases[] = {{2, 0, false}, {3, 1, true}, {3, 2, false}, {3, 0, true}};
    for (const Case& c : cases) {
        InspectorSpectrum spectrum(1, InspectorSpectrum::SourceRateTest::run, 96000);
        unsigned seed = 0;
        for (int i = 0; i < c.drops; ++i)
            add(spectrum, tones(96000, spectrum.size(), 1, drop, ++seed));
        for (int i = 0; i < c.others; ++i)
            add(spectrum, tones(96000, spectrum.size(), 1, noDrop, ++seed));
        EXPECT_EQ(spectrum.edges()[0].signalWindows, c.drops + c.others);
        EXPECT_EQ(spectrum.edges()[0].dropWindows, c.drops);
        EXPECT_EQ(spectrum.spectrumResult()->possibleSourceRate.has_value(), c.matches)
            << c.drops << " of " << c.drops + c.others;
    }
}

} // namespace
} // namespace tonwick
