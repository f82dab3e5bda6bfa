#pragma once
// Optical drives as udev sees them: the block devices with ID_CDROM, their media properties read from udev's
// database at start and from its monitor afterwards.

#include "platform/discs/DiscEventSource.h"

#include <QHash>
#include <QSocketNotifier>

#include <memory>

struct udev;
struct udev_device;
struct udev_monitor;

namespace tonwick {

// The drive a udev device stands for, from its action ("remove" when the drive went away) and properties:
// an audio disc is present when ID_CDROM_MEDIA is 1 and ID_CDROM_MEDIA_TRACK_COUNT_AUDIO is above 0, and the
// media changed when DISK_MEDIA_CHANGE is 1. None
// for a device that is no optical drive or has no device node.
std::optional<OpticalDrive> opticalDriveFromUdev(const QByteArray& action,
                                                 const QHash<QByteArray, QByteArray>& properties);

class UdevDiscEvents : public DiscEventSource {
public:
    // Throws std::runtime_error when udev cannot be reached.
    UdevDiscEvents();
    ~UdevDiscEvents() override;

    void start(Handler handler) override;

private:
    void report(udev_device* device, const QByteArray& action);
    void receive();

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    Handler handler_;
};

} // namespace tonwick
