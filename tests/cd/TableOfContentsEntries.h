#pragma once
// Track entries of a table of contents for tests: an audio or a data track with its number and start block.

#include "cd/InspectorDiscSource.h"

#include <cstdint>
#include <optional>

namespace tonwick::test {

inline InspectorDiscSource::TableOfContents::Track audio(std::int64_t number, std::int64_t start) {
    return {number, start, false, std::nullopt};
}

inline InspectorDiscSource::TableOfContents::Track data(std::int64_t number, std::int64_t start) {
    return {number, start, true, std::nullopt};
}

} // namespace tonwick::test
