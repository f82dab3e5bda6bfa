#pragma once
// The analysis of one audio file: probe, format checks, decode with the loudness filter while the DR and
// spectrum accumulators read the samples, loudness values from the log, and the stamped SHA-256 fingerprint.
// Nothing is left behind on any path: no child process, no log file.

#include "analysis/AudioAuthenticity.h"
#include "analysis/InspectorProcess.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace tonwick {

// Fraction 0 … 1, called on the inspection queue's thread.
using AnalysisProgress = std::function<void(double)>;

// Runs inspectFile on the inspection queue. Stopping the token cancels the process, which terminates the
// running program and refuses later launches; stopped before the queue reaches the work, nothing runs.
// `format` replaces the codec display name; `duration` (seconds) only scales progress.
QCoro::Task<AudioAuthenticity::FileAnalysis> analyze(QUrl url, std::optional<QString> format,
                                                     std::optional<double> duration,
                                                     std::shared_ptr<InspectorProcess> process,
                                                     AnalysisProgress progress, std::stop_token token);

// The blocking pipeline; errors are UserFacingError with the user texts, CancellationError, or the
// platform's.
AudioAuthenticity::FileAnalysis inspectFile(const QUrl& url, const std::optional<QString>& format,
                                            std::optional<double> duration, InspectorProcess& process,
                                            const AnalysisProgress& progress);

// "DSD64", "PCM", "WavPack", "WavPack Hybrid" (from the file's first block header) or the codec upper-cased.
QString codecDisplayName(const QString& codecName, const QUrl& url, double fileRate);

} // namespace tonwick
