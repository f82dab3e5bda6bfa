#pragma once
// The two text formatters every view of measurements shares, and the span of dates the views can show. The
// formatters follow the current default locale at each call; all three may be used on any thread.

#include "platform/Timestamp.h"

#include <QString>

#include <optional>

namespace tonwick {

// One fraction digit in the current locale; "—" when absent or not finite.
QString formatMeasurement(std::optional<double> value);

// Hz, kHz or MHz by magnitude, with up to four fraction digits: 44100 gives "44.1 kHz", 250 gives "250 Hz";
// "—" when not finite.
QString formatFrequency(double hertz);

// Whether a date lies in the years 1 to 9999, the span the date formatters can show; views show other dates
// as absent.
bool isShowableDate(Timestamp date);

} // namespace tonwick
