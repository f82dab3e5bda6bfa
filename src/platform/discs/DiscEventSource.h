#pragma once
// What the disc mounter learns about optical drives: which drive holds a disc with audio tracks. The real
// source follows udev; tests feed events of their own.

#include <QByteArray>

#include <functional>

namespace tonwick {

struct OpticalDrive {
    // The drive's device node (/dev/sr0), or whatever source the helper mounts.
    QByteArray deviceNode;
    // A disc is in the drive and it has at least one audio track; false once the disc or the drive is gone.
    bool hasAudioDisc = false;
    // The event reports that the drive's disc changed, so a disc mounted before is another one now.
    bool mediaChanged = false;

    bool operator==(const OpticalDrive&) const = default;
};

class DiscEventSource {
public:
    using Handler = std::function<void(const OpticalDrive&)>;

    virtual ~DiscEventSource() = default;

    // Reports every drive present now, then each change of a drive as it happens, on the thread that called
    // start, until the source is destroyed.
    virtual void start(Handler handler) = 0;
};

} // namespace tonwick
