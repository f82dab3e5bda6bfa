#pragma once
// A shell script started so that it outlives this process: its own session, not waited for.

#include <QByteArray>
#include <QList>
#include <QString>

namespace tonwick::QorvelSelfUpdater {

// Writes `text` atomically as UTF-8 to scriptPath and starts "/bin/sh" with scriptPath and the arguments,
// in a session of its own; standard output and error, working folder and environment are inherited, and the
// paths pass as the raw bytes they are. When it cannot be started, the script file is removed again. Throws
// std::filesystem::filesystem_error when the script cannot be written and std::system_error when the shell
// cannot be started.
void startDetachedScript(const QByteArray& scriptPath, const QString& text,
                         const QList<QByteArray>& arguments);

} // namespace tonwick::QorvelSelfUpdater
