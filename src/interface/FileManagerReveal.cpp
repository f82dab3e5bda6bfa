/*
 * Asks the desktop's file manager over D-Bus to show a file, and opens the file's folder instead
 * when the bus is not connected or the asynchronous call comes back with an error.
 */
#include "interface/FileManagerReveal.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>

namespace tonwick {
namespace {

void openContainingFolder(const QUrl& file, const std::function<void()>& failed) {
    if (!QDesktopServices::openUrl(file.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash)) && failed)
        failed();
}

} // namespace

void revealInFileManager(const QUrl& file, std::function<void()> failed, const QDBusConnection& bus) {
    if (!bus.isConnected()) {
        openContainingFolder(file, failed);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
    // The answer arrives after this function has returned, so the handler holds its own copy of
    // the URL and deletes the watcher itself.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [file, failed = std::move(failed)](QDBusPendingCallWatcher* done) {
                         if (done->isError())
                             openContainingFolder(file, failed);
                         done->deleteLater();
                     });
}

} // namespace tonwick
