/*
 * Checks how a udev action and its device properties are turned into a drive state, using an audio
 * disc's properties with one thing altered at a time. The result is either a drive with or without
 * an audio disc, or nothing if the device is of no interest.
 */
#include "platform/discs/UdevDiscEvents.h"

#include <gtest/gtest.h>

namespace tonwick {
namespace {

TEST(UdevDiscEvents, AnAudioDiscIsAnOpticalDriveWithMediaAndAudioTracks) {
    using Properties = QHash<QByteArray, QByteArray>;
    const Properties audioDisc{{"DEVNAME", "/dev/sr0"},
                               {"ID_CDROM", "1"},
                               {"ID_CDROM_MEDIA", "1"},
                               {"ID_CDROM_MEDIA_TRACK_COUNT_AUDIO", "12"}};
    Properties dataDisc = audioDisc;
    dataDisc.remove("ID_CDROM_MEDIA_TRACK_COUNT_AUDIO");
    dataDisc.insert("ID_CDROM_MEDIA_TRACK_COUNT_DATA", "1");
    // A track count of "0" must be read as a number: the property is present, yet there is no
    // audio.
    Properties noAudioTracks = audioDisc;
    noAudioTracks.insert("ID_CDROM_MEDIA_TRACK_COUNT_AUDIO", "0");
    const Properties emptyDrive{{"DEVNAME", "/dev/sr0"}, {"ID_CDROM", "1"}};
    Properties harddisk = audioDisc;
    harddisk.remove("ID_CDROM");
    Properties noNode = audioDisc;
    noNode.remove("DEVNAME");

    const struct {
        const char* name;
        QByteArray action;
        Properties properties;
        // Empty means that the event is ignored, as for a hard disk or a device without a node.
        // That differs from a drive with false, which reports that no audio disc is there.
        std::optional<OpticalDrive> drive;
    } cases[] = {
        {"audio disc", "add", audioDisc, OpticalDrive{"/dev/sr0", true}},
        {"audio disc inserted", "change", audioDisc, OpticalDrive{"/dev/sr0", true}},
        {"data disc", "change", dataDisc, OpticalDrive{"/dev/sr0", false}},
        {"no audio tracks", "change", noAudioTracks, OpticalDrive{"/dev/sr0", false}},
        {"ejected", "change", emptyDrive, OpticalDrive{"/dev/sr0", false}},
        {"drive unplugged", "remove", audioDisc, OpticalDrive{"/dev/sr0", false}},
        {"no optical drive", "add", harddisk, std::nullopt},
        {"no device node", "add", noNode, std::nullopt},
    };
    // The "remove" case carries the full audio disc properties and still expects false, so the
    // action outranks them.
    for (const auto& tested : cases)
        EXPECT_EQ(opticalDriveFromUdev(tested.action, tested.properties), tested.drive) << tested.name;
}

} // namespace
} // namespace tonwick
