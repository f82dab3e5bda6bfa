#pragma once
// Where a prepared update lies: its own folder "qorvel-apps-" + an upper-case UUID directly in the temporary
// folder, holding the bundle in "unpacked". The swap script deletes that folder, so nothing else may pass
// for it.

#include "update/selfupdater/QorvelPreparedApp.h"

#include <QByteArray>
#include <QByteArrayView>

namespace tonwick::QorvelSelfUpdater {

inline constexpr char updateFolderPrefix[] = "qorvel-apps-";

// "qorvel-apps-" followed by a UUID in its standard upper-case form.
bool isUpdateFolderName(QByteArrayView name);

// Throws std::invalid_argument unless the prepared bundle is `directory`/unpacked/NAME.app, with
// `directory` an update folder directly in UpdateFolder::location() that is a folder and no link.
void checkUpdateFolderLayout(const QorvelPreparedApp& update);

} // namespace tonwick::QorvelSelfUpdater
