#pragma once
// What one stored report may hold: texts, lists and a spectrum within bounds far above those of any real
// track, so that no report file can freeze the window that shows it. The storage neither reads nor writes a
// report beyond them.

#include "reports/TonwickReport.h"

#include <QtGlobal>

namespace tonwick::reportLimits {

// Characters of any one text: identity, codec, bit depth, title, artist, album, album artist, public
// identifier, each catalogue number.
inline constexpr qsizetype maximumTextLength = 10'000;
// Catalogue numbers of one report, and their characters together.
inline constexpr qsizetype maximumCatalogNumbers = 100;
inline constexpr qsizetype maximumCatalogNumbersLength = 10'000;
// Half the highest analysis rate; a spectrum has one band per whole 250 Hz below its Nyquist frequency.
inline constexpr double maximumNyquist = 384'000;
inline constexpr double spectrumBandWidth = 250;

// Whether every text, list and the spectrum of the report keep within the limits above.
bool keepsWithinLimits(const TonwickReport& report);

} // namespace tonwick::reportLimits
