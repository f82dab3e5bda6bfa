/*
 * Stores a shell script and hands it to a detached /bin/sh, once every path is known to survive
 * conversion to text.
 */
#include "update/selfupdater/DetachedScript.h"

#include "platform/LocalFile.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <stdexcept>

namespace tonwick::QorvelSelfUpdater {
namespace {

QString passedAsText(const QByteArray& path) {
    const QString text = QFile::decodeName(path);
    // Bytes that change on the way through QString and back would name a different file to the
    // shell.
    if (QFile::encodeName(text) != path)
        throw std::invalid_argument("the path " + path.toStdString() + " cannot be passed to a program");
    return text;
}

} // namespace

void startDetachedScript(const QByteArray& scriptPath, const QString& text,
                         const QList<QByteArray>& arguments) {
    // All paths are converted before the file is written, so a refused one leaves no script
    // behind.
    QStringList shellArguments{passedAsText(scriptPath)};
    for (const QByteArray& argument : arguments)
        shellArguments.append(passedAsText(argument));
    writeFileAtomically(scriptPath, text.toUtf8());
    QProcess shell;
    shell.setProgram("/bin/sh");
    // The script path comes first, so the script sees the other arguments from $1 on.
    shell.setArguments(shellArguments);
    if (!shell.startDetached()) {
        removeFile(scriptPath);
        throw std::runtime_error("cannot start /bin/sh: " + shell.errorString().toStdString());
    }
}

} // namespace tonwick::QorvelSelfUpdater
