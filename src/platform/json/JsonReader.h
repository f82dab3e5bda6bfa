#pragma once
// A strict JSON reader for the report load path: the same values as nlohmann::json::parse (integers unsigned
// when not negative, floats correctly rounded, the last of duplicate keys) in a fraction of its time. It
// accepts the documents the library accepts, except in two ways, where it is stricter:
// - nesting deeper than maximumDepth is refused;
// - a NUL byte outside a string is refused like any other text after the value, where the library takes it
//   as the end of its input and ignores what follows ("{}" followed by a NUL byte and more text).
// It exists because parsing dominates loading a large reports folder; BM_ReadReportJson against
// BM_ParseReportJson in bench/tonwick-bench-reports shows the difference.

#include "platform/json/Json.h"

#include <string_view>

namespace tonwick::json {

inline constexpr int maximumDepth = 512;

// Throws Json::parse_error on anything that is not one JSON value surrounded by white space, and
// Json::out_of_range for a number too large for a double.
Json readJson(std::string_view text);

} // namespace tonwick::json
