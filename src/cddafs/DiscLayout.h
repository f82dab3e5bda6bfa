#pragma once
// A disc's table of contents: sessions of tracks with absolute block addresses (75 blocks a second, counting
// the 150-block lead-in), made from the one track list a drive or an image reports, and the sector spans of
// its audio tracks.

#include <optional>
#include <string>
#include <vector>

namespace tonwick::cddafs {

inline constexpr int leadInBlocks = 150;

struct DiscTrack {
    int number = 0;
    int startBlock = 0;
    bool isData = false;
    bool preEmphasis = false;

    bool operator==(const DiscTrack&) const = default;
};

struct DiscSession {
    int leadoutBlock = 0;
    std::vector<DiscTrack> tracks;

    bool operator==(const DiscSession&) const = default;
};

// What the drive reports: every track in disc order, the lead-out of the whole disc, and the start of the
// last session when the drive knows one (an image does not).
struct DiscLayout {
    std::vector<DiscTrack> tracks;
    int leadoutBlock = 0;
    std::optional<int> lastSessionStartBlock;
};

// What makes the layout unservable, as the end of a sentence naming the disc: track starts that do not
// ascend, since each span runs from one start to the next. None for a sound layout.
std::optional<std::string> layoutProblem(const DiscLayout& layout);

// The gap between an audio session's lead-out and the first track of the next session: lead-out (6750),
// lead-in (4500) and pre-gap (150) blocks.
inline constexpr int sessionGapBlocks = 11400;

// One session, or two when a later session starts after the first track (an audio session followed by a
// data session): the first session then ends sessionGapBlocks before the next session's first track.
std::vector<DiscSession> sessionsOf(const DiscLayout& layout);

// The sectors of one audio track: from its start to the next track's start in its session, or to the
// session's lead-out, never past that lead-out. Sector numbers count from the end of the lead-in.
struct AudioTrackSpan {
    int number = 0;
    int firstSector = 0;
    int sectorCount = 0;

    bool operator==(const AudioTrackSpan&) const = default;
};

// The audio tracks that have at least one sector, in disc order.
std::vector<AudioTrackSpan> audioTrackSpans(const std::vector<DiscSession>& sessions);

} // namespace tonwick::cddafs
