#pragma once
// A shell script started so that it outlives this process: its own session, not waited for.

#include <QByteArray>
#include <QList>
#include <QString>

namespace tonwick::QorvelSelfUpdater {

// Writes `text` atomically as UTF-8 to scriptPath and starts "/bin/sh" with scriptPath and the arguments,
// in a session of its own; standard streams, working folder and environment are inherited. When it cannot
// be started, the script file is removed again. Throws std::filesystem::filesystem_error when the script
// cannot be written, std::invalid_argument for a path that is not UTF-8 (a program's arguments pass as
// text) and std::runtime_error when the shell cannot be started.
void startDetachedScript(const QByteArray& scriptPath, const QString& text,
                         const QList<QByteArray>& arguments);

} // namespace tonwick::QorvelSelfUpdater
