/*
 * Checks a report's texts, catalog numbers and spectrum against fixed size limits; a single part
 * over its limit makes the whole report fail.
 */
#include "reports/ReportLimits.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace tonwick::reportLimits {
namespace {

// Length is counted in UTF-16 units, so a character outside the basic plane counts as two.
bool fits(const QString& text) {
    return text.size() <= maximumTextLength;
}

bool fits(const std::optional<QString>& text) {
    return !text || fits(*text);
}

// The total length is bounded as well as the count, and no separate limit applies to a single
// number.
bool fits(const QStringList& catalogNumbers) {
    if (catalogNumbers.size() > maximumCatalogNumbers)
        return false;
    qsizetype length = 0;
    for (const QString& number : catalogNumbers)
        length += number.size();
    return length <= maximumCatalogNumbersLength;
}

// The band count follows from the Nyquist frequency, as the analysis makes it.
bool fits(const AudioAuthenticity::Spectrum& spectrum) {
    // Written as a negated range so that NaN fails too; this must precede the conversion to an
    // integer below.
    if (!(spectrum.nyquist >= 0 && spectrum.nyquist <= maximumNyquist))
        return false;
    return spectrum.decibels.size() ==
           static_cast<std::size_t>(std::floor(spectrum.nyquist / spectrumBandWidth));
}

} // namespace

bool keepsWithinLimits(const TonwickReport& report) {
    const AudioAuthenticity& measurement = report.measurement;
    const PublishedInspection::Metadata& metadata = report.metadata;
    // Pointers spare copying the texts. The optional ones are checked separately, and absence
    // passes.
    const std::initializer_list<const QString*> texts = {
        &report.id,      &measurement.codec, &measurement.fingerprint,
        &metadata.title, &metadata.artist,   &metadata.album};
    return std::all_of(texts.begin(), texts.end(), [](const QString* text) { return fits(*text); }) &&
           fits(measurement.bitDepth) && fits(report.publicID) && fits(report.albumArtist) &&
           fits(metadata.catalogNumbers) && (!measurement.spectrum || fits(*measurement.spectrum));
}

} // namespace tonwick::reportLimits
