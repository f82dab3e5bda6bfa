#pragma once
// A full copy of a file-system tree with every attribute the copying user may keep: modes, times, links as
// links, extended attributes.

#include <QByteArray>

namespace tonwick {

// Copies the entry at source, a folder with all it holds, to destination, which must not exist yet; runs
// "/bin/cp -a". Throws std::filesystem::filesystem_error with the copy program's message when it fails, and
// std::system_error when it cannot be started; what was copied before a failure stays for the caller.
void copyTree(const QByteArray& source, const QByteArray& destination);

} // namespace tonwick
