/*
 * Works session by session: sorts a copy of the entries by start block and measures each audio
 * track up to the entry after it, dividing blocks by 75 for seconds.
 */
#include "cd/TrackDurations.h"

#include <algorithm>

namespace tonwick {

std::map<std::int64_t, double> trackDurations(const InspectorDiscSource::TableOfContents& table) {
    using Track = InspectorDiscSource::TableOfContents::Track;
    std::map<std::int64_t, double> durations;
    for (const InspectorDiscSource::TableOfContents::Session& session : table.sessions) {
        // Data entries stay in the sorted list, since they end the audio track before them; they
        // are skipped only as results.
        QList<Track> byStart = session.tracks;
        std::stable_sort(byStart.begin(), byStart.end(),
                         [](const Track& a, const Track& b) { return a.start < b.start; });
        for (qsizetype k = 0; k < byStart.size(); ++k) {
            const Track& track = byStart[k];
            if (track.number < 1 || track.number > 99 || track.isData)
                continue;
            // A track from block 150 with the next entry at 15150 spans 15000 blocks, or 200 s. If
            // two entries share a start, the first of them gets a span of 0 and is left out.
            const std::int64_t end = k + 1 < byStart.size() ? byStart[k + 1].start : session.leadout;
            if (track.start < 0 || end <= track.start)
                continue;
            // Both lie in [0, 2^63), so the difference cannot overflow.
            durations[track.number] = static_cast<double>(end - track.start) / 75.0;
        }
    }
    return durations;
}

} // namespace tonwick
