#include "analysis/ToolRunner.h"

#include "analysis/UserFacingError.h"
#include "platform/Cancellation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tonwick {

// One run of a program; its destructor is the clean-up every path shares.
class ToolRun {
public:
    explicit ToolRun(InspectorProcess& process)
        : process_(process) {}
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;

    ~ToolRun() {
        // Closing the read end first means a child blocked on a full pipe fails its write instead of hanging.
        closeDescriptor(readEnd_);
        closeDescriptor(writeEnd_);
        if (launched_)
            process_.finishProcess();
        closeDescriptor(log_);
        if (!logPath_.isEmpty())
            ::unlink(logPath_.constData());
    }

    QString run(const QString& name, const std::vector<std::string>& arguments,
                const std::function<void(int)>& consume) {
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "cannot create the output pipe");
        readEnd_ = pipeEnds[0];
        writeEnd_ = pipeEnds[1];

        const QString logName = "qorvel-inspector-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QByteArray logPath = QFile::encodeName(QDir(QDir::tempPath()).filePath(logName));
        log_ = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (log_ < 0)
            throw std::system_error(errno, std::generic_category(), "cannot create the tool log");
        logPath_ = logPath;

        const QString program = process_.bundle().helperPath(name);
        const QFileInfo programInfo(program);
        if (!programInfo.isFile() || !programInfo.isExecutable())
            throw UserFacingError("The bundled audio decoder is missing. Reinstall the app and try again.");

        process_.launchUnlessCancelled(QFile::encodeName(program).toStdString(), arguments, writeEnd_, log_);
        launched_ = true;
        // The child holds its own copy; closing ours lets the read see the end of the output.
        closeDescriptor(writeEnd_);

        consume(readEnd_);
        const bool succeeded = process_.waitForChildExit();
        if (process_.isCancelled())
            throw CancellationError{};
        if (!succeeded)
            throw UserFacingError(
                "This file couldn’t be analyzed. Check that the file is readable and try again.");
        return readLog();
    }

private:
    static void closeDescriptor(int& descriptor) {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = -1;
    }

    // ffmpeg echoes file names, which need not be UTF-8: invalid bytes become replacement characters.
    QString readLog() const {
        QFile file(QFile::decodeName(logPath_));
        if (!file.open(QIODevice::ReadOnly))
            throw std::system_error(EIO, std::generic_category(), "cannot read the tool log");
        return QString::fromUtf8(file.readAll());
    }

    InspectorProcess& process_;
    int readEnd_ = -1;
    int writeEnd_ = -1;
    int log_ = -1;
    QByteArray logPath_;
    bool launched_ = false;
};

namespace {

QByteArray readToEnd(int descriptor) {
    QByteArray output;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count > 0)
            output.append(buffer, count);
        else if (count == 0)
            return output;
        else if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "cannot read the tool output");
    }
}

} // namespace

ToolOutput runTool(const QString& name, const std::vector<std::string>& arguments,
                   InspectorProcess& process) {
    ToolOutput result;
    ToolRun run(process);
    result.log =
        run.run(name, arguments, [&result](int descriptor) { result.output = readToEnd(descriptor); });
    return result;
}

QString runToolStreaming(const QString& name, const std::vector<std::string>& arguments,
                         InspectorProcess& process, const std::function<void(int readDescriptor)>& consume) {
    ToolRun run(process);
    return run.run(name, arguments, consume);
}

} // namespace tonwick
