#include "analysis/ToolRunner.h"

#include "analysis/UserFacingError.h"
#include "platform/Cancellation.h"
#include "platform/LocalFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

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
        pipe_.readEnd = FileDescriptor();
        pipe_.writeEnd = FileDescriptor();
        if (launched_)
            process_.finishProcess();
        log_.reset();
    }

    QString run(const QString& name, const std::vector<std::string>& arguments,
                const std::function<void(int)>& consume) {
        pipe_ = openPipe();

        log_.emplace(TemporaryFile::create(QFile::encodeName(QDir::tempPath()), "qorvel-inspector-"));

        const QString program = process_.bundle().helperPath(name);
        const QFileInfo programInfo(program);
        if (!programInfo.isFile() || !programInfo.isExecutable())
            throw UserFacingError("The bundled audio decoder is missing. Reinstall the app and try again.");

        process_.launchUnlessCancelled(QFile::encodeName(program).toStdString(), arguments,
                                       pipe_.writeEnd.get(), log_->descriptor());
        launched_ = true;
        // The child holds its own copy; closing ours lets the read see the end of the output.
        pipe_.writeEnd = FileDescriptor();

        consume(pipe_.readEnd.get());
        const bool succeeded = process_.waitForChildExit();
        if (process_.isCancelled())
            throw CancellationError{};
        if (!succeeded)
            throw UserFacingError(
                "This file couldn’t be analyzed. Check that the file is readable and try again.");
        return readLog();
    }

private:
    // ffmpeg echoes file names, which need not be UTF-8: invalid bytes become replacement characters.
    QString readLog() const { return QString::fromUtf8(readFile(log_->path())); }

    InspectorProcess& process_;
    Pipe pipe_;
    std::optional<TemporaryFile> log_;
    bool launched_ = false;
};

ToolOutput runTool(const QString& name, const std::vector<std::string>& arguments,
                   InspectorProcess& process) {
    ToolOutput result;
    ToolRun run(process);
    result.log = run.run(name, arguments, [&result](int descriptor) {
        result.output = readAll(descriptor, "the tool output");
    });
    return result;
}

QString runToolStreaming(const QString& name, const std::vector<std::string>& arguments,
                         InspectorProcess& process, const std::function<void(int readDescriptor)>& consume) {
    ToolRun run(process);
    return run.run(name, arguments, consume);
}

} // namespace tonwick
