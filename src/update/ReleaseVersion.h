#pragma once
// Dotted release versions: one to four parts of ASCII digits, compared as four whole numbers.

#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace tonwick {

using ParsedVersion = std::array<std::int64_t, 4>;

// "1.10" gives 1, 10, 0, 0. No value for an empty part ("", "1.", "1..2"), more than four parts, anything
// but "0"–"9" in a part (no sign, space or other digits) or a part beyond the signed 64-bit range.
std::optional<ParsedVersion> parseVersion(QStringView text);

// True when the installed version comes before the release version.
bool isNewerVersion(const ParsedVersion& release, const ParsedVersion& installed);

} // namespace tonwick
