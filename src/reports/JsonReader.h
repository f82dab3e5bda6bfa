#pragma once
// A strict JSON reader for the report load path: the same documents as nlohmann::json::parse accepts and the
// same values (integers unsigned when not negative, floats correctly rounded, the last of duplicate keys), in
// a fraction of its time. Nesting deeper than maximumDepth is refused.

#include "analysis/JsonCoding.h"

#include <string_view>

namespace tonwick::json {

inline constexpr int maximumDepth = 512;

// Throws Json::parse_error on anything that is not one JSON value surrounded by white space, and
// Json::out_of_range for a number too large for a double.
Json readJson(std::string_view text);

} // namespace tonwick::json
