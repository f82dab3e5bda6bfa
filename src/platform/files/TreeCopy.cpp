/*
 * Runs the copy as a child process, collects its error output through a pipe until that closes,
 * and turns an unsuccessful exit into an exception carrying the text.
 */
#include "platform/files/TreeCopy.h"

#include "platform/files/LocalFile.h"
#include "platform/work/ChildProcess.h"

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace tonwick {

void copyTree(const QByteArray& source, const QByteArray& destination) {
    const FileDescriptor nothing(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (!nothing.isOpen())
        throwFileError("cannot open", "/dev/null", errno);
    Pipe errors = openPipe();
    // -T copies onto destination itself, never into a folder that appeared there.
    ChildProcess copy =
        ChildProcess::spawn("/bin/cp", {"-a", "-T", "--", source.toStdString(), destination.toStdString()},
                            nothing.get(), errors.writeEnd.get());
    // While this process holds its own write end open, the read below would never reach the end of
    // the pipe.
    errors.writeEnd = FileDescriptor();
    // Reading comes before waiting because a child that fills the pipe blocks until someone drains
    // it.
    const QByteArray message = readAll(errors.readEnd.get(), "the copy program's error output").trimmed();
    const bool copied = copy.waitUntilExited();
    copy.reap();
    if (!copied)
        throw std::filesystem::filesystem_error(
            "cannot copy the folder" + (message.isEmpty() ? std::string() : ": " + message.toStdString()),
            source.toStdString(), destination.toStdString(), std::make_error_code(std::errc::io_error));
}

} // namespace tonwick
