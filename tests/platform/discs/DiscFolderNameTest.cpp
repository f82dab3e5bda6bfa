/*
 * Checks that a disc's volume name becomes a usable folder name, and that later candidates for a
 * taken name are numbered.
 */
#include "platform/discs/DiscFolderName.h"

#include <gtest/gtest.h>

namespace tonwick {
namespace {

TEST(DiscFolderName, NamesFromTheDiscAreSafeFolderNames) {
    const QString accents(130, QChar(0xE9));
    const struct {
        QString volumeName;
        // Control characters become spaces before the ends are trimmed, and inner runs of spaces
        // stay. A name that is blank, "." or ".." falls back to "Audio CD".
        QString folder;
    } cases[] = {
        {"Songs of the Quiet Room", "Songs of the Quiet Room"},
        {"Night/Day", "Night-Day"},
        {"../..", "..-.."},
        {QString("\tLive\nat\x7f") + QChar(0x85) + "Home\r", "Live at  Home"},
        {"", "Audio CD"},
        {"   ", "Audio CD"},
        {".", "Audio CD"},
        {"..", "Audio CD"},
        {"Audio CD", "Audio CD"},
        // 130 two-byte characters are cut to 240 bytes.
        {accents, accents.left(120)},
    };
    for (const auto& tested : cases)
        EXPECT_EQ(discFolderName(tested.volumeName), tested.folder) << tested.volumeName.toStdString();
    // Numbering shows from the second candidate on: 1 gives the bare name.
    EXPECT_EQ(discFolderCandidate("Audio CD", 1), "Audio CD");
    EXPECT_EQ(discFolderCandidate("Audio CD", 2), "Audio CD 2");
}

} // namespace
} // namespace tonwick
