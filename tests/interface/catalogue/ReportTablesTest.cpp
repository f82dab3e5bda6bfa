/*
 * Checks what the track and album tables write in their cells and headers, how wide their columns
 * are and how the Tab key leaves them. Cell tests fill a table model directly and read it back
 * through data() by role, without a widget. Tests of widths and focus build the real tables over a
 * CatalogueWindowState, which in turn needs a ModelFixture that outlives it. The expected texts
 * depend on the process-wide default locale, so the fixture sets it before each test.
 */
#include "support/ModelFixture.h"

#include "interface/catalogue/AlbumTableModel.h"
#include "interface/catalogue/CatalogueWindowState.h"
#include "interface/catalogue/ReportTableCells.h"
#include "interface/catalogue/ReportTables.h"
#include "interface/catalogue/TrackTableModel.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTest>
#include <QVBoxLayout>

#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>

// Fixture specs name only the fields a case is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tonwick {
namespace {

using test::makeReport;

// Pins US English for each test and then leaves the C locale, not the one that was set before. A
// test may therefore switch the default locale midway without undoing it.
class ReportTablesTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(ReportTablesTest, DateCellShowsDayShortMonthAndTwoDigitYearInTheLocalesOrder) {
    // Noon UTC is still December 16 in zones from twelve hours behind to eleven hours ahead, so
    // the expected day does not hang on the machine's zone there.
    const Timestamp date = Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(tableDateText(std::nullopt), "—");
    EXPECT_EQ(tableDateText(date), "Dec 16, 26");
    // The same date is formatted again without anything being rebuilt, so the locale has to be
    // read at the time of the call.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(tableDateText(date), "16 Dec 26");
}

TEST_F(ReportTablesTest, DRCellWritesTheScoreOrADash) {
    EXPECT_EQ(classicDRText(12), "DR12");
    // Zero is a score like the others; only a missing value becomes a dash.
    EXPECT_EQ(classicDRText(0), "DR0");
    EXPECT_EQ(classicDRText(std::nullopt), "—");
}

TEST_F(ReportTablesTest, DRColumnShowsATwoDigitScoreWhole) {
    test::ModelFixture library;
    library.load();
    CatalogueWindowState state(*library.model);
    TracksTable table(state);
    const int width = table.horizontalHeader()->sectionSize(TrackTableModel::drColumn);
    EXPECT_GE(width, 36);
    // Strictly wider than the text "DR20" in the table's own font, so the minimum of 36 alone
    // would not pass with a large font.
    EXPECT_GT(width, table.fontMetrics().horizontalAdvance(classicDRText(20)));
}

// Whether the title of the column fits beside the sort arrow, as the header draws a sorted section.
bool sortedTitleFits(QTableView& table, int column) {
    QHeaderView* header = table.horizontalHeader();
    QStyleOptionHeader option;
    // Fills in the state and rectangle from the header widget, so it has to come before the lines
    // that set those for a single section.
    option.initFrom(header);
    // Qt's common style takes the arrow's room from the label's width only if the option is marked
    // horizontal.
    option.state |= QStyle::State_Horizontal;
    option.orientation = Qt::Horizontal;
    option.section = column;
    option.text = header->model()->headerData(column, Qt::Horizontal).toString();
    // Either arrow direction would do: what counts is that the style sets space aside for one,
    // although the table itself need not be sorted by this column.
    option.sortIndicator = QStyleOptionHeader::SortDown;
    option.rect = QRect(0, 0, header->sectionSize(column), header->sizeHint().height());
    const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
    return label.width() >= header->fontMetrics().horizontalAdvance(option.text);
}

TEST_F(ReportTablesTest, SortedHeadersKeepTheirTitlesWholeBesideTheArrow) {
    test::ModelFixture library({makeReport({.seed = "a"})});
    CatalogueWindowState state(*library.model);
    TracksTable tracks(state);
    AlbumsTable albums(state);
    // The casts give both tables one pointer type, which the braced list needs.
    for (QTableView* table : {static_cast<QTableView*>(&tracks), static_cast<QTableView*>(&albums)}) {
        for (int column = 1; column < table->model()->columnCount(); ++column)
            EXPECT_TRUE(sortedTitleFits(*table, column))
                << table->objectName().toStdString() << " column " << column << " is "
                << table->horizontalHeader()->sectionSize(column) << " wide";
    }
    // The widths of the columns are their least: a title that fits keeps the column's own width.
    EXPECT_EQ(tracks.horizontalHeader()->sectionSize(TrackTableModel::analyzedColumn), 96);
    // Exactly 96 in both tables, so fitting the titles may widen a column that is too narrow but
    // must not touch one that is wide enough.
    EXPECT_EQ(albums.horizontalHeader()->sectionSize(AlbumTableModel::analyzedColumn), 96);

    tracks.resize(700, 120);
    tracks.horizontalHeader()->setSortIndicator(TrackTableModel::plrColumn, Qt::AscendingOrder);
    test::saveScreenshot(tracks, QStringLiteral("tracks-table-sorted-header"));
}

TEST_F(ReportTablesTest, TrackCellsShowMissingValuesAsADashAndLowPeaksAsZeroPLR) {
    TonwickReport quiet = makeReport({.seed = "quiet", .title = "Quiet", .artist = "Someone"});
    // PLR is the peak less the loudness. With the peak this low the difference is negative, and
    // the cell is expected to stop at 0.0 instead of showing a minus.
    quiet.measurement.truePeak = -20;
    // An artist that is present but empty gives an empty subtitle, whereas the measurements reset
    // below give dashes.
    TonwickReport bare = makeReport({.seed = "bare", .artist = ""});
    bare.measurement.trackDynamics.reset();
    bare.measurement.integratedLoudness.reset();
    bare.measurement.measuredAt.reset();
    CatalogueContent content;
    content.reports = {quiet, bare};
    // Rows are positions in content.reports, so table row 0 is the quiet report and row 1 the bare
    // one.
    content.rows = {0, 1};
    TrackTableModel table;
    table.setRows(content);
    // Reads a cell as a view would, through an index and a role. A column without a value still
    // has to return its dash as text.
    const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
        return table.data(table.index(row, column), role).toString();
    };
    EXPECT_EQ(cell(0, TrackTableModel::trackColumn), "Quiet");
    EXPECT_EQ(cell(0, TrackTableModel::trackColumn, SubtitleRole), "Someone");
    EXPECT_EQ(cell(0, TrackTableModel::plrColumn), "0.0");
    EXPECT_EQ(cell(0, TrackTableModel::psrColumn), "7.3");
    EXPECT_EQ(cell(0, TrackTableModel::drColumn), "DR8");
    EXPECT_EQ(cell(1, TrackTableModel::trackColumn, SubtitleRole), "");
    EXPECT_EQ(cell(1, TrackTableModel::plrColumn), "—");
    EXPECT_EQ(cell(1, TrackTableModel::psrColumn), "—");
    EXPECT_EQ(cell(1, TrackTableModel::drColumn), "—");
    EXPECT_EQ(cell(1, TrackTableModel::analyzedColumn), "—");
    // Fixes the order of the columns as well as their titles. The list needs an entry for every
    // column, as it is indexed by column number.
    for (int column = 0; column < TrackTableModel::columns; ++column)
        EXPECT_EQ(table.headerData(column, Qt::Horizontal).toString(),
                  QStringList({"Track", "Album", "Format", "PLR", "PSR", "DR", "Analyzed"})[column]);
}

