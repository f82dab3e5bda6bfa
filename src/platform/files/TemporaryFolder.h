#pragma once
// The folder every temporary file and folder of the application is made in.

#include <QByteArray>

namespace tonwick {

// $TMPDIR when it is an absolute path to an existing folder (links followed), without trailing "/";
// otherwise "/tmp". Read afresh on each call, so that a temporary file never lands at the root of the file
// system or in the working folder because $TMPDIR names nothing usable.
QByteArray temporaryFolderPath();

} // namespace tonwick
