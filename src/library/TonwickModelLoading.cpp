// Loading the library once at start: the stored reports, then the rip-folder state, then the monitor and the
// automatic-publishing check. The load has no cancellation: a library marked loaded must hold what is stored.

#include "library/TonwickModel.h"

#include "library/PublishingRuns.h"
#include "library/RipFolderMonitor.h"
#include "library/UserFacingDescription.h"
#include "platform/work/BlockingAudioWork.h"
#include "platform/work/WorkQueue.h"

#include <exception>
#include <utility>

namespace tonwick {

// Reads the reports and then the rip-folder state. A failure of either becomes an issue text and
// does not stop the rest, so the loading state ends in both cases.
QCoro::Task<> TonwickModel::load() {
    if (loaded_)
        co_return;
    // Set before the first wait, so a second call made while the files are still being read
    // returns at once instead of loading again.
    setLoaded(true);
    const QPointer<TonwickModel> self(this);

    std::optional<ReportStorage::Catalogue> catalogue;
    std::exception_ptr catalogueFailure;
    auto readCatalogue = [store = store_](const BlockingAudioWork::Cancellation& cancellation) {
        return store.loadCatalogue(cancellation);
    };
    try {
        catalogue =
            co_await BlockingAudioWork::run(reportFilesQueue(), std::stop_token(), std::move(readCatalogue));
    } catch (...) {
        catalogueFailure = std::current_exception();
    }
    if (!self)
        co_return;
    if (catalogue) {
        // The first report's identity is taken before the list is moved away; an empty library
        // gives an empty selection.
        QSet<QString> selection;
        if (!catalogue->reports.isEmpty())
            selection.insert(catalogue->reports.front().id);
        // Reports go in before the selection, so whoever reacts to the selection change finds the
        // selected report in the list.
        setReports(std::move(catalogue->reports));
        setSelection(std::move(selection));
        if (catalogue->unreadable > 0)
            setIssue(QStringLiteral("Some saved reports couldn’t be read. Their files were kept."));
    } else {
        setIssue(userFacingDescription(catalogueFailure));
    }

    std::optional<RipFolderWatch> watch;
    // Kept apart from the optional, because an absent watch can also be the result of a successful
    // read.
    bool watchReadable = true;
    auto readWatch = [file = ripFolderStateFile(store_.directory)](const BlockingAudioWork::Cancellation&) {
        return loadRipFolderWatch(file);
    };
    try {
        watch = co_await BlockingAudioWork::run(reportFilesQueue(), std::stop_token(), std::move(readWatch));
    } catch (...) {
        watchReadable = false;
    }
    if (!self)
        co_return;
    if (watchReadable)
        setRipWatch(std::move(watch));
    else
        setRipWatchIssue(
            QStringLiteral("The rip folder settings couldn’t be read. Choose the folder again."));

    // Loading ends before the last two calls: a loading library counts as busy, and no work unit
    // starts while the model is busy.
    setLoading(false);
    ripMonitor_->restart();
    publishing_->startAutomaticPublishingIfNeeded();
}

} // namespace tonwick
