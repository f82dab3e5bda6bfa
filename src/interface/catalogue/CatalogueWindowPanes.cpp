/*
 * Lays out the list pane and the detail pane side by side and keeps them in step with the window
 * state. A refresh derives the content once into content_, from which the header, the visible
 * table and the detail are filled. Clicks write to the state or the model, and the window answers
 * their signals by calling one of the refresh methods. The detail widget is replaced only when the
 * choice of what to show changes.
 */
#include "interface/catalogue/CatalogueWindowPanes.h"

#include "interface/catalogue/ReportTables.h"
#include "interface/common/ContentUnavailableView.h"
#include "interface/common/DetailStyle.h"
#include "interface/common/ElidedLabel.h"
#include "interface/common/Icons.h"
#include "interface/detail/AlbumDetail.h"
#include "interface/detail/ReportDetail.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace tonwick {
namespace {

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    // A plain frame line is drawn in the WindowText colour, so that role is the one to change for
    // a softer line.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Mid));
    line->setPalette(palette);
    return line;
}

// A row of adjacent checkable buttons, one per segment, that behaves like one control.
QButtonGroup* segmentedPicker(const QString& name, const QStringList& segments, QHBoxLayout* into,
                              QWidget* parent) {
    // The group is a child of the frame, so both live as long as the frame. Each button's id is
    // its index in `segments`, and the callers turn that id into an enum value.
    auto* frame = new QWidget(parent);
    frame->setAccessibleName(name);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* group = new QButtonGroup(frame);
    group->setExclusive(true);
    for (int i = 0; i < segments.size(); ++i) {
        auto* segment = new QToolButton(frame);
        segment->setText(segments[i]);
        segment->setCheckable(true);
        segment->setAutoRaise(false);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        segment->setMinimumHeight(24);
        segment->setAccessibleName(segments[i]);
        group->addButton(segment, i);
        row->addWidget(segment);
    }
    into->addWidget(frame);
    return group;
}

// One takes the singular and other counts, zero included, the plural: "1 album", "0 albums".
QString countAccessibleText(qsizetype count, bool albums) {
    if (count == 1)
        return albums ? QStringLiteral("1 album") : QStringLiteral("1 report");
    return QStringLiteral("%1 %2").arg(count).arg(albums ? QStringLiteral("albums")
                                                         : QStringLiteral("reports"));
}

} // namespace

// makeListHeader has to run before the object names are set, because it assigns the two pickers
// and the count label.
CatalogueWindowPanes::CatalogueWindowPanes(CatalogueWindowState& state, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent)
    , state_(state) {
    setChildrenCollapsible(false);
    setHandleWidth(1);

    auto* listPane = new QWidget(this);
    // This width, the 435 of the detail pane and the handle of 1 add up to 1026, which fits the
    // minimum width of 1030 that the window gives its body.
    listPane->setMinimumWidth(590);
    auto* list = new QVBoxLayout(listPane);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    list->addWidget(makeListHeader());
    list->addWidget(divider(listPane));

    lists_ = new QStackedWidget(listPane);
    albums_ = new AlbumsTable(state_, lists_);
    // One page serves both the full track list and the tracks of an opened album; the header above
    // the table is what differs.
    tracksPage_ = new QWidget(lists_);
    auto* tracksLayout = new QVBoxLayout(tracksPage_);
    tracksLayout->setContentsMargins(0, 0, 0, 0);
    tracksLayout->setSpacing(0);
    openedHeader_ = new QWidget(tracksPage_);
    auto* openedColumn = new QVBoxLayout(openedHeader_);
    openedColumn->setContentsMargins(0, 0, 0, 0);
    openedColumn->setSpacing(0);
    auto* openedRow = new QHBoxLayout;
    openedRow->setContentsMargins(12, 12, 12, 12);
    openedRow->setSpacing(12);
    allAlbums_ = new QToolButton(openedHeader_);
    allAlbums_->setText(QStringLiteral("All Albums"));
    allAlbums_->setIcon(icon(QStringLiteral("chevron.left")));
    allAlbums_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(allAlbums_, &QToolButton::clicked, this, [this] { state_.setOpenedAlbum(std::nullopt); });
    // One line: a title too long for it ends in an ellipsis.
    openedTitle_ = new ElidedLabel(Qt::ElideRight, openedHeader_);
    openedTitle_->setFont(textFont(TextStyle::headline));
    openedRow->addWidget(allAlbums_);
    openedRow->addWidget(openedTitle_, 1);
    openedColumn->addLayout(openedRow);
    openedColumn->addWidget(divider(openedHeader_));
    tracks_ = new TracksTable(state_, tracksPage_);
    tracksLayout->addWidget(openedHeader_);
    tracksLayout->addWidget(tracks_, 1);
    lists_->addWidget(albums_);
    lists_->addWidget(tracksPage_);
    list->addWidget(lists_, 1);

    detailStack_ = new QStackedWidget(this);
    detailStack_->setMinimumWidth(435);
    addWidget(listPane);
    addWidget(detailStack_);
    // When the window grows, the extra width goes to the detail pane and the list keeps its width.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    setSizes({605, 580});
    tracks_->setObjectName(QStringLiteral("tracksTable"));
    albums_->setObjectName(QStringLiteral("albumsTable"));
    sourcePicker_->setObjectName(QStringLiteral("sourcePicker"));
    viewPicker_->setObjectName(QStringLiteral("viewPicker"));
    count_->setObjectName(QStringLiteral("reportCount"));
    openedHeader_->setObjectName(QStringLiteral("openedAlbumHeader"));
    openedTitle_->setObjectName(QStringLiteral("openedAlbumTitle"));
    allAlbums_->setObjectName(QStringLiteral("allAlbumsButton"));
    detailStack_->setObjectName(QStringLiteral("detailStack"));
}

