#pragma once
// The MusicBrainz disc id of a table of contents: the key of the edition lookup and of its cache file.

#include "cd/InspectorDiscSource.h"

#include <QString>

#include <optional>

namespace tonwick {

// From the first session's audio tracks and lead-out, block numbers as stored. None unless those tracks are
// numbered without gap or repeat within 1 to 99, the lead-out lies in 1 to 2^32 − 1 and every start in
// [0, lead-out). An id is always 28 characters of [A-Za-z0-9._] ending in "-", so it is safe in a file name
// and a request path.
std::optional<QString> musicBrainzDiscID(const InspectorDiscSource::TableOfContents& table);

} // namespace tonwick