TEST_F(ReportTablesTest, AlbumCellsShowSummariesAndSortByTheAlbumListOrder) {
    // Comes first in the input but belongs second by name, so finding "Alpha" in row 0 shows that
    // the albums were sorted.
    TonwickReport undated = makeReport({.seed = "u", .artist = "", .album = "beta", .measuredAt = {}});
    undated.measurement.trackDynamics.reset();
    const QList<TonwickReport> reports{undated, makeReport({.seed = "x", .album = "Alpha"}),
                                       makeReport({.seed = "y", .album = "Alpha"})};
    AlbumTableModel table;
    table.setAlbums(ReportAlbum::albums(reports), defaultAlbumListOrder());
    ASSERT_EQ(table.rowCount(), 2);
    const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
        return table.data(table.index(row, column), role).toString();
    };
    EXPECT_EQ(cell(0, AlbumTableModel::albumColumn), "Alpha");
    EXPECT_EQ(cell(0, AlbumTableModel::tracksColumn), "2");
    EXPECT_EQ(cell(0, AlbumTableModel::tracksColumn, Qt::AccessibleTextRole), "2 reports");
    EXPECT_EQ(cell(0, AlbumTableModel::formatColumn, Qt::ToolTipRole), "FLAC");
    EXPECT_EQ(cell(1, AlbumTableModel::albumColumn, SubtitleRole), "");
    EXPECT_EQ(cell(1, AlbumTableModel::minimumPSRColumn), "—");
    EXPECT_EQ(cell(1, AlbumTableModel::averageDRColumn), "—");
    EXPECT_EQ(cell(1, AlbumTableModel::analyzedColumn), "—");

    // The album without a date moves to the top: a missing date sorts before any real one when
    // ascending.
    table.setAlbums(ReportAlbum::albums(reports), {{AlbumSortKey::lastAnalyzed, SortDirection::ascending}});
    EXPECT_EQ(cell(0, AlbumTableModel::albumColumn), "beta");
    // Alpha holds two reports and beta one, so the larger count leads when descending.
    table.setAlbums(ReportAlbum::albums(reports), {{AlbumSortKey::count, SortDirection::descending}});
    EXPECT_EQ(cell(0, AlbumTableModel::albumColumn), "Alpha");
}

