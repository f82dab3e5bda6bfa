/*
 * Turns script text into a file and runs it in a shell apart from this process. After a successful
 * start the file stays, because the shell reads it from there.
 */
#include "update/selfupdater/DetachedScript.h"

#include "platform/files/LocalFile.h"
#include "platform/work/ChildProcess.h"

#include <string>
#include <vector>

namespace tonwick::QorvelSelfUpdater {

void startDetachedScript(const QByteArray& scriptPath, const QString& text,
                         const QList<QByteArray>& arguments) {
    // The path goes first, so sh runs it as the script and the arguments become $1, $2 and so on.
    std::vector<std::string> shellArguments{scriptPath.toStdString()};
    for (const QByteArray& argument : arguments)
        shellArguments.push_back(argument.toStdString());
    writeFileAtomically(scriptPath, text.toUtf8());
    try {
        startDetachedProgram("/bin/sh", shellArguments);
    } catch (...) {
        removeFile(scriptPath);
        throw;
    }
}

} // namespace tonwick::QorvelSelfUpdater
