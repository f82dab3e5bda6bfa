#pragma once
// The SHA-256 checksum of a release archive: its published form and the check of a downloaded file.

#include <QStringView>

namespace tonwick::QorvelSelfUpdater {

// Exactly 64 ASCII hexadecimal digits, either case.
bool isWellFormedSHA256(QStringView text);

} // namespace tonwick::QorvelSelfUpdater