TEST_F(ReportTablesTest, TabLeavesEitherTableWithoutMovingItsSelection) {
    test::ModelFixture library(
        {makeReport({.seed = "a", .album = "Blue"}), makeReport({.seed = "b", .album = "Green"})});
    library.load();
    CatalogueWindowState state(*library.model);
    // Each pass builds a new window on the stack. The layout makes the window the parent of the
    // table and the line edit, so both are deleted when the pass ends, while the state they use
    // lives on.
    for (bool albums : {false, true}) {
        state.setCatalogueView(albums ? CatalogueView::albums : CatalogueView::tracks);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        ReportTableView* table = albums ? static_cast<ReportTableView*>(new AlbumsTable(state))
                                        : static_cast<ReportTableView*>(new TracksTable(state));
        auto* next = new QLineEdit;
        layout->addWidget(table);
        layout->addWidget(next);
        if (albums)
            static_cast<AlbumsTable*>(table)->setContent(state.catalogueContent());
        else
            static_cast<TracksTable*>(table)->setContent(state.catalogueContent());
        window.show();
        window.activateWindow();
        // QApplication::focusWidget() reports a widget only while its window is active, so the
        // focus checks below would fail without this wait.
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &window; }));
        table->setFocus();
        table->selectRow(0);
        // Copies taken after the row is selected and before the key is pressed, to compare with
        // afterwards.
        const QModelIndex current = table->currentIndex();
        const QSet<QString> selection = library.model->selection();
        const QSet<ReportAlbum::ID> selectedAlbums = state.selectedAlbums();

        // By default a Qt table view uses Tab to step to the next cell, which would move the
        // current index off the first one and keep the focus in the table.
        QTest::keyClick(table, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << (albums ? "albums" : "tracks");
        EXPECT_EQ(table->currentIndex(), current);
        EXPECT_EQ(library.model->selection(), selection);
        EXPECT_EQ(state.selectedAlbums(), selectedAlbums);
    }
}

} // namespace
} // namespace tonwick
