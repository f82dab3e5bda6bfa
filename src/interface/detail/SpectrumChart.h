#pragma once
// The spectrum chart's plotted values, free of widgets: one point per 250 Hz band, the level floor, the
// frequency marks, the cutoff rule and the inspected band. Frequencies are plotted as log10 of hertz.

#include <array>
#include <optional>
#include <vector>

namespace tonwick {

struct SpectrumBand {
    int id = 0;
    double frequency = 0; // band centre, never above the Nyquist frequency
    double level = 0;     // dB relative to the strongest band

    bool operator==(const SpectrumBand&) const = default;
};

class SpectrumChart {
public:
    static constexpr double bandWidth = 250;
    static constexpr double lowestFrequency = 100;
    static constexpr double levelStep = 20;
    static constexpr std::array<double, 10> frequencyTicks = {100,    250,    1'000,  5'000,   10'000,
                                                              20'000, 40'000, 80'000, 160'000, 320'000};

    static std::vector<SpectrumBand> makeBands(const std::vector<double>& decibels, double nyquist);

    // The candidate marks that are not above the Nyquist frequency, in table order.
    static std::vector<double> ticks(double nyquist);

    // The lowest level rounded down to a multiple of 20 dB, kept within -180 … -60 dB.
    static double graphFloor(const std::vector<double>& decibels);

    // True when the frequency axis has a range: the Nyquist frequency lies above the axis' lowest frequency.
    static bool hasFrequencyRange(double nyquist);

    // Index of the inspected band for the slider value, halves rounded away from zero, clamped to the bands.
    static int inspectedIndex(double selected, int bandCount);

    // The band whose centre lies nearest to the pointer at x = log10 of a frequency.
    static int bandNearest(double x, int bandCount);

    // Frequency of the dashed cutoff rule: half the possible source rate, when it lies on the axis.
    static std::optional<double> cutoffFrequency(std::optional<double> possibleSourceRate, double nyquist);

    enum class Note { possibleUpsampling, decodedDSD, noReliableCutoff, none };
    static Note cutoffNote(bool hasPossibleSourceRate, bool decodedDSD, bool assessed);
};

} // namespace tonwick
