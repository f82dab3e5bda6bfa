#pragma once
// A verified update unpacked in its own temporary folder, waiting to be installed. Whoever finishes with it
// removes `directory`.

#include <QString>
#include <QUrl>

namespace tonwick {

struct QorvelPreparedApp {
    // The update folder: the download and the folder "unpacked".
    QUrl directory;
    // The bundle, directly inside "unpacked".
    QUrl app;
    // The identifier and version the bundle was checked against.
    QString bundleID;
    QString version;

    bool operator==(const QorvelPreparedApp&) const = default;
};

} // namespace tonwick
