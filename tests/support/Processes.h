#pragma once
// The running processes of the machine as /proc lists them, for tests that check what they leave running.

#include <QString>
#include <QStringList>

namespace tonwick::test {

// The command lines of running processes (zombies left out) that contain text.
QStringList processesMentioning(const QString& text);

// Waits up to the timeout for processesMentioning(text) to be empty; tells whether it became so.
bool waitUntilNoProcessMentions(const QString& text, int timeoutMs = 10000);

// The command lines of this process's children that are still running.
QStringList runningChildProcesses();

} // namespace tonwick::test
