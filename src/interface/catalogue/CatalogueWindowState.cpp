/*
 * Holds the catalogue's choices and derives from them, together with the model's reports, what the
 * window shows. The setters go through assign, and a change of source or view also clears choices
 * that belonged to the old one. catalogueContent runs the derivation in order: source filter,
 * search, then album grouping and sorting, with the costly parts kept in a ReportListIndex that
 * index() first brings up to the model's current list. Removal, publishing and dropped files are
 * checked here and then handed to the model.
 */
#include "interface/catalogue/CatalogueWindowState.h"

#include "platform/Assign.h"
#include "platform/text/TextOrder.h"
#include "platform/work/ParallelRanges.h"

#include <QSet>
#include <QStringMatcher>

#include <algorithm>
#include <numeric>

namespace tonwick {

QString rawValue(CatalogueView view) {
    return view == CatalogueView::tracks ? QStringLiteral("Tracks") : QStringLiteral("Albums");
}

// Compares with rawValue itself, so the two directions cannot drift apart. The match is exact:
// "tracks" in lower case gives none.
std::optional<CatalogueView> catalogueViewFromRawValue(const QString& text) {
    for (CatalogueView view : {CatalogueView::tracks, CatalogueView::albums})
        if (rawValue(view) == text)
            return view;
    return std::nullopt;
}

QStringList searchTerms(const QString& query) {
    QStringList terms;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= query.size(); ++i) {
        // The index one past the end counts as a space, so a last term is closed like the others;
        // the size test comes first, as at() must not be called there. For " ab c" the starts are
        // 1 and 4, giving "ab" from mid(1, 2) and "c" at i = 5.
        const bool space = i == query.size() || query.at(i).isSpace();
        if (space && start >= 0) {
            terms.append(query.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return terms;
}

QString removalTitle(const QList<TonwickReport>& reports) {
    return reports.size() == 1 ? QStringLiteral("Remove Local Report?")
                               : QStringLiteral("Remove Local Reports?");
}

QString removalButtonTitle(const QList<TonwickReport>& reports) {
    return reports.size() == 1 ? QStringLiteral("Remove Report")
                               : QStringLiteral("Remove %1 Reports").arg(reports.size());
}

QString removalMessage(const QList<TonwickReport>& reports) {
    // first() is read only for a list of exactly one. Each text takes a single argument, so a
    // title that itself contains %1 is inserted as it stands and not filled in again.
    const QString what = reports.size() == 1
                             ? QStringLiteral("the analysis for “%1”").arg(reports.first().metadata.title)
                             : QStringLiteral("%1 analyses").arg(reports.size());
    return QStringLiteral(
               "Remove %1 from this computer? Audio files and published reports stay where they are.")
        .arg(what);
}

CatalogueWindowState::CatalogueWindowState(TonwickModel& model, QObject* parent)
    : QObject(parent)
    , model_(&model) {
    connect(model_, &TonwickModel::reportsChanged, this,
            &CatalogueWindowState::closeOpenedAlbumWithoutReports);
}

void CatalogueWindowState::setChooseCD(bool choose) {
    assign(this, chooseCD_, choose, &CatalogueWindowState::chooseCDChanged);
}

void CatalogueWindowState::setSource(ReportSource source) {
    if (!assign(this, source_, source, &CatalogueWindowState::sourceChanged))
        return;
    // An unchanged source has returned above, so choosing it again keeps the opened album and the
    // selections. After a change they are dropped, since they may name albums or reports that the
    // new filter leaves out.
    setOpenedAlbum(std::nullopt);
    setSelectedAlbums({});
    model_->setSelection({});
}

void CatalogueWindowState::setCatalogueView(CatalogueView view) {
    if (!assign(this, catalogueView_, view, &CatalogueWindowState::catalogueViewChanged))
        return;
    // The album and track selections stay, unlike after a change of source.
    setOpenedAlbum(std::nullopt);
}

void CatalogueWindowState::setOpenedAlbum(std::optional<ReportAlbum::ID> album) {
    assign(this, openedAlbum_, std::move(album), &CatalogueWindowState::openedAlbumChanged);
}

void CatalogueWindowState::setSelectedAlbums(QSet<ReportAlbum::ID> albums) {
    assign(this, selectedAlbums_, std::move(albums), &CatalogueWindowState::selectedAlbumsChanged);
}

void CatalogueWindowState::setAlbumOrder(TrackOrder order) {
    assign(this, albumOrder_, std::move(order), &CatalogueWindowState::albumOrderChanged);
}

void CatalogueWindowState::setAlbumListOrder(AlbumOrder order) {
    assign(this, albumListOrder_, std::move(order), &CatalogueWindowState::albumListOrderChanged);
}

void CatalogueWindowState::setQuery(QString query) {
    assign(this, query_, std::move(query), &CatalogueWindowState::queryChanged);
}

void CatalogueWindowState::setOrder(TrackOrder order) {
    assign(this, order_, std::move(order), &CatalogueWindowState::orderChanged);
}

void CatalogueWindowState::setEditing(std::optional<TonwickReport> report) {
    assign(this, editing_, std::move(report), &CatalogueWindowState::editingChanged);
}

// An empty list becomes absent before it is stored, so a list held in removing_ has at least one
// report, as the removal texts need.
void CatalogueWindowState::setRemoving(std::optional<QList<TonwickReport>> reports) {
    if (reports && reports->isEmpty())
        reports.reset();
    assign(this, removing_, std::move(reports), &CatalogueWindowState::removingChanged);
}

void CatalogueWindowState::setConfirmPublishing(bool confirm) {
    assign(this, confirmPublishing_, confirm, &CatalogueWindowState::confirmPublishingChanged);
}

void CatalogueWindowState::setDropTarget(bool target) {
    assign(this, dropTarget_, target, &CatalogueWindowState::dropTargetChanged);
}

const TrackOrder& CatalogueWindowState::shownTrackOrder() const {
    // An opened album counts only in the albums view. setShownTrackOrder must test the same
    // condition, or a click on a header would change an order that is not the one shown.
    return catalogueView_ == CatalogueView::albums && openedAlbum_ ? albumOrder_ : order_;
}

void CatalogueWindowState::setShownTrackOrder(TrackOrder order) {
    if (catalogueView_ == CatalogueView::albums && openedAlbum_)
        setAlbumOrder(std::move(order));
    else
        setOrder(std::move(order));
}

ReportListIndex& CatalogueWindowState::index() const {
    index_.use(model_->reports());
    return index_;
}

std::vector<qsizetype> CatalogueWindowState::reportsInSource() const {
    const ReportList& reports = index().reports();
    std::vector<qsizetype> kept(static_cast<size_t>(reports.size()));
    // All reports keeps every one: their places, without reading the reports spread over the heap.
    if (source_ == ReportSource::all) {
        std::iota(kept.begin(), kept.end(), qsizetype(0));
        return kept;
    }
    // clear() keeps the storage made above, which is enough for every report, so the appends below
    // do not allocate again.
    kept.clear();
    for (qsizetype i = 0; i < reports.size(); ++i)
        if (sourceKeeps(source_, reports[i]))
            kept.push_back(i);
    return kept;
}

// A report matches when every term occurs somewhere in its search text; different terms may be
// found in different fields. Without terms, as for a blank query, the indices come back as they
// are and no search text is made.
std::vector<qsizetype> CatalogueWindowState::matchingReports(const std::vector<qsizetype>& indices) const {
    const QStringList terms = searchTerms(query_);
    if (terms.isEmpty())
        return indices;
    // Terms hold no white space, so each occurs in a search text exactly when it occurs in one of its fields.
    std::vector<QStringMatcher> folded;
    for (const QString& term : terms)
        folded.emplace_back(foldForContainment(term));
    ReportListIndex& reports = index();
    if (indices.empty())
        return {};
    // The search texts are made by the first call; later calls only read them, so ranges of the indices are
    // searched at once and their matches joined in order.
    reports.searchText(indices.front());
    constexpr std::size_t leastReportsPerRange = 16384;
    // Each range collects into a vector of its own, so ranges that run at once never append to the
    // same one.
    std::vector<std::vector<qsizetype>> ranges(parallelRangeCount(indices.size(), leastReportsPerRange));
    runInParallelRanges(
        indices.size(), leastReportsPerRange, [&](std::size_t range, std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const QStringView text = reports.searchText(indices[i]);
                if (std::all_of(folded.begin(), folded.end(),
                                [text](const QStringMatcher& term) { return term.indexIn(text) >= 0; }))
                    ranges[range].push_back(indices[i]);
            }
        });
    // front() needs at least one range, which is why empty indices return above.
    std::vector<qsizetype> matching = std::move(ranges.front());
    for (std::size_t range = 1; range < ranges.size(); ++range)
        matching.insert(matching.end(), ranges[range].begin(), ranges[range].end());
    return matching;
}

// Gives one of three contents: all matching tracks, the album list with the one selected album as
// detail, or the tracks of the opened album. The nested calls bring the index up to date again,
// which changes nothing while the model's list is the same, so the references taken here stay
// good.
CatalogueContent CatalogueWindowState::catalogueContent() const {
    ReportListIndex& reports = index();
    CatalogueContent content;
    content.reports = reports.reports();
    const std::vector<qsizetype> inSource = reportsInSource();
    const std::vector<qsizetype> matching = matchingReports(inSource);
    if (catalogueView_ == CatalogueView::albums)
        content.openedAlbum = openedAlbum_;

    if (catalogueView_ == CatalogueView::tracks) {
        content.rows = sortedReportIndices(reports, matching, order_);
        content.count = content.rowCount();
        return content;
    }

    const std::vector<ReportAlbum::ID>& ids = reports.albumIDs();
    const auto idOf = [&ids](qsizetype index) -> const ReportAlbum::ID& {
        return ids[static_cast<std::size_t>(index)];
    };
    if (!content.openedAlbum) {
        content.showsAlbumList = true;
        const QList<ReportAlbum>& albums = reports.albums(source_);
        // Every album of the source has a report in it: without a search, every one is listed.
        if (matching.size() == inSource.size()) {
            content.albums = albums;
        } else {
            // Some reports were filtered out: matching is drawn from inSource, so equal sizes
            // would have meant equal lists. An album is listed as soon as one of its reports
            // matches, and the walk over albums keeps their grouping order.
            QSet<ReportAlbum::ID> listed;
            for (qsizetype index : matching)
                listed.insert(idOf(index));
            for (const ReportAlbum& album : albums)
                if (listed.contains(album.id))
                    content.albums.append(album);
        }
        // With no album or several selected there is no detail album, nor when the search hides
        // the selected one; the selection itself is left alone.
        if (selectedAlbums_.size() == 1) {
            const ReportAlbum::ID& selected = *selectedAlbums_.begin();
            const auto found =
                std::find_if(content.albums.begin(), content.albums.end(),
                             [&selected](const ReportAlbum& album) { return album.id == selected; });
            if (found != content.albums.end())
                content.detailAlbum = *found;
        }
        // The track rows are filled here too, although the count is that of the albums.
        content.rows = sortedReportIndices(reports, matching, order_);
        content.count = content.albums.size();
        return content;
    }

    const ReportAlbum::ID& opened = *content.openedAlbum;
    // The detail album is grouped from the reports of the source, not from the search matches, so
    // a search narrows the rows but not the overview. With 12 tracks of which 3 match, detailAlbum
    // covers 12 while rows and count give 3.
    ReportList albumReports;
    std::vector<ReportAlbum::ID> albumReportIDs;
    for (qsizetype index : inSource) {
        if (idOf(index) == opened) {
            albumReports.append(reports.reports().shared(index));
            albumReportIDs.push_back(opened);
        }
    }
    const QList<ReportAlbum> grouped = ReportAlbum::albums(albumReports, albumReportIDs);
    if (!grouped.isEmpty())
        content.detailAlbum = grouped.first();
    std::vector<qsizetype> rows;
    for (qsizetype index : matching)
        if (idOf(index) == opened)
            rows.push_back(index);
    content.rows = sortedReportIndices(reports, std::move(rows), albumOrder_);
    content.count = content.rowCount();
    return content;
}

// The album is opened last, when the order and the selections it is shown with are in place. It
// also becomes the one selected album, so the album list can show it as detail once it is closed
// again.
void CatalogueWindowState::openAlbum(const ReportAlbum::ID& album) {
    setAlbumOrder(defaultAlbumOrder());
    model_->setSelection({});
    setSelectedAlbums({album});
    setOpenedAlbum(album);
}

void CatalogueWindowState::removeSelectedAlbums(const QSet<ReportAlbum::ID>& albums) {
    ReportListIndex& reports = index();
    const std::vector<ReportAlbum::ID>& ids = reports.albumIDs();
    QList<TonwickReport> chosen;
    for (qsizetype i = 0; i < reports.reports().size(); ++i) {
        const TonwickReport& report = reports.reports()[i];
        if (sourceKeeps(source_, report) && albums.contains(ids[static_cast<std::size_t>(i)]))
            chosen.append(report);
    }
    // If no report was found the list is empty, and setRemoving then asks nothing.
    setRemoving(std::move(chosen));
}

void CatalogueWindowState::confirmRemoval() {
    if (!removing_)
        return;
    // The ids are gathered first, because setRemoving(std::nullopt) drops the list they are read
    // from.
    QSet<QString> ids;
    for (const TonwickReport& report : *removing_)
        ids.insert(report.id);
    setRemoving(std::nullopt);
    model_->queueRemoval(std::move(ids));
}

void CatalogueWindowState::showReviewedReport(const TonwickReport& report) {
    setConfirmPublishing(false);
    setQuery(QString());
    setSource(ReportSource::all);
    setCatalogueView(CatalogueView::tracks);
    // This comes last, because setSource empties the model's selection when the source changes.
    model_->setSelection({report.id});
}

void CatalogueWindowState::publishReviewedReports(QString key) {
    setConfirmPublishing(false);
    QList<TonwickReport> reports = model_->publishableReports();
    if (reports.isEmpty())
        return;
    // The work holds the model pointer and its own list and key, not this object, so it does not
    // depend on window state that may change while it runs.
    model_->startWork(
        QStringLiteral("Publishing to Tonwick…"), TonwickModel::WorkKind::user,
        [model = model_, reports = std::move(reports), key = std::move(key)](std::stop_token token) {
            return model->publishReports(reports, key, std::move(token));
        });
}

void CatalogueWindowState::updateDropTarget(bool over) {
    setDropTarget(over && !model_->isBusy());
}

bool CatalogueWindowState::handleDrop(const QList<QUrl>& urls) {
    if (model_->isBusy())
        return false;
    // Other URLs are left out rather than making the whole drop fail: two files and one web link
    // give an analysis of the two files and the result true.
    QList<QUrl> files;
    for (const QUrl& url : urls)
        if (url.scheme() == QLatin1String("file"))
            files.append(url);
    if (files.isEmpty())
        return false;
    model_->analyzeFiles(std::move(files));
    return true;
}

void CatalogueWindowState::closeOpenedAlbumWithoutReports() {
    if (!openedAlbum_)
        return;
    // The ids cover all of the model's reports, not only those of the source, so the album stays
    // open as long as one report anywhere still belongs to it.
    const std::vector<ReportAlbum::ID>& ids = index().albumIDs();
    const bool remains = std::find(ids.begin(), ids.end(), *openedAlbum_) != ids.end();
    if (!remains)
        setOpenedAlbum(std::nullopt);
}

} // namespace tonwick
