#pragma once
// Shows one file selected in the desktop's file manager, through the freedesktop FileManager1 D-Bus service;
// when no file manager answers, opens the folder that holds the file instead. Returns at once.

#include <QDBusConnection>
#include <QUrl>

#include <functional>

namespace tonwick {

// `failed` runs on the GUI thread, now or once the bus has answered, when neither the file manager nor the
// folder could be opened.
void revealInFileManager(const QUrl& file, std::function<void()> failed,
                         const QDBusConnection& bus = QDBusConnection::sessionBus());

} // namespace tonwick
