/*
 * Pure computations on a table of contents: layoutProblem tests that track starts ascend,
 * sessionsOf splits the track list into sessions, and audioTrackSpans turns those into sector
 * ranges. The later steps measure from one start to the next, so the test belongs first.
 */
#include "cddafs/DiscLayout.h"

#include <algorithm>

namespace tonwick::cddafs {

std::optional<std::string> layoutProblem(const DiscLayout& layout) {
    for (std::size_t index = 1; index < layout.tracks.size(); ++index) {
        const DiscTrack& track = layout.tracks[index];
        if (track.startBlock <= layout.tracks[index - 1].startBlock)
            return "starts track " + std::to_string(track.number) + " at block " +
                   std::to_string(track.startBlock) + ", not after track " +
                   std::to_string(layout.tracks[index - 1].number);
    }
    return std::nullopt;
}

std::vector<DiscSession> sessionsOf(const DiscLayout& layout) {
    const auto& tracks = layout.tracks;
    if (layout.lastSessionStartBlock && !tracks.empty()) {
        const auto later = std::find_if(tracks.begin(), tracks.end(), [&](const DiscTrack& track) {
            return track.startBlock >= *layout.lastSessionStartBlock;
        });
        // Both sessions must have tracks. If the second begins at block 211550, the first ends at
        // 211550 - 11400 = 200150.
        if (later != tracks.begin() && later != tracks.end())
            return {DiscSession{later->startBlock - sessionGapBlocks, {tracks.begin(), later}},
                    DiscSession{layout.leadoutBlock, {later, tracks.end()}}};
    }
    return {DiscSession{layout.leadoutBlock, tracks}};
}

std::vector<AudioTrackSpan> audioTrackSpans(const std::vector<DiscSession>& sessions) {
    std::vector<AudioTrackSpan> spans;
    for (const DiscSession& session : sessions) {
        for (std::size_t index = 0; index < session.tracks.size(); ++index) {
            const DiscTrack& track = session.tracks[index];
            // The lead-out bounds the track even if the next start lies beyond it.
            const int end = index + 1 < session.tracks.size()
                                ? std::min(session.tracks[index + 1].startBlock, session.leadoutBlock)
                                : session.leadoutBlock;
            // A track from block 150 to 15150 becomes sector 0 with 15000 sectors. Data tracks,
            // starts inside the lead-in and empty spans get none.
            if (!track.isData && track.startBlock >= leadInBlocks && end > track.startBlock)
                spans.push_back({track.number, track.startBlock - leadInBlocks, end - track.startBlock});
        }
    }
    return spans;
}

} // namespace tonwick::cddafs
