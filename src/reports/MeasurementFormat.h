#pragma once
// The two text formatters every view of measurements shares. Both follow the current default locale at each
// call and may be used on any thread.

#include <QString>

#include <optional>

namespace tonwick {

// One fraction digit in the current locale; "—" when absent. Non-finite values go to the formatter as they
// are.
QString formatMeasurement(std::optional<double> value);

// Hz, kHz or MHz by magnitude, with up to four fraction digits: 44100 gives "44.1 kHz", 250 gives "250 Hz".
QString formatFrequency(double hertz);

} // namespace tonwick
