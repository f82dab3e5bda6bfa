/*
 * Checks how the kernel's mountinfo text is turned into mounted volumes, how an audio CD mount is
 * recognised by its type, and that the process's own table can be read while a missing one throws.
 */
#include "platform/discs/MountTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <system_error>

namespace tonwick {
namespace {

TEST(MountTable, ParsesMountInfoLines) {
    // The file system type and source follow the lone dash, after any number of optional fields
    // such as "shared:7". Spaces, tabs, newlines and backslashes in paths are written as octal
    // escapes: \040, \011, \012 and \134.
    const QByteArray text =
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "46 28 0:41 / /run/user/0/Tonwick/Discs/Audio\\040CD rw,nosuid shared:7 master:2 - fuse.cddafs "
        "/dev/sr0 ro,user_id=0\n"
        "47 28 0:42 /sub /mnt/a\\011b\\012c\\134d ro - ext4 /dev/my\\040disk rw\n"
        "48 28 0:43 / /mnt/\\777x\\04y\\ rw - tmpfs none rw\n"
        "not a mount line\n"
        "49 28 0:44 / /mnt/short rw shared:1 -\n"
        "x 28 0:45 / /mnt/no-id rw - tmpfs none rw\n"
        "\n"
        "50 28 0:46 / /mnt/last rw - tmpfs none rw";
    // Lines without a numeric ID or without fields after the dash are dropped and the rest still
    // parse, including a last line with no newline. Octal 777 is 511, too large for a byte, so it
    // stays as text.
    const QList<MountedVolume> expected{
        {22, "/proc", "proc", "proc"},
        {46, "/run/user/0/Tonwick/Discs/Audio CD", "fuse.cddafs", "/dev/sr0"},
        {47, "/mnt/a\tb\nc\\d", "ext4", "/dev/my disk"},
        // Only a backslash with three octal digits that make a byte is an escape.
        {48, "/mnt/\\777x\\04y\\", "tmpfs", "none"},
        {50, "/mnt/last", "tmpfs", "none"},
    };
    EXPECT_EQ(parseMountInfo(text), expected);
}

TEST(MountTable, TheAudioCDTypeIsTheHelpersFuseSubtype) {
    EXPECT_TRUE(isAudioCDVolume({1, "/a", "fuse.cddafs", "x"}));
    // The type must match in full: neither a part of it nor a longer name counts.
    for (const char* type : {"cddafs", "fuse", "fuse.cddafs2", "fuseblk", "iso9660", "udf"})
        EXPECT_FALSE(isAudioCDVolume({1, "/a", type, "x"})) << type;
}

TEST(MountTable, ReadsTheProcesssOwnTable) {
    const QList<MountedVolume> volumes = MountTable().volumes();
    EXPECT_TRUE(std::any_of(volumes.begin(), volumes.end(),
                            [](const MountedVolume& volume) { return volume.mountPoint == "/"; }));
}

TEST(MountTable, AMissingTableIsAnError) {
    QTemporaryDir folder;
    EXPECT_THROW(MountTable(QFile::encodeName(folder.path() + "/mountinfo")).volumes(), std::system_error);
}

} // namespace
} // namespace tonwick