// The segment ids are cast straight to ReportSource and CatalogueView, so the segments must be
// listed in the order of the enum values, starting at zero. A new source or view has to keep to
// that.
QWidget* CatalogueWindowPanes::makeListHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 12, 12, 12);
    QStringList sources;
    for (ReportSource source : {ReportSource::all, ReportSource::files, ReportSource::discs})
        sources.append(rawValue(source));
    sourcePicker_ = segmentedPicker(QStringLiteral("Source"), sources, row, header);
    row->addSpacing(10);
    row->addStretch(1);
    viewPicker_ =
        segmentedPicker(QStringLiteral("Catalogue View"),
                        {rawValue(CatalogueView::tracks), rawValue(CatalogueView::albums)}, row, header);
    count_ = makeLabel({}, TextStyle::body, secondaryColour(palette()), false, header);
    // Reserves room for a six-digit count with its separator, so the pickers beside it do not
    // shift as the number grows.
    count_->setMinimumWidth(QFontMetrics(count_->font()).horizontalAdvance(QStringLiteral("000,000")));
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(count_);
    connect(sourcePicker_, &QButtonGroup::idClicked, this,
            [this](int id) { state_.setSource(static_cast<ReportSource>(id)); });
    connect(viewPicker_, &QButtonGroup::idClicked, this,
            [this](int id) { state_.setCatalogueView(static_cast<CatalogueView>(id)); });
    return header;
}

// The content is derived first because the steps below read content_ and not the state. Only the
// table about to be shown is filled; the other keeps what it had until its turn comes.
void CatalogueWindowPanes::refresh() {
    content_ = state_.catalogueContent();
    refreshListHeader();
    if (content_.showsAlbumList) {
        albums_->setContent(content_);
        lists_->setCurrentWidget(albums_);
    } else {
        // On this page detailAlbum is the opened album, and without one the header is hidden. In
        // the album list the same field holds the album whose details are shown.
        openedHeader_->setVisible(content_.detailAlbum.has_value());
        if (content_.detailAlbum)
            openedTitle_->setFullText(content_.detailAlbum->title);
        tracks_->setContent(content_);
        lists_->setCurrentWidget(tracksPage_);
    }
    refreshDetail();
}

// Works on the content of the last refresh. The track table is synchronised only while it is the
// visible list, but the detail is chosen anew in both cases.
void CatalogueWindowPanes::refreshSelection() {
    if (!content_.showsAlbumList)
        tracks_->selectFromModel();
    refreshDetail();
}

// The list and the detail do not depend on the busy state, so only the overlays of the two tables
// are updated.
void CatalogueWindowPanes::refreshBusy() {
    tracks_->refreshOverlay();
    albums_->refreshOverlay();
}

void CatalogueWindowPanes::refreshListHeader() {
    // setChecked does not emit idClicked, so showing the state's values here does not write them
    // back to the state.
    sourcePicker_->button(static_cast<int>(state_.source()))->setChecked(true);
    viewPicker_->button(static_cast<int>(state_.catalogueView()))->setChecked(true);
    // The visible number is grouped by the locale, such as 1,234 in English, while the accessible
    // text carries the plain 1234 with its noun.
    count_->setText(QLocale().toString(qint64(content_.count)));
    count_->setAccessibleName(countAccessibleText(content_.count, content_.showsAlbumList));
}

