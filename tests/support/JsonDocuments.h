#pragma once
// Comparison of JSON documents that also tells number types apart.

#include "platform/json/JsonCoding.h"

namespace tonwick::test {

// Equal values with equal JSON types throughout (1 unsigned and 1 signed compare equal in nlohmann).
inline bool sameDocument(const json::Json& a, const json::Json& b) {
    if (a.type() != b.type())
        return false;
    if (a.is_object()) {
        if (a.size() != b.size())
            return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !sameDocument(*it, *other))
                return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameDocument(a[i], b[i]))
                return false;
        return true;
    }
    return a == b;
}

} // namespace tonwick::test
