/*
 * Reports optical drives from two sources, the devices udev already knows and the events its
 * monitor receives, through one path: the device's properties are copied, turned into a drive and
 * handed to the handler. The monitor listens from construction on, but nothing is reported before
 * start(), which calls the handler for the present drives before it returns.
 */
#include "platform/discs/UdevDiscEvents.h"

#include <libudev.h>

#include <stdexcept>

namespace tonwick {
namespace {

QHash<QByteArray, QByteArray> propertiesOf(udev_device* device) {
    QHash<QByteArray, QByteArray> properties;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_device_get_properties_list_entry(device)) {
        const char* value = udev_list_entry_get_value(entry);
        properties.insert(udev_list_entry_get_name(entry), value ? value : "");
    }
    return properties;
}

} // namespace

std::optional<OpticalDrive> opticalDriveFromUdev(const QByteArray& action,
                                                 const QHash<QByteArray, QByteArray>& properties) {
    const QByteArray node = properties.value("DEVNAME");
    if (properties.value("ID_CDROM") != "1" || node.isEmpty())
        return std::nullopt;
    // A missing or non-numeric count leaves this false, so the drive is still returned, but
    // without an audio disc.
    bool numeric = false;
    const int audioTracks = properties.value("ID_CDROM_MEDIA_TRACK_COUNT_AUDIO").toInt(&numeric);
    // A removed drive is returned as well, with no audio disc whatever its last properties say, so
    // the handler learns that the disc is gone.
    const bool hasAudioDisc =
        action != "remove" && properties.value("ID_CDROM_MEDIA") == "1" && numeric && audioTracks > 0;
    return OpticalDrive{node, hasAudioDisc, properties.value("DISK_MEDIA_CHANGE") == "1"};
}

UdevDiscEvents::UdevDiscEvents() {
    udev_ = udev_new();
    if (!udev_)
        throw std::runtime_error("cannot reach udev");
    // The "udev" source delivers events after udev's rules have run, when properties such as
    // ID_CDROM are set; the "kernel" source would deliver them before.
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", "disk") < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
        // The destructor doesn't run when a constructor throws, so both handles are released by
        // hand.
        if (monitor_)
            udev_monitor_unref(monitor_);
        udev_unref(udev_);
        throw std::runtime_error("cannot follow udev's block device events");
    }
}

UdevDiscEvents::~UdevDiscEvents() {
    // The notifier watches the monitor's descriptor, so it must go before the monitor closes it.
    notifier_.reset();
    udev_monitor_unref(monitor_);
    udev_unref(udev_);
}

void UdevDiscEvents::start(Handler handler) {
    // Must be set first: report() calls it during the enumeration below.
    handler_ = std::move(handler);
    notifier_ = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(monitor_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { receive(); });

    // The scan comes after the monitor is listening, so a drive that appears meanwhile may be
    // reported twice but isn't missed.
    udev_enumerate* enumeration = udev_enumerate_new(udev_);
    if (!enumeration)
        return;
    udev_enumerate_add_match_subsystem(enumeration, "block");
    udev_enumerate_add_match_property(enumeration, "ID_CDROM", "1");
    udev_enumerate_scan_devices(enumeration);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration)) {
        // Null when the device has gone since the scan; it is then skipped.
        if (udev_device* device = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry))) {
            report(device, "add");
            udev_device_unref(device);
        }
    }
    udev_enumerate_unref(enumeration);
}

void UdevDiscEvents::report(udev_device* device, const QByteArray& action) {
    if (const std::optional<OpticalDrive> drive = opticalDriveFromUdev(action, propertiesOf(device)))
        handler_(*drive);
}

void UdevDiscEvents::receive() {
    // Takes one event per activation; while more are waiting, the descriptor stays readable and
    // the notifier fires again.
    udev_device* device = udev_monitor_receive_device(monitor_);
    if (!device)
        return;
    const char* action = udev_device_get_action(device);
    report(device, action ? action : "change");
    udev_device_unref(device);
}

} // namespace tonwick
