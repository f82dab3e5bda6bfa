#pragma once
// The JSON value type that record headers name in their coding functions, from the library's forward
// declarations only; the files that code or read JSON include JsonCoding.h, which brings the full library.

#include <nlohmann/json_fwd.hpp>

namespace tonwick::json {

using Json = nlohmann::json;

} // namespace tonwick::json