// Works in two steps: it first names what should be shown as a small comparable value, then builds
// a widget only if that value differs from the one on display.
void CatalogueWindowPanes::refreshDetail() {
    DetailChoice choice = Placeholder::report;
    std::optional<TonwickReport> shownReport;
    if (content_.showsAlbumList) {
        if (content_.detailAlbum)
            choice = AlbumShown{content_.detailAlbum->id, true};
        else
            choice = Placeholder::album;
    } else {
        const std::optional<TonwickReport> selected = state_.model().selectedReport();
        // The rows hold positions in content_.reports, so the selected report's id is turned into
        // its position first. If it is at position 4 and the rows are 0 and 2, the report is not
        // listed, and the opened album or the placeholder is shown instead.
        const qsizetype listed = selected ? content_.reports.indexOf(selected->id) : -1;
        const bool inRows = listed >= 0 && std::find(content_.rows.begin(), content_.rows.end(), listed) !=
                                               content_.rows.end();
        if (inRows) {
            // Whether an album is open is part of the choice, because the pane has an extra button
            // in that case and must be rebuilt when it changes.
            choice = ReportShown{selected->id, content_.detailAlbum.has_value()};
            shownReport = selected;
        } else if (content_.detailAlbum) {
            choice = AlbumShown{content_.detailAlbum->id, false};
        }
    }

    if (detailChoice_ == choice) {
        // The choice compares an album by its id, so its values may have changed while the choice
        // stayed equal; they are passed on to the existing widget. An AlbumDetail on display
        // implies an album choice, so detailAlbum is set here. Other views are left as they are.
        if (auto* album = qobject_cast<AlbumDetail*>(detail_))
            album->setAlbum(*content_.detailAlbum);
        return;
    }
    detailChoice_ = choice;
    if (const auto* placeholder = std::get_if<Placeholder>(&choice)) {
        if (*placeholder == Placeholder::album)
            showDetail(
                new ContentUnavailableView(QStringLiteral("Select an Album"), QStringLiteral("square.stack"),
                                           QStringLiteral("Album details and measurements appear here.")));
        else
            showDetail(new ContentUnavailableView(
                QStringLiteral("Select a Report"), QStringLiteral("waveform.path"),
                QStringLiteral("Measurements and the frequency spectrum appear here.")));
    } else if (const auto* album = std::get_if<AlbumShown>(&choice)) {
        // Stays empty for an album that is already open. Otherwise the id is captured by value,
        // since content_ is replaced on each refresh.
        std::function<void()> openTracks;
        if (album->withOpenTracks)
            openTracks = [this, id = album->id] { state_.openAlbum(id); };
        showDetail(new AlbumDetail(*content_.detailAlbum, std::move(openTracks)));
    } else {
        // shownReport is set in the same branch that chooses ReportShown, so it holds a value
        // here.
        showDetail(makeReportDetailPane(*shownReport));
    }
}

// Returns a pane without a parent; showDetail hands it to the stack, which then owns it.
QWidget* CatalogueWindowPanes::makeReportDetailPane(const TonwickReport& report) {
    auto* pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (content_.detailAlbum) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(12, 12, 12, 12);
        auto* overview = new QToolButton(pane);
        overview->setObjectName(QStringLiteral("albumOverviewButton"));
        overview->setText(QStringLiteral("Album Overview"));
        overview->setIcon(icon(QStringLiteral("chevron.left")));
        overview->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        overview->setToolTip(QStringLiteral("Show the overview for ") + content_.detailAlbum->title);
        // With the selection empty and the album still open, refreshDetail falls back to the
        // album's details.
        connect(overview, &QToolButton::clicked, this, [this] { state_.model().setSelection({}); });
        row->addWidget(overview);
        row->addStretch(1);
        column->addLayout(row);
        column->addWidget(divider(pane));
    }
    // The actions keep only the id and fetch the selected report when triggered. They therefore
    // act on its current values and not on those from when the pane was built, and do nothing if
    // another report, or none, is selected by then.
    const QString id = report.id;
    ReportDetail::Actions actions{
        .editing =
            [this, id] {
                if (const auto shown = state_.model().selectedReport(); shown && shown->id == id)
                    state_.setEditing(*shown);
            },
        .removing =
            [this, id] {
                if (const auto shown = state_.model().selectedReport(); shown && shown->id == id)
                    state_.setRemoving(QList<TonwickReport>{*shown});
            },
        .reanalyzing =
            [this, id] {
                if (const auto shown = state_.model().selectedReport(); shown && shown->id == id)
                    state_.model().reanalyze(*shown, std::nullopt);
            },
        .locating =
            [this, id] {
                if (const auto shown = state_.model().selectedReport(); shown && shown->id == id)
                    state_.model().chooseOriginalFile(*shown);
            },
    };
    column->addWidget(new ReportDetail(state_.model(), id, std::move(actions), pane), 1);
    return pane;
}

// Takes over the new view and retires the old one. The new view is made current before the old one
// is removed, so the stack does not switch to another page in between.
void CatalogueWindowPanes::showDetail(QWidget* view) {
    QWidget* previous = detail_;
    detail_ = view;
    detailStack_->addWidget(view);
    detailStack_->setCurrentWidget(view);
    if (previous) {
        detailStack_->removeWidget(previous);
        // removeWidget does not delete the widget, so that is done here. Deletion is deferred
        // because this can run inside a click on a button of the old view, such as the one that
        // leads back to the album overview.
        previous->deleteLater();
    }
}

} // namespace tonwick
