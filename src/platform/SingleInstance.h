#pragma once
// One running Tonwick per user session. The first start holds a lock in the application's runtime folder and
// the name org.larkmoor.tonwick on the session bus; a later start finds the lock taken, asks the holder of
// the name to show itself and goes. Without a session bus the lock alone keeps a second copy out. GUI
// thread only.

#include "platform/files/FileLock.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tonwick {

class SingleInstance final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.larkmoor.tonwick.Application")

public:
    static constexpr const char* serviceName = "org.larkmoor.tonwick";
    static constexpr const char* objectPath = "/org/larkmoor/tonwick";

    // This process's claim; none when another process holds it, which has then been asked to show itself.
    // Throws std::filesystem::filesystem_error when the lock file cannot be opened.
    static std::unique_ptr<SingleInstance> claim(const QByteArray& lockPath = defaultLockPath());
    // instance.lock in the application's runtime folder.
    static QByteArray defaultLockPath();

public slots:
    // Called by a later start over the session bus.
    Q_SCRIPTABLE void Activate();

signals:
    // A later start asked for the window.
    void activationRequested();

private:
    explicit SingleInstance(FileLock lock)
        : lock_(std::move(lock)) {}

    FileLock lock_;
};

} // namespace tonwick
