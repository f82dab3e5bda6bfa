/*
 * Makes the claim in two stages, a file lock and then a bus name, and returns no instance if
 * either is already held. The lock moves into the instance before the bus is tried, so giving up
 * at the second stage destroys the instance together with its lock object. Once both are held, the
 * object is put on the bus, where a later start's Activate call becomes activationRequested.
 */
#include "platform/SingleInstance.h"

#include "platform/files/RuntimeFolder.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace tonwick {
namespace {

constexpr int activationTimeoutMs = 5000;

void askRunningInstanceToShow() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Waits at most five seconds and ignores the reply, so claim goes on in the same way whether
    // or not the other copy answered.
    bus.call(QDBusMessage::createMethodCall(SingleInstance::serviceName, SingleInstance::objectPath,
                                            "org.larkmoor.tonwick.Application", "Activate"),
             QDBus::Block, activationTimeoutMs);
}

} // namespace

QByteArray SingleInstance::defaultLockPath() {
    return applicationRuntimeFolder() + "/instance.lock";
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const QByteArray& lockPath) {
    std::optional<FileLock> lock = FileLock::tryLock(lockPath);
    if (!lock) {
        askRunningInstanceToShow();
        return nullptr;
    }
    // The constructor is private, out of reach of std::make_unique, hence the plain new.
    std::unique_ptr<SingleInstance> instance(new SingleInstance(std::move(*lock)));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return instance;
    // A copy with another runtime folder holds the name: that one is the running Tonwick.
    if (bus.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement) !=
        QDBusConnectionInterface::ServiceRegistered) {
        askRunningInstanceToShow();
        return nullptr;
    }
    bus.registerObject(objectPath, instance.get(), QDBusConnection::ExportScriptableSlots);
    return instance;
}

void SingleInstance::Activate() {
    emit activationRequested();
}

} // namespace tonwick
