/*
 * Computes the id by checking the first session's audio tracks, writing their numbers and block
 * positions as fixed-width upper-case hex, hashing that text and encoding the hash with a changed
 * Base64 alphabet. The checks come first because the later casts and array indexes rely on them.
 */
#include "cd/MusicBrainzDiscID.h"

#include "platform/Digest.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace tonwick {
namespace {

// The buffer holds eight hex digits and the closing zero, the widest a 32-bit value can need.
void appendHex(QByteArray& text, const char* format, std::uint32_t value) {
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned>(value));
    text += buffer;
}

} // namespace

std::optional<QString> musicBrainzDiscID(const InspectorDiscSource::TableOfContents& table) {
    using Track = InspectorDiscSource::TableOfContents::Track;
    if (table.sessions.isEmpty())
        return std::nullopt;
    const InspectorDiscSource::TableOfContents::Session& session = table.sessions.front();
    QList<Track> audio;
    std::copy_if(session.tracks.begin(), session.tracks.end(), std::back_inserter(audio),
                 [](const Track& track) { return !track.isData; });
    if (audio.isEmpty())
        return std::nullopt;
    std::stable_sort(audio.begin(), audio.end(),
                     [](const Track& a, const Track& b) { return a.number < b.number; });

    const std::int64_t first = audio.front().number;
    const std::int64_t last = audio.back().number;
    if (first < 1 || first > 99 || last < first || last > 99)
        return std::nullopt;
    // After sorting, each number must be exactly one above the last: 1, 2, 4 fails at the third
    // track and 1, 1 at the second.
    for (qsizetype i = 0; i < audio.size(); ++i) {
        if (audio[i].number != first + i)
            return std::nullopt;
    }
    const std::int64_t leadout = session.leadout;
    if (leadout < 1 || leadout > 0xFFFFFFFF)
        return std::nullopt;
    // Slots of absent numbers stay 0 and are still written out, so the text has the same length
    // for every disc.
    std::array<std::uint32_t, 99> offsets{};
    for (const Track& track : audio) {
        // A start below the lead-out also fits 32 bits, which makes the cast lossless.
        if (track.start < 0 || track.start >= leadout)
            return std::nullopt;
        offsets[static_cast<std::size_t>(track.number - 1)] = static_cast<std::uint32_t>(track.start);
    }

    QByteArray text;
    // Two numbers of 2 digits, the lead-out's 8 and 99 offsets of 8 add up to 804 characters.
    text.reserve(804);
    appendHex(text, "%02X", static_cast<std::uint32_t>(first));
    appendHex(text, "%02X", static_cast<std::uint32_t>(last));
    appendHex(text, "%08X", static_cast<std::uint32_t>(leadout));
    for (const std::uint32_t offset : offsets)
        appendHex(text, "%08X", offset);

    // SHA-1 gives 20 bytes, which Base64 turns into 27 characters and one "=". The replacements
    // remove "/", which would split a path, and make the last character "-".
    QByteArray id = digestOf(text, DigestAlgorithm::sha1).toBase64();
    id.replace('+', '.').replace('/', '_').replace('=', '-');
    return QString::fromLatin1(id);
}

} // namespace tonwick
