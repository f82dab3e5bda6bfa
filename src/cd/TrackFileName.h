#pragma once
// What the name of a track file on a mounted audio CD says: its track number and its title.

#include <QString>

#include <cstdint>
#include <optional>

namespace tonwick {

struct TrackFileName {
    std::int64_t number = 0;
    QString title;

    bool operator==(const TrackFileName&) const = default;
};

// None unless the extension is "aif", "aiff" or "aifc" in any case and the name begins with a run of
// numeric characters that are ASCII digits and fit in 64 bits. The title is the rest of the name without
// its extension, trimmed of horizontal white space; when that is empty or "audio track", "Track " and the
// number.
std::optional<TrackFileName> parseTrackFileName(const QString& fileName);

} // namespace tonwick
