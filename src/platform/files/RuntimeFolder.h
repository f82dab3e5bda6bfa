#pragma once
// The application's folder for this user's session, the same in every run with the same environment:
// "Tonwick" in $XDG_RUNTIME_DIR when that is an absolute path to a folder of this user (its mode aside),
// else in /run/user/UID on the same terms, else in a private folder "tonwick-runtime-UID" of the temporary
// folder. The "Tonwick" folder itself is made private to the user (0700); one not owned by the user, or a
// link, is refused.

#include <QByteArray>

namespace tonwick {

// Creates the folder when missing. Throws std::filesystem::filesystem_error when it cannot be made private.
QByteArray applicationRuntimeFolder();

} // namespace tonwick
