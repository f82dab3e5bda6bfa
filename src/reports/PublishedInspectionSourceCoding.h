#pragma once
// The JSON coding of a report's source, shared by the report and the published payload.

#include "platform/json/JsonCoding.h"
#include "reports/PublishedInspection.h"

namespace tonwick::json {

// A source is coded as its bare text; any other text fails to decode.
template <> struct Coding<PublishedInspection::Source> {
    static PublishedInspection::Source decode(const Json& value, std::string_view key) {
        if (const auto source = sourceFromText(Coding<QString>::decode(value, key)))
            return *source;
        wrongType(key, "\"local\" or \"cd\"", value);
    }
    static Json encode(PublishedInspection::Source value, std::string_view key) {
        return Coding<QString>::encode(sourceText(value), key);
    }
};

} // namespace tonwick::json
