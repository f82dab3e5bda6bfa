#pragma once
// Shows one file selected in the desktop's file manager, through the freedesktop FileManager1 D-Bus service;
// when no file manager answers, opens the folder that holds the file instead. Returns at once.

#include <QDBusConnection>
#include <QUrl>

namespace tonwick {

void revealInFileManager(const QUrl& file, const QDBusConnection& bus = QDBusConnection::sessionBus());

} // namespace tonwick
