#pragma once
// Runs one bundled program (ffprobe or ffmpeg) for an analysis: standard error goes to a private log file in
// the temporary folder, standard output is collected or streamed, and the child, the pipe and the log are
// always cleaned up. A program terminated through InspectorProcess::cancel() ends in CancellationError.

#include "analysis/InspectorProcess.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace tonwick {

struct ToolOutput {
    QByteArray output;
    QString log;
};

// Arguments are raw bytes, so file paths that are not valid UTF-8 reach the program unchanged.
ToolOutput runTool(const QString& name, const std::vector<std::string>& arguments, InspectorProcess& process);

// The same sequence with standard output handed to consume(readDescriptor), which reads it to its end;
// what consume throws is the read error. Returns the log text.
QString runToolStreaming(const QString& name, const std::vector<std::string>& arguments,
                         InspectorProcess& process, const std::function<void(int readDescriptor)>& consume);

} // namespace tonwick
