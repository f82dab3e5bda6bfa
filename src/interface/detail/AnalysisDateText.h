#pragma once
// A date with the abbreviated date style and the shortened time style of the current locale, as the detail
// views show when a track or album was analysed (for example "Dec 18, 2026, 10:44 PM" in American English).

#include "platform/Timestamp.h"

#include <QString>

#include <optional>

namespace tonwick {

// None for a date outside the span the formatters can show (isShowableDate).
std::optional<QString> analysisDateText(Timestamp date);

} // namespace tonwick
