// Measuring a local report again from its recorded source file or from a file the user locates.

#include "library/TonwickModel.h"

#include "analysis/Analysis.h"
#include "analysis/Fingerprint.h"
#include "analysis/InspectorProcess.h"
#include "library/BatchRunner.h"
#include "library/ReportMerge.h"
#include "platform/UserFacingError.h"
#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalPath.h"
#include "platform/work/BlockingAudioWork.h"
#include "platform/work/WorkQueue.h"

#include <memory>

namespace tonwick {
namespace {

// The fingerprint of a located file, which must be a regular file that stays unchanged while it is read.
QString fingerprintLocatedFile(const QUrl& file, const BlockingAudioWork::Cancellation& cancellation) {
    // The status is read before the content, and its stamp goes into the fingerprinting as the
    // state the file must still have.
    const FileStatus status = readFileStatus(localPathBytes(file));
    if (!status.isRegularFile())
        throw UserFacingError(QStringLiteral("Choose the original audio file."));
    return fingerprintFile(file, status.stamp, [&cancellation] { cancellation.throwIfCancelled(); });
}

// Measures the file again and accepts the result only if its fingerprint equals that of the
// earlier measurement. This is the only fingerprint check for a recorded source file, and for a
// located file it also catches a change made after the first check.
QCoro::Task<TonwickReport> reanalyzeFile(QUrl file, TonwickModel::ProgressCallback progress,
                                         TonwickReport earlier, std::stop_token token) {
    // Stopping the token terminates the process's running program.
    auto process = std::make_shared<InspectorProcess>();
    const AudioAuthenticity::FileAnalysis analysis =
        co_await analyze(file, std::nullopt, std::nullopt, process, std::move(progress), token);
    if (analysis.report.fingerprint != earlier.measurement.fingerprint)
        throw UserFacingError(
            QStringLiteral("The audio file has changed. Import it as a new track to analyze it."));
    co_return reanalyzedReport(earlier, TonwickReport::fromAnalysis(analysis, file));
}

// Checks that the file can be read, verifies it if the user located it, then runs a batch of a
// single item, so the new report takes the same path as those of other analyses.
QCoro::Task<> runReanalysis(TonwickModel* model, QUrl file, std::optional<QUrl> chosen, TonwickReport earlier,
                            std::stop_token token) {
    const QPointer<TonwickModel> self(model);
    // Tested first, so that a missing drive gets a message of its own instead of a general
    // analysis error.
    if (!pathIsReadable(localPathBytes(file)))
        throw UserFacingError(
            QStringLiteral("Reconnect the drive containing the original audio file, then try again."));
    // Fingerprinting a located file up front refuses a wrong choice before the longer analysis
    // starts. It runs on the inspection queue, away from the GUI thread.
    if (chosen) {
        auto work = [file](const BlockingAudioWork::Cancellation& c) {
            return fingerprintLocatedFile(file, c);
        };
        const QString fingerprint =
            co_await BlockingAudioWork::run(inspectionQueue(), token, std::move(work));
        if (!self)
            co_return;
        if (fingerprint != earlier.measurement.fingerprint)
            throw UserFacingError(QStringLiteral("This file doesn’t match the original audio file. Choose "
                                                 "the original file for this report."));
    }
    QList<TonwickModel::BatchItem> items{
        {earlier.metadata.title,
         [file, earlier](TonwickModel::ProgressCallback progress, std::stop_token stop) {
             return reanalyzeFile(file, std::move(progress), earlier, std::move(stop));
         }}};
    co_await model->batchRunner().run(std::move(items), QStringLiteral("Reanalyzing track"), token);
}

} // namespace

// Asks for the source file of a local report and passes the choice to reanalyze; reports from
// other sources are ignored.
void TonwickModel::chooseOriginalFile(TonwickReport report) {
    if (isBusy() || report.source != PublishedInspection::Source::local)
        return;
    FileChooser::Request request;
    request.title = QStringLiteral("Locate Original Audio File");
    request.message =
        QStringLiteral("Choose the original audio file for “") + report.metadata.title + QStringLiteral("”.");
    request.prompt = QStringLiteral("Verify and Analyze");
    request.chooseFiles = true;
    request.chooseFolders = false;
    request.allowsMultipleSelection = false;
    // The model may be destroyed or become busy while the panel is open. The guarded pointer
    // covers the first case, and reanalyze checks again for the second.
    fileChooser_->choose(std::move(request),
                         [model = QPointer(this), report](std::optional<QList<QUrl>> chosen) {
                             if (model && chosen && !chosen->isEmpty())
                                 model->reanalyze(report, chosen->first());
                         });
}

// Only the identity of the given report is used. The measurement and details come from the listed
// report, because the caller's copy may be older, for instance after an open panel; a report no
// longer listed is ignored.
void TonwickModel::reanalyze(TonwickReport report, std::optional<QUrl> file) {
    if (isBusy())
        return;
    // This points into the list, so it is valid only until the list changes; the work unit below
    // captures a copy instead.
    const TonwickReport* earlier = nullptr;
    for (const TonwickReport& listed : reports_) {
        if (listed.id == report.id) {
            earlier = &listed;
            break;
        }
    }
    if (!earlier || earlier->source != PublishedInspection::Source::local)
        return;
    // A located file takes precedence over the recorded one; with neither there is nothing to
    // measure.
    const std::optional<QUrl> target = file ? file : earlier->originalFile;
    if (!target)
        return;
    // Any located file is verified by its fingerprint first, even one equal to the recorded source file.
    const QString action =
        file ? QStringLiteral("Verifying the original file…") : QStringLiteral("Preparing reanalysis…");
    // Both URLs are passed on: the target is the file to read, while the optional one tells the
    // unit whether the user located it and it must be verified first.
    startWork(action, WorkKind::user,
              [this, target = *target, file, earlier = *earlier](std::stop_token token) {
                  return runReanalysis(this, target, file, earlier, std::move(token));
              });
}

} // namespace tonwick
