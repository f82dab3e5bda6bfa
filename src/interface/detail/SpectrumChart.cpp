/*
 * Turns band levels and rates into the values the chart plots, without keeping any state.
 * makeBands() maps an index to a frequency and bandNearest() maps back, so both have to agree on
 * the band centres.
 */
#include "interface/detail/SpectrumChart.h"

#include <algorithm>
#include <cmath>

namespace tonwick {

std::vector<SpectrumBand> SpectrumChart::makeBands(const std::vector<double>& decibels, double nyquist) {
    std::vector<SpectrumBand> bands;
    bands.reserve(decibels.size());
    for (std::size_t j = 0; j < decibels.size(); ++j) {
        // Band 0 is centred on 125 Hz. With a Nyquist frequency of 22,050 Hz, band 88 would be
        // centred on 22,125 Hz and is capped to 22,050.
        const double centre = (static_cast<double>(j) + 0.5) * bandWidth;
        bands.push_back({static_cast<int>(j), std::min(centre, nyquist), decibels[j]});
    }
    return bands;
}

std::vector<double> SpectrumChart::ticks(double nyquist) {
    std::vector<double> marks;
    for (const double frequency : frequencyTicks)
        if (frequency <= nyquist)
            marks.push_back(frequency);
    return marks;
}

double SpectrumChart::graphFloor(const std::vector<double>& decibels) {
    std::optional<double> lowest;
    for (const double level : decibels)
        if (!std::isnan(level) && (!lowest || level < *lowest))
            lowest = level;
    if (!lowest)
        return -60;
    // A lowest level of -73 gives -80; -12 gives -20, which is then held at -60.
    return std::clamp(levelStep * std::floor(*lowest / levelStep), -180.0, -60.0);
}

bool SpectrumChart::hasFrequencyRange(double nyquist) {
    return std::isfinite(nyquist) && nyquist > lowestFrequency;
}

int SpectrumChart::inspectedIndex(double selected, int bandCount) {
    if (bandCount <= 0)
        return 0;
    const double index = std::round(selected);
    // Negated so that NaN ends at band 0 too. The upper limit is compared as a double, before a
    // cast that could overflow.
    if (!(index > 0))
        return 0;
    return index >= bandCount - 1 ? bandCount - 1 : static_cast<int>(index);
}

int SpectrumChart::bandNearest(double x, int bandCount) {
    // 1,100 Hz gives 1,100 / 250 - 0.5 = 3.9, hence band 4, centred on 1,125 Hz.
    return inspectedIndex(std::pow(10.0, x) / bandWidth - 0.5, bandCount);
}

std::optional<double> SpectrumChart::cutoffFrequency(std::optional<double> possibleSourceRate,
                                                     double nyquist) {
    if (!possibleSourceRate)
        return std::nullopt;
    const double cutoff = *possibleSourceRate / 2;
    if (cutoff >= lowestFrequency && cutoff <= nyquist)
        return cutoff;
    return std::nullopt;
}

SpectrumChart::Note SpectrumChart::cutoffNote(bool hasPossibleSourceRate, bool decodedDSD, bool assessed) {
    // The order is the priority: a possible source rate outranks the other two notes.
    if (hasPossibleSourceRate)
        return Note::possibleUpsampling;
    if (decodedDSD)
        return Note::decodedDSD;
    if (assessed)
        return Note::noReliableCutoff;
    return Note::none;
}

} // namespace tonwick
