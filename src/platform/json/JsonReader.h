#pragma once
// A strict JSON reader for the report load path: the same documents as nlohmann::json::parse accepts and the
// same values (integers unsigned when not negative, floats correctly rounded, the last of duplicate keys), in
// a fraction of its time. Nesting deeper than maximumDepth is refused.
// It exists because parsing dominates loading a large reports folder; BM_ReadReportJson against
// BM_ParseReportJson in bench/tonwick-bench-reports shows the difference.

#include "platform/json/JsonCoding.h"

#include <string_view>

namespace tonwick::json {

inline constexpr int maximumDepth = 512;

// Throws Json::parse_error on anything that is not one JSON value surrounded by white space, and
// Json::out_of_range for a number too large for a double.
Json readJson(std::string_view text);

} // namespace tonwick::json
