/*
 * Pins the arithmetic behind the spectrum chart: where the bands lie, which ticks and floor the
 * axes get, which band a position selects, and when a cutoff is marked. The functions under test
 * are static and depend on their arguments, so no widget is needed. Horizontal positions are
 * base-10 logarithms of the frequency in hertz, so 4 means 10 kHz.
 */
#include "interface/detail/SpectrumChart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tonwick {
namespace {

TEST(SpectrumChart, BandsSitAtTheirCentresAndNeverAboveNyquist) {
    // Band j is centred at (j + 0.5) × 250 Hz, which gives 125 and 375 Hz for the first two; a
    // centre past Nyquist is replaced by Nyquist itself.
    const auto bands = SpectrumChart::makeBands({0, -12.5, -40}, 600);
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_EQ(bands[0], (SpectrumBand{0, 125, 0}));
    EXPECT_EQ(bands[1], (SpectrumBand{1, 375, -12.5}));
    EXPECT_EQ(bands[2], (SpectrumBand{2, 600, -40})); // centre 625 Hz lies above 600 Hz
}

TEST(SpectrumChart, TicksStopAtNyquist) {
    // A tick equal to Nyquist is kept, as 20 kHz shows. Above 20 kHz the ticks double, so 400 kHz
    // ends at 320 kHz because 640 kHz no longer fits.
    const struct {
        double nyquist;
        std::vector<double> ticks;
    } cases[] = {
        {22'050, {100, 250, 1'000, 5'000, 10'000, 20'000}},
        {96'000, {100, 250, 1'000, 5'000, 10'000, 20'000, 40'000, 80'000}},
        {20'000, {100, 250, 1'000, 5'000, 10'000, 20'000}},
        {400'000, {100, 250, 1'000, 5'000, 10'000, 20'000, 40'000, 80'000, 160'000, 320'000}},
        {200, {100}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpectrumChart::ticks(c.nyquist), c.ticks) << c.nyquist;
}

TEST(SpectrumChart, FloorRoundsTheLowestLevelDownWithinLimits) {
    const double infinity = std::numeric_limits<double>::infinity();
    // The lowest level goes down to a multiple of 20 and is then held between -180 and -60: -61
    // gives -80, -35 gives -40 and then -60, -250 gives -180. No levels, or NaN beside 0, give
    // -60.
    const struct {
        std::vector<double> levels;
        double floor;
    } cases[] = {
        {{0, -100}, -100}, {{0, -61}, -80},          {{0, -35}, -60},     {{0, -250}, -180},
        {{}, -60},         {{0, -60}, -60},          {{0, -179.9}, -180}, {{0, -infinity}, -180},
        {{-120, 0}, -120}, {{0, std::nan("")}, -60},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpectrumChart::graphFloor(c.levels), c.floor) << ::testing::PrintToString(c.levels);
}

TEST(SpectrumChart, InspectedBandRoundsAndClamps) {
    // Halves round up here (2.5 gives 3) before the index is held between 0 and bandCount - 1.
    const struct {
        double selected;
        int bandCount;
        int index;
    } cases[] = {
        {4, 100, 4}, {4, 3, 2}, {4, 1, 0}, {2.5, 10, 3}, {2.49, 10, 2}, {-3, 10, 0}, {99, 10, 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpectrumChart::inspectedIndex(c.selected, c.bandCount), c.index)
            << c.selected << " of " << c.bandCount;
}

TEST(SpectrumChart, PointerSelectsTheNearestBand) {
    // The index is 10^x / 250 - 0.5, rounded and clamped. 30 kHz gives 119.5, rounds to 120 and
    // ends at 87, the last of 88 bands.
    const struct {
        double x;
        int bandCount;
        int index;
    } cases[] = {
        {4, 100, 40},                   // 10 kHz: 39.5 rounds away from zero
        {2, 100, 0},                    // 100 Hz lies in the first band
        {std::log10(375.0), 100, 1},    // the centre of band 1
        {std::log10(30'000.0), 88, 87}, // beyond the last band
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpectrumChart::bandNearest(c.x, c.bandCount), c.index) << c.x;
}

TEST(SpectrumChart, CutoffRuleOnlyWithinTheAxis) {
    // The cutoff is half the source rate and must lie from 100 Hz to Nyquist, both ends included:
    // 200 / 2 = 100 is kept, 150 / 2 = 75 is not.
    EXPECT_EQ(SpectrumChart::cutoffFrequency(44'100, 48'000), 22'050);
    EXPECT_EQ(SpectrumChart::cutoffFrequency(96'000, 48'000), 48'000); // exactly at Nyquist
    EXPECT_EQ(SpectrumChart::cutoffFrequency(200, 48'000), 100);
    EXPECT_EQ(SpectrumChart::cutoffFrequency(192'000, 48'000), std::nullopt);
    EXPECT_EQ(SpectrumChart::cutoffFrequency(150, 48'000), std::nullopt);
    EXPECT_EQ(SpectrumChart::cutoffFrequency(std::nullopt, 48'000), std::nullopt);
}

TEST(SpectrumChart, CutoffNotePrecedence) {
    using Note = SpectrumChart::Note;
    // A suspected source rate outranks DSD, and DSD outranks the plain assessment.
    const struct {
        bool rate, dsd, assessed;
        Note note;
    } cases[] = {
        {true, true, true, Note::possibleUpsampling},
        {true, false, false, Note::possibleUpsampling},
        {false, true, true, Note::decodedDSD},
        {false, false, true, Note::noReliableCutoff},
        {false, false, false, Note::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpectrumChart::cutoffNote(c.rate, c.dsd, c.assessed), c.note);
}

TEST(SpectrumChart, FrequencyRangeNeedsNyquistAboveTheLowestMark) {
    EXPECT_TRUE(SpectrumChart::hasFrequencyRange(22'050));
    EXPECT_TRUE(SpectrumChart::hasFrequencyRange(100.5));
    // Exactly 100 Hz fails too: an axis starting at that mark would have no width.
    for (const double nyquist :
         {100.0, 50.0, 0.0, -22'050.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(SpectrumChart::hasFrequencyRange(nyquist)) << nyquist;
}

} // namespace
} // namespace tonwick
