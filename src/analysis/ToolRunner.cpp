/*
 * Launches a helper program on two pipes, lets a callback read its standard output while standard
 * error is diverted to a log, and turns the ending into that log, a CancellationError or a message
 * for the user. Both free functions create a ToolRun as a local and call run() on it once, so its
 * destructor closes the pipes and finishes the child after a return and after an exception alike.
 * A cancelled process is reported as cancelled even where another failure was noticed first.
 */
#include "analysis/ToolRunner.h"

#include "platform/UserFacingError.h"
#include "platform/files/LocalFile.h"
#include "platform/files/TemporaryFolder.h"
#include "platform/work/Cancellation.h"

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
        // Closing the read ends first means a child blocked on a full pipe fails its write instead of
        // hanging.
        output_.readEnd = FileDescriptor();
        output_.writeEnd = FileDescriptor();
        errors_.readEnd = FileDescriptor();
        errors_.writeEnd = FileDescriptor();
        if (launched_)
            process_.finishProcess();
    }

    QByteArray run(const QString& name, const std::vector<std::string>& arguments,
                   const std::function<void(ChildOutput&)>& consume) {
        output_ = openPipe();
        errors_ = openPipe();
        const UnlinkedFile log = createUnlinkedTemporaryFile(temporaryFolderPath(), "qorvel-inspector-");

        const QString program = process_.bundle().helperPath(name);
        const QFileInfo programInfo(program);
        if (!programInfo.isFile() || !programInfo.isExecutable())
            throw UserFacingError("The bundled audio decoder is missing. Reinstall the app and try again.");

        process_.launchUnlessCancelled(QFile::encodeName(program).toStdString(), arguments,
                                       output_.writeEnd.get(), errors_.writeEnd.get());
        // Set only once the launch has returned, so when the pipes, the program check or the
        // launch itself throws, the destructor has no child to finish.
        launched_ = true;
        // The child holds its own copies; closing ours lets the reads see the ends of the streams.
        output_.writeEnd = FileDescriptor();
        // If a write end stayed open here, that pipe would not reach its end after the child
        // exits, and the reading below would wait forever.
        errors_.writeEnd = FileDescriptor();

        ChildOutput output(output_.readEnd.get(), errors_.readEnd.get(), log.file.get(), log.path,
                           toolLogLimit);
        try {
            consume(output);
            // The callback is finished with standard output, but the child may still have errors
            // to write; they are taken up before its exit is awaited.
            output.copyErrorsToEnd();
        } catch (const ChildLogLimitExceeded&) {
            if (process_.isCancelled())
                throw CancellationError{};
            throw UserFacingError(
                "The audio decoder wrote an unexpectedly long log, so the analysis was stopped.");
        }
        const bool succeeded = process_.waitForChildExit();
        // Checked ahead of the exit result, since a child terminated by a cancellation would
        // otherwise be reported as an unreadable file.
        if (process_.isCancelled())
            throw CancellationError{};
        if (!succeeded)
            throw UserFacingError(
                "This file couldn’t be analyzed. Check that the file is readable and try again.");
        return readFromStart(log.file.get(), log.path);
    }

private:
    InspectorProcess& process_;
    Pipe output_;
    Pipe errors_;
    bool launched_ = false;
};

ToolOutput runTool(const QString& name, const std::vector<std::string>& arguments,
                   InspectorProcess& process) {
    ToolOutput result;
    ToolRun run(process);
    result.log = run.run(name, arguments, [&result](ChildOutput& output) {
        char buffer[65536];
        // A count of 0 ends the loop, so the whole output is gathered in memory before run() waits
        // for the exit.
        while (const std::size_t count = output.readSome(buffer, sizeof buffer))
            result.output.append(buffer, static_cast<qsizetype>(count));
    });
    return result;
}

QByteArray runToolStreaming(const QString& name, const std::vector<std::string>& arguments,
                            InspectorProcess& process,
                            const std::function<void(ChildOutput& output)>& consume) {
    ToolRun run(process);
    return run.run(name, arguments, consume);
}

} // namespace tonwick
