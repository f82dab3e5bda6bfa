#pragma once
// Numbers read from the loudness filter's log: labelled summary values and the minimum short-term
// peak-to-loudness ratio over the per-frame lines. Pure functions of UTF-8 text; unreadable values are
// absent.

#include <optional>
#include <string_view>

namespace tonwick {

// The whole token as a C-locale floating-point number (inf, nan and hexadecimal forms included), whatever
// the process locale; none when any character is left over.
std::optional<double> parseLogNumber(std::string_view token);

// The part after the last "Summary:", or the whole log when it has none.
std::string_view loudnessSummary(std::string_view log);

// The finite number after the label on the first summary line that begins with it.
std::optional<double> summaryValue(std::string_view label, std::string_view text);

// Over every frame line from the 30th on: the highest frame true peak of the last 30 frames minus the
// short-term loudness (when above -70), minimised over the log.
std::optional<double> parseMinimumPSR(std::string_view log);

} // namespace tonwick
