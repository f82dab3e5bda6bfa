#pragma once
// The length of each audio track of a table of contents, taken from the spans between start blocks.

#include "cd/InspectorDiscSource.h"

#include <cstdint>
#include <map>

namespace tonwick {

// Track number (1 to 99) to seconds. Within a session a track ends where the next entry by start block
// begins, whatever its kind, and the last one at the session's lead-out; a track without a positive span
// has no entry. A number met again later replaces the earlier value.
std::map<std::int64_t, double> trackDurations(const InspectorDiscSource::TableOfContents& table);

} // namespace tonwick
