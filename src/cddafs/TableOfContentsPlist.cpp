/*
 * Builds a libplist tree from the sessions and serialises it to XML. Inserting a node hands it to
 * its container, so freeing the root releases the whole tree.
 */
#include "cddafs/TableOfContentsPlist.h"

#include <plist/plist.h>

#include <memory>
#include <stdexcept>

namespace tonwick::cddafs {
namespace {

// The caller must insert the returned node into a container or free it.
plist_t trackEntry(const DiscTrack& track) {
    plist_t entry = plist_new_dict();
    plist_dict_set_item(entry, "Point", plist_new_uint(static_cast<std::uint64_t>(track.number)));
    plist_dict_set_item(entry, "Start Block", plist_new_uint(static_cast<std::uint64_t>(track.startBlock)));
    plist_dict_set_item(entry, "Data", plist_new_bool(track.isData));
    plist_dict_set_item(entry, "Pre-Emphasis Enabled", plist_new_bool(track.preEmphasis));
    return entry;
}

} // namespace

std::string tableOfContentsPlist(const std::vector<DiscSession>& sessions) {
    // The only node with an owner of its own; the others are released through it once attached.
    const std::unique_ptr<void, decltype(&plist_free)> root(plist_new_dict(), &plist_free);
    plist_t sessionArray = plist_new_array();
    for (const DiscSession& session : sessions) {
        plist_t entry = plist_new_dict();
        plist_dict_set_item(entry, "Leadout Block",
                            plist_new_uint(static_cast<std::uint64_t>(session.leadoutBlock)));
        plist_t trackArray = plist_new_array();
        for (const DiscTrack& track : session.tracks)
            plist_array_append_item(trackArray, trackEntry(track));
        plist_dict_set_item(entry, "Track Array", trackArray);
        plist_array_append_item(sessionArray, entry);
    }
    plist_dict_set_item(root.get(), "Sessions", sessionArray);

    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    // xml starts as null and stays so when serialising fails, which makes this the error check.
    if (!xml)
        throw std::runtime_error("cannot write the table of contents");
    // libplist allocated the buffer, so its own function has to free it, after the text is copied
    // into the returned string.
    const std::unique_ptr<char, decltype(&plist_to_xml_free)> owner(xml, &plist_to_xml_free);
    return std::string(xml, length);
}

} // namespace tonwick::cddafs
