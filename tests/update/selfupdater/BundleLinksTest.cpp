/*
 * Tests linkStaysInside on links given as a map from path to target, with nothing on disk. A
 * target is resolved from the folder that holds the link, and the end must lie below the root, not
 * on it.
 */
#include "update/selfupdater/BundleLinks.h"

#include <gtest/gtest.h>

namespace tonwick::QorvelSelfUpdater {
namespace {

TEST(BundleLinks, ALinkMustLeadStrictlyInsideTheTree) {
    struct Case {
        const char* name;
        std::map<QByteArray, QByteArray> links;
        QByteArray link;
        bool inside;
    };
    // A link met on the way is followed before the next ".." counts. With d leading to A/B/C,
    // d/../../x ends at Contents/A/x, inside; with d leading to ".", the same text climbs from
    // Contents past the root. Targets need not exist, but a loop is refused.
    const Case cases[] = {
        {"sibling", {{"Contents/Helpers/tool", "../Libraries/tool"}}, "Contents/Helpers/tool", true},
        {"missing target inside", {{"Contents/a", "missing/x"}}, "Contents/a", true},
        {"chain inside",
         {{"Contents/a", "b"}, {"Contents/b", "Sub/c"}, {"Contents/Sub/c", "../MacOS"}},
         "Contents/a",
         true},
        {"through a deeper link", {{"Contents/d", "A/B/C"}, {"Contents/e", "d/../../x"}}, "Contents/e", true},
        {"absolute", {{"Contents/a", "/usr/bin/ffmpeg"}}, "Contents/a", false},
        {"climbing out", {{"Contents/a", "../../x"}}, "Contents/a", false},
        {"the root itself", {{"Contents/a", ".."}}, "Contents/a", false},
        {"the root through dots", {{"Contents/a", "./../Contents/.."}}, "Contents/a", false},
        {"out through a link to its own folder",
         {{"Contents/d", "."}, {"Contents/e", "d/../../x"}},
         "Contents/e",
         false},
        {"out through an absolute link",
         {{"Contents/d", "/tmp"}, {"Contents/e", "d/x"}},
         "Contents/e",
         false},
        {"out through a missing part", {{"Contents/a", "missing/../../.."}}, "Contents/a", false},
        {"loop", {{"Contents/a", "b"}, {"Contents/b", "a"}}, "Contents/a", false},
        {"top-level link out", {{"a", "../x"}}, "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linkStaysInside(c.links, c.link), c.inside) << c.name;
}

} // namespace
} // namespace tonwick::QorvelSelfUpdater
