#pragma once
// Runs one bundled program (ffprobe or ffmpeg) for an analysis: standard error is copied into a private log
// file in the temporary folder, unlinked as soon as it is made, standard output is collected or streamed, and
// the child and the pipes are always cleaned up. A program terminated through InspectorProcess::cancel() ends
// in CancellationError; one that writes more log than toolLogLimit is stopped.

#include "analysis/InspectorProcess.h"
#include "platform/work/ChildOutput.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tonwick {

// The loudness filter logs about 6 MB per hour of audio; this allows some forty hours.
inline constexpr std::int64_t toolLogLimit = std::int64_t{256} * 1024 * 1024;

struct ToolOutput {
    QByteArray output;
    // The program's standard error as it wrote it; file names in it need not be UTF-8.
    QByteArray log;
};

// Arguments are raw bytes, so file paths that are not valid UTF-8 reach the program unchanged.
ToolOutput runTool(const QString& name, const std::vector<std::string>& arguments, InspectorProcess& process);

// The same sequence with standard output handed to consume(output), which reads it to its end; what consume
// throws is the read error. Returns the log.
QByteArray runToolStreaming(const QString& name, const std::vector<std::string>& arguments,
                            InspectorProcess& process,
                            const std::function<void(ChildOutput& output)>& consume);

} // namespace tonwick
