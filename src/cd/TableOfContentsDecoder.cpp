/*
 * Parses the bytes into a property list tree and walks it from the root through sessions to
 * tracks, copying values into plain structs. The helpers check presence and type before a value is
 * read and throw at the first mismatch, so no partly decoded table is returned. A "where" text is
 * extended on the way down to tell the message which entry failed. Checks here cover shape only;
 * number ranges are left to the code that uses the table.
 */
#include "cd/TableOfContentsDecoder.h"

#include <plist/plist.h>

#include <limits>
#include <memory>
#include <string>

namespace tonwick {
namespace {

using Node = plist_t;

// Frees the whole tree from its root. It takes void* because that is what plist_t is, which lets
// unique_ptr<void> hold it.
struct NodeDeleter {
    void operator()(void* node) const { plist_free(node); }
};

// Being noreturn, it lets the callers carry on after a failed check without a return of their own.
[[noreturn]] void fail(const std::string& where, const std::string& problem) {
    throw PropertyListError("table of contents: " + where + ": " + problem);
}

// The node returned still belongs to the dictionary: callers must not free it, nor use it once the
// root is gone.
Node requireKey(Node dictionary, const char* key, const std::string& where) {
    Node value = plist_dict_get_item(dictionary, key);
    if (!value)
        fail(where, std::string("key '") + key + "' not found");
    return value;
}

void requireType(Node value, plist_type type, const char* key, const char* expected,
                 const std::string& where) {
    if (plist_get_node_type(value) != type)
        fail(where, std::string("key '") + key + "': expected " + expected);
}

// A stored −1 arrives as 2^64 − 1 and the cast turns it back into −1. Negative numbers therefore
// pass here and are turned down later, by the duration and disc id computations.
std::int64_t readInteger(Node dictionary, const char* key, const std::string& where) {
    Node value = requireKey(dictionary, key, where);
    requireType(value, PLIST_UINT, key, "an integer", where);
    std::uint64_t bits = 0;
    plist_get_uint_val(value, &bits);
    // This libplist keeps every integer in 64 unsigned bits: negative values arrive in two's complement.
    return static_cast<std::int64_t>(bits);
}

bool readBoolean(Node value, const char* key, const std::string& where) {
    requireType(value, PLIST_BOOLEAN, key, "a Boolean", where);
    std::uint8_t flag = 0;
    plist_get_bool_val(value, &flag);
    return flag != 0;
}

Node readArray(Node dictionary, const char* key, const std::string& where) {
    Node value = requireKey(dictionary, key, where);
    requireType(value, PLIST_ARRAY, key, "an array", where);
    return value;
}

// Run before any key is looked up, so that an entry of the wrong kind is reported as such and not
// as a missing key.
void requireDictionary(Node value, const std::string& where) {
    if (plist_get_node_type(value) != PLIST_DICT)
        fail(where, "expected a dictionary");
}

InspectorDiscSource::TableOfContents::Track decodeTrack(Node entry, const std::string& where) {
    requireDictionary(entry, where);
    InspectorDiscSource::TableOfContents::Track track;
    track.number = readInteger(entry, "Point", where);
    track.start = readInteger(entry, "Start Block", where);
    track.isData = readBoolean(requireKey(entry, "Data", where), "Data", where);
    // A missing key leaves the value unset, which is distinct from false; a key that is present
    // but not a Boolean still fails.
    if (Node preEmphasis = plist_dict_get_item(entry, "Pre-Emphasis Enabled"))
        track.preEmphasis = readBoolean(preEmphasis, "Pre-Emphasis Enabled", where);
    return track;
}

InspectorDiscSource::TableOfContents::Session decodeSession(Node entry, const std::string& where) {
    requireDictionary(entry, where);
    InspectorDiscSource::TableOfContents::Session session;
    session.leadout = readInteger(entry, "Leadout Block", where);
    Node tracks = readArray(entry, "Track Array", where);
    const std::uint32_t count = plist_array_get_size(tracks);
    session.tracks.reserve(count);
    // Entries are numbered from 1 in messages, as in "session 1, track entry 3". This is the place
    // in the array, which may differ from the track's own number.
    for (std::uint32_t i = 0; i < count; ++i)
        session.tracks.append(
            decodeTrack(plist_array_get_item(tracks, i), where + ", track entry " + std::to_string(i + 1)));
    return session;
}

} // namespace

InspectorDiscSource::TableOfContents decodeTableOfContents(QByteArrayView bytes) {
    // The parser takes a 32-bit length, so a larger size would be cut by the cast below and only
    // part of the data parsed.
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<std::uint32_t>::max())
        throw PropertyListError("table of contents: not a property list");
    Node root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    if (!root)
        throw PropertyListError("table of contents: not a property list");
    // Ownership is taken before the first check that can throw, so the tree is freed on every way
    // out.
    const std::unique_ptr<void, NodeDeleter> owner(root);
    requireDictionary(root, "root");

    InspectorDiscSource::TableOfContents table;
    // An empty array is accepted and gives a table without sessions.
    Node sessions = readArray(root, "Sessions", "root");
    const std::uint32_t count = plist_array_get_size(sessions);
    table.sessions.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        table.sessions.append(
            decodeSession(plist_array_get_item(sessions, i), "session " + std::to_string(i + 1)));
    return table;
}

} // namespace tonwick
