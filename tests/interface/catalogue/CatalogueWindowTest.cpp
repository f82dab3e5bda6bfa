/*
 * Starts the application on a prepared reports folder and drives its window through actions,
 * buttons, table signals and drop events, then checks the widgets, the model and, for removals,
 * the files on disk. The window cases go through startApp, which saves their reports before the
 * application exists, and then wait until the model has finished loading before they rely on those
 * reports. Analysis and removal run on after the call that starts them, so the busy state is
 * checked right after that call and the results after a wait. The last two tests need no window:
 * one draws the icons, the other checks the arithmetic of the progress bar.
 */
#include "support/AudioFixtures.h"
#include "support/ModelFixture.h"
#include "support/WidgetParts.h"

#include "interface/TonwickApp.h"
#include "interface/catalogue/CatalogueWindow.h"
#include "interface/catalogue/CatalogueWindowPanes.h"
#include "interface/catalogue/ReportTables.h"
#include "interface/catalogue/StatusArea.h"
#include "interface/common/BusyIndicator.h"
#include "interface/common/ContentUnavailableView.h"
#include "interface/common/Icons.h"
#include "interface/detail/ReportDetail.h"
#include "platform/work/Cancellation.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoroTimer>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

// Fixture specs name only the fields a case is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tonwick {
namespace {

using test::makeReport;

using test::waitUntil;

// Saves a picture of the widget into the build tree for a person to look at.
void saveScreenshot(QWidget& widget, const QString& name) {
    // An empty build folder has to stay an empty path, because appending to it would give
    // /test-artifacts at the root of the file system. The picture is then skipped and the case
    // goes on.
    const QString folder =
        test::buildFolder().isEmpty() ? QString() : test::buildFolder() + "/test-artifacts";
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // Pending layout and paint events run first, so that the picture shows the state the case has
    // just set. Other queued events are delivered here too, so work in progress may move on during
    // a screenshot.
    QCoreApplication::processEvents();
    widget.grab().save(folder + "/" + name + ".png");
}

// Reads the titles from the table's own row model in row order, so that one comparison checks both
// the sorting and the filtering. The cells as painted are not looked at.
QStringList shownTitles(const TracksTable& table) {
    QStringList titles;
    for (int row = 0; row < test::part<TrackTableModel>(table, "rows")->rowCount(); ++row)
        titles.append(test::part<TrackTableModel>(table, "rows")->report(row).metadata.title);
    return titles;
}

// Fixture for the cases that need the whole application. It fixes the locale around each case and
// gives them startApp to begin from.
class CatalogueWindowTest : public ::testing::Test {
protected:
    // The cases compare English texts and sorted titles, so the locale must not come from the
    // machine. It is set before the application is built, since a QLocale made without arguments
    // takes the default of that moment.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The default locale belongs to the whole process and would otherwise carry over into tests
    // outside this fixture.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Writes reports into the application's own reports folder and starts the application on it.
    std::unique_ptr<TonwickApp> startApp(const QList<TonwickReport>& reports) {
        // Saving comes before the application is constructed, so that its initial load finds the
        // reports.
        for (const TonwickReport& report : reports)
            ReportStorage::defaultStorage().save(report);
        // The caller owns the application and keeps it for the whole case, because the window, the
        // model and their parts are reached through it by reference.
        auto app = std::make_unique<TonwickApp>();
        // isVisible is true only if the widget and its parents are shown, so the visibility checks
        // in the cases need the window on screen.
        app->window().show();
        return app;
    }
};

TEST_F(CatalogueWindowTest, CommandsFollowLoadingIdleAndBusy) {
    auto app = startApp({});
    CatalogueWindow& window = app->window();
    // No event loop has been run by the test yet, so the window is still loading. These checks
    // have to stand before waitUntil, which lets the load finish.
    EXPECT_EQ(window.mainArea(), CatalogueWindow::MainArea::loading);
    EXPECT_FALSE(test::part<QAction>(app->window(), "analyzeFilesMenuItem")->isEnabled());
    EXPECT_FALSE(test::part<QAction>(app->window(), "analyzeCDMenuItem")->isEnabled());
    EXPECT_FALSE(test::part<QAction>(window, "searchAction")->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !app->model().loading(); }));

    // Empty library: only the website button in the toolbar, the empty state's buttons usable.
    EXPECT_EQ(window.mainArea(), CatalogueWindow::MainArea::empty);
    EXPECT_TRUE(test::part<QAction>(app->window(), "analyzeFilesMenuItem")->isEnabled());
    EXPECT_TRUE(test::part<QPushButton>(window, "emptyAnalyzeFilesButton")->isEnabled());
    EXPECT_FALSE(test::part<QAction>(window, "analyzeFilesAction")->isVisible());
    EXPECT_TRUE(test::part<QAction>(window, "websiteAction")->isVisible());
    EXPECT_EQ(test::part<ContentUnavailableView>(window, "emptyState")->title(), "Analyze Your Music");
    EXPECT_EQ(test::part<QAction>(app->window(), "analyzeFilesMenuItem")->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(test::part<QAction>(app->window(), "analyzeCDMenuItem")->shortcut(),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    saveScreenshot(window, "catalogue-empty");

    // The open panel comes from the File menu.
    const QString folder = test::testRoot() + "/music";
    QDir().mkpath(folder);
    test::makeTone(folder + "/01 Tone.flac");
    app->model().analyzeFiles({QUrl::fromLocalFile(folder)});
    // The model is busy as soon as analyzeFiles returns, and the commands and the status area have
    // to have followed within that same call, since nothing is waited for in between.
    EXPECT_TRUE(app->model().isBusy());
    EXPECT_FALSE(test::part<QAction>(app->window(), "analyzeFilesMenuItem")->isEnabled());
    EXPECT_FALSE(test::part<QPushButton>(window, "emptyAnalyzeFilesButton")->isEnabled());
    EXPECT_EQ(test::part<StatusArea>(window, "statusArea")->shown(), StatusArea::Shown::progress);
    EXPECT_EQ(test::part<QPushButton>(test::part<StatusArea>(window, "statusArea"), "workButton")->text(),
              "Cancel");
    saveScreenshot(window, "catalogue-busy");

    // The work decodes and measures a real sound file, so it gets an explicit limit of its own.
    ASSERT_TRUE(waitUntil([&] { return !app->model().isBusy(); }, 60000));
    // This has to be an assertion that stops the case, because first() on an empty list below is
    // undefined. The model's issue is printed to tell why the analysis gave no report.
    ASSERT_EQ(app->model().reports().size(), 1) << app->model().issue().value_or("").toStdString();
    // The expected title is the file name 01 Tone.flac without its suffix.
    EXPECT_EQ(app->model().reports().first().metadata.title, "01 Tone");
    EXPECT_EQ(window.mainArea(), CatalogueWindow::MainArea::catalogue);
    EXPECT_TRUE(test::part<QAction>(app->window(), "analyzeFilesMenuItem")->isEnabled());
    EXPECT_TRUE(test::part<QAction>(window, "analyzeFilesAction")->isVisible());
    EXPECT_TRUE(test::part<QAction>(window, "searchAction")->isVisible());
}

TEST_F(CatalogueWindowTest, DropsPassFilesAndFoldersAndRefuseOtherLinks) {
    auto app = startApp({makeReport({.seed = "a"})});
    ASSERT_TRUE(waitUntil([&] { return !app->model().loading(); }));
    QWidget* area = test::part<QWidget>(app->window(), "mainArea");
    // Plays one drag onto the main area: enter, then drop. It returns whether the area was
    // highlighted after the enter and whether the drop was accepted. The events hold just a
    // pointer to the mime data, which therefore lives in this scope until both are delivered.
    const auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(area, &enter);
        // This has to be read between the two events, because the drop ends the highlight, as the
        // check below requires.
        const bool highlighted = app->window().state().dropTarget();
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(area, &dropped);
        EXPECT_FALSE(app->window().state().dropTarget());
        return std::pair{highlighted, dropped.isAccepted()};
    };
    // Web links alone still highlight the area while dragged; it is the drop that is refused, and
    // no work starts.
    EXPECT_EQ(drop({QUrl("https://example.com/"), QUrl("https://example.com/b")}), std::pair(true, false));
    EXPECT_FALSE(app->model().isBusy());

    const QString folder = test::testRoot() + "/dropped";
    QDir().mkpath(folder + "/inner");
    test::makeTone(folder + "/a.flac", 0.5);
    test::makeTone(folder + "/inner/b.flac", 0.7);
    // One web link among local files does not spoil the drop: the file and the folder are taken
    // and the link is left out.
    EXPECT_EQ(drop({QUrl::fromLocalFile(folder + "/a.flac"), QUrl("https://example.com/"),
                    QUrl::fromLocalFile(folder + "/inner")}),
              std::pair(true, true));
    EXPECT_TRUE(app->model().isBusy());
    // While busy a drag shows no highlight and the drop is refused.
    EXPECT_EQ(drop({QUrl::fromLocalFile(folder)}), std::pair(false, false));
    ASSERT_TRUE(waitUntil([&] { return !app->model().isBusy(); }, 60000));
    QStringList titles;
    for (const TonwickReport& report : app->model().reports())
        titles.append(report.metadata.title);
    // Sorted so that the comparison does not depend on the order in which the reports are listed.
    titles.sort();
    // One a is the report saved at the start, the other comes from a.flac, and b comes from
    // inner/b.flac. A further entry would mean that the link or the drop made while busy had added
    // something.
    EXPECT_EQ(titles, QStringList({"a", "a", "b"})) << app->model().issue().value_or("").toStdString();
}

TEST_F(CatalogueWindowTest, TheEmptyTableOverlayFollowsTheBusyState) {
    auto app = startApp({makeReport({.seed = "a"})});
    ASSERT_TRUE(waitUntil([&] { return !app->model().loading(); }));
    CatalogueWindow& window = app->window();
    TracksTable& table =
        *test::part<TracksTable>(test::part<CatalogueWindowPanes>(window, "panes"), "tracksTable");
    auto* overlay = test::part<ContentUnavailableView>(table, "emptyOverlay");
    // No report matches this text, so the table has no rows although the library holds one report.
    test::part<QLineEdit>(window, "searchField")->setText("nobody");
    EXPECT_TRUE(overlay->isVisible());
    // A work unit that finds no audio leaves the reports as they are: only the busy state comes and goes.
    const QString folder = test::testRoot() + "/silent";
    QDir().mkpath(folder);
    app->model().analyzeFiles({QUrl::fromLocalFile(folder)});
    // The folder is empty, so the work may end quickly. The busy state and the hidden overlay are
    // checked before anything lets the event loop run.
    ASSERT_TRUE(app->model().isBusy());
    EXPECT_FALSE(overlay->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !app->model().isBusy(); }, 60000));
    EXPECT_EQ(app->model().reports().size(), 1);
    // The overlay has to come back although neither the reports nor the search text changed. One
    // refreshed just on row changes would stay hidden here.
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(table.model()->rowCount(), 0);
}

TEST_F(CatalogueWindowTest, HeaderClicksAndSearchReorderAndFilterTheRows) {
    // Title order and date order differ in this data, so a sort by the wrong column shows. The
    // measuring times are days 3, 1 and 2.
    auto app =
        startApp({makeReport({.seed = "a", .title = "Track 10", .artist = "Zed", .measuredAt = 3 * 86400.0}),
                  makeReport({.seed = "b", .title = "track 2", .artist = "Émile", .measuredAt = 1 * 86400.0}),
                  makeReport({.seed = "c", .title = "Track 1", .artist = "Amy", .measuredAt = 2 * 86400.0})});
    ASSERT_TRUE(waitUntil([&] { return !app->model().loading(); }));
    CatalogueWindow& window = app->window();
    TracksTable& table =
        *test::part<TracksTable>(test::part<CatalogueWindowPanes>(window, "panes"), "tracksTable");
    EXPECT_TRUE(test::part<QAction>(window, "analyzeFilesAction")->isVisible());
    EXPECT_TRUE(test::part<QAction>(window, "analyzeFilesAction")->isEnabled());
    EXPECT_EQ(test::part<QAction>(window, "analyzeFilesAction")->toolTip(),
              "Analyze audio files and folders (Ctrl+O)");
    EXPECT_TRUE(test::part<QAction>(window, "searchAction")->isVisible());
    EXPECT_TRUE(test::part<QAction>(window, "analyzeCDAction")->isVisible());
    // Before any click the newest report comes first: day 3, day 2, day 1.
    EXPECT_EQ(shownTitles(table), QStringList({"Track 10", "Track 1", "track 2"}));
    QHeaderView* header = table.horizontalHeader();
    // Emits the header's signal directly, so the result does not depend on where the sections lie
    // or on the header's own mouse handling.
    const auto click = [&](int column) { emit header->sectionClicked(column); };
    click(TrackTableModel::trackColumn);
    // Title order ignores case and reads digits as numbers: 1, 2, 10. Plain text order would put
    // Track 10 before track 2.
    EXPECT_EQ(shownTitles(table), QStringList({"Track 1", "track 2", "Track 10"}));
    EXPECT_EQ(header->sortIndicatorSection(), TrackTableModel::trackColumn);
    click(TrackTableModel::trackColumn);
    EXPECT_EQ(shownTitles(table), QStringList({"Track 10", "track 2", "Track 1"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // The previous column was left descending, yet a newly clicked column starts ascending: day 1,
    // day 2, day 3.
    click(TrackTableModel::analyzedColumn);
    EXPECT_EQ(shownTitles(table), QStringList({"track 2", "Track 1", "Track 10"}));

    // Selection survives a re-sort by id, and a right-click does not change it.
    app->model().setSelection({makeReport({.seed = "c"}).id});
    // The selected report, Track 1, moves from the second row to the first. A selection kept by
    // row number would now mark another report.
    click(TrackTableModel::trackColumn);
    ASSERT_EQ(table.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table.selectionModel()->selectedRows().first().row(), 0);
    // The second row is not the selected one, so a right-click that changed the selection would be
    // noticed.
    const QPoint secondRow =
        table.visualRect(test::part<TrackTableModel>(table, "rows")->index(1, 0)).center();
    QTest::mouseClick(table.viewport(), Qt::RightButton, {}, secondRow);
    EXPECT_EQ(app->model().selection(), QSet<QString>({makeReport({.seed = "c"}).id}));
    // contextMenu builds the menu and hands it over without opening it, so the case does not block
    // and has to delete the menu itself.
    std::unique_ptr<QMenu> menu(table.contextMenu(secondRow));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), "Remove Local Report…");
    // A point near the lower edge of the table lies below the three rows. The result there is a
    // menu without actions, not a null pointer.
    std::unique_ptr<QMenu> outside(table.contextMenu(QPoint(5, table.viewport()->height() - 2)));
    EXPECT_TRUE(outside->isEmpty());

    // The search also looks at the artist and ignores case and accents: emile finds Émile, whose
    // track is track 2.
    test::part<QLineEdit>(window, "searchField")->setText("emile");
    EXPECT_EQ(shownTitles(table), QStringList({"track 2"}));
    // The count follows the rows left by the search, not the three reports in the library. The
    // accessible name adds the noun, here in the singular.
    EXPECT_EQ(test::part<QLabel>(test::part<CatalogueWindowPanes>(window, "panes"), "reportCount")->text(),
              "1");
    EXPECT_EQ(test::part<QLabel>(test::part<CatalogueWindowPanes>(window, "panes"), "reportCount")
                  ->accessibleName(),
              "1 report");
    // The selected report is hidden by the search: no report detail.
    auto* placeholder = qobject_cast<ContentUnavailableView*>(
        test::part<QStackedWidget>(test::part<CatalogueWindowPanes>(window, "panes"), "detailStack")
            ->currentWidget());
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->title(), "Select a Report");
    test::part<QLineEdit>(window, "searchField")->setText("nobody");
    EXPECT_TRUE(test::part<ContentUnavailableView>(table, "emptyOverlay")->isVisible());
    EXPECT_EQ(test::part<ContentUnavailableView>(table, "emptyOverlay")->title(), "No Matching Reports");
    test::part<QLineEdit>(window, "searchField")->clear();
    saveScreenshot(window, "catalogue-tracks");
}

TEST_F(CatalogueWindowTest, AnOpenedAlbumsLongTitleEndsInAnEllipsis) {
    // The title is far too long for the header and ends in markup, so that both the shortening and
    // the plain text format are put to the test.
    const QString title = QStringLiteral("The Complete Anniversary Collection of Sine Waves and Other Pure "
                                         "Tones, Deluxe Remastered Edition <b>2</b>");
    auto app = startApp({makeReport({.seed = "a1", .title = "One", .album = title})});
    ASSERT_TRUE(waitUntil([&] { return !app->model().loading(); }));
    CatalogueWindow& window = app->window();
    // At its smallest size the window leaves the header the least room.
    window.resize(window.minimumSize());
    CatalogueWindowPanes& panes = *test::part<CatalogueWindowPanes>(window, "panes");
    test::part<QButtonGroup>(panes, "viewPicker")->button(int(CatalogueView::albums))->click();
    window.state().openAlbum(ReportAlbum::albumID(window.state().model().reports().front()));
    // The new size and the opened album have to go through layout before the widths below mean
    // anything.
    QCoreApplication::processEvents();
    saveScreenshot(window, "catalogue-opened-album-long-title");

    auto* shown = test::part<QLabel>(panes, "openedAlbumTitle");
    EXPECT_TRUE(shown->text().endsWith(QStringLiteral("…"))) << shown->text().toStdString();
    // Without its last character, the ellipsis, the text has to be an exact beginning of the
    // title.
    EXPECT_TRUE(title.startsWith(shown->text().chopped(1)));
    EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->width());
    // With automatic format detection the tags in the title could be taken as rich text instead of
    // being shown as they are.
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    // The shortening is for the eye; assistive technology still gets the whole title.
    EXPECT_EQ(shown->accessibleName(), title);
    const QWidget* header = test::part<QWidget>(panes, "openedAlbumHeader");
    // The label's right edge is converted to the header's coordinates, since a label can fit its
    // own text and still reach past its parent.
    EXPECT_LE(shown->mapTo(header, QPoint(shown->width(), 0)).x(), header->width());
}

TEST_F(CatalogueWindowTest, AlbumsOpenFromTheListAndRemoveThroughTheAlertToTheFiles) {
    auto app = startApp({makeReport({.seed = "a1", .title = "One", .album = "Blue", .trackNumber = 1}),
                         makeReport({.seed = "a2", .title = "Two", .album = "Blue", .trackNumber = 2}),
                         makeReport({.seed = "b", .title = "Other", .album = "Green"})});
    ASSERT_TRUE(waitUntil([&] { return !app->model().loading(); }));
    CatalogueWindow& window = app->window();
    CatalogueWindowPanes& panes = *test::part<CatalogueWindowPanes>(window, "panes");
    test::part<QButtonGroup>(panes, "viewPicker")->button(int(CatalogueView::albums))->click();
    AlbumsTable& albums = *test::part<AlbumsTable>(panes, "albumsTable");
    // Three reports make two rows, because the two from Blue share an album.
    ASSERT_EQ(test::part<AlbumTableModel>(albums, "rows")->rowCount(), 2);
    EXPECT_EQ(test::part<QLabel>(panes, "reportCount")->accessibleName(), "2 albums");
    EXPECT_EQ(qobject_cast<ContentUnavailableView*>(
                  test::part<QStackedWidget>(panes, "detailStack")->currentWidget())
                  ->title(),
              "Select an Album");

    albums.selectRow(0);
    EXPECT_EQ(window.state().selectedAlbums().size(), 1);
    saveScreenshot(window, "catalogue-albums");
    albums.selectAll();
    std::unique_ptr<QMenu> two(albums.contextMenu(
        albums.visualRect(test::part<AlbumTableModel>(albums, "rows")->index(0, 0)).center()));
    ASSERT_EQ(two->actions().size(), 1);
    EXPECT_EQ(two->actions().first()->text(), "Remove Local Albums…");
    // With two albums selected there is no single one to open, so the primary action leaves the
    // list as it is.
    albums.primaryAction();
    EXPECT_FALSE(window.state().openedAlbum());

    albums.selectRow(0);
    // Stands for activating the row with mouse or keyboard; the signal is emitted directly.
    emit albums.activated(test::part<AlbumTableModel>(albums, "rows")->index(0, 0));
    ASSERT_TRUE(window.state().openedAlbum());
    EXPECT_TRUE(test::part<QWidget>(panes, "openedAlbumHeader")->isVisible());
    EXPECT_EQ(shownTitles(*test::part<TracksTable>(panes, "tracksTable")), QStringList({"One", "Two"}));

    // Remove the album from its context menu in the list, through the alert, down to the report files.
    test::part<QToolButton>(panes, "allAlbumsButton")->click();
    EXPECT_FALSE(window.state().openedAlbum());
    // With nothing selected, the menu has to act on the album under the pointer.
    albums.clearSelection();
    std::unique_ptr<QMenu> menu(albums.contextMenu(
        albums.visualRect(test::part<AlbumTableModel>(albums, "rows")->index(0, 0)).center()));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Open Album");
    EXPECT_EQ(menu->actions()[1]->text(), "Remove Local Album…");
    // The removal goes on in an alert that does not block, so the case can look it up and press
    // its button afterwards.
    menu->actions()[1]->trigger();
    QMessageBox* alert = test::part<QMessageBox>(window, "removalAlert");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Remove Local Reports?");
    EXPECT_EQ(alert->informativeText(),
              "Remove 2 analyses from this computer? Audio files and published reports stay where they are.");
    saveScreenshot(*alert, "removal-alert");
    QAbstractButton* remove = nullptr;
    // The button is found by its text, which carries the number of reports. A wrong count
    // therefore already fails at the assertion below.
    for (QAbstractButton* button : alert->buttons())
        if (button->text() == "Remove 2 Reports")
            remove = button;
    ASSERT_TRUE(remove);
    remove->click();
    // Both conditions are needed: the list could shrink to one report while the removal is still
    // running.
    ASSERT_TRUE(waitUntil([&] { return app->model().reports().size() == 1 && !app->model().isBusy(); }));
    // A shorter list in the model does not prove that anything was deleted, so the files
    // themselves are checked, including that the report from Green is still there.
    const QString folder = ReportStorage::defaultStorage().directory.toLocalFile();
    EXPECT_FALSE(
        QFileInfo::exists(folder + "/" + ReportStorage::reportFileName(makeReport({.seed = "a1"}).id)));
    EXPECT_FALSE(
        QFileInfo::exists(folder + "/" + ReportStorage::reportFileName(makeReport({.seed = "a2"}).id)));
    EXPECT_TRUE(
        QFileInfo::exists(folder + "/" + ReportStorage::reportFileName(makeReport({.seed = "b"}).id)));
    EXPECT_FALSE(window.state().removing());
}

TEST_F(CatalogueWindowTest, StatusAreaShowsIssueBeforeStatusAndDismissesOneAtATime) {
    auto app = startApp({makeReport({.seed = "a"})});
    ASSERT_TRUE(waitUntil([&] { return !app->model().loading(); }));
    TonwickModel& model = app->model();
    StatusArea& area = *test::part<StatusArea>(app->window(), "statusArea");
    EXPECT_EQ(area.shown(), StatusArea::Shown::nothing);
    EXPECT_FALSE(area.isVisible());

    // A failing analysis leaves an issue; a removal then leaves a status text.
    model.analyzeFiles({QUrl::fromLocalFile(test::testRoot() + "/missing.flac")});
    ASSERT_TRUE(waitUntil([&] { return !model.isBusy(); }));
    // The second message is set while the first is still unread, so the order of display and the
    // one-by-one dismissal can both be seen.
    model.setAutomaticPublishingIssue(QStringLiteral("Publishing failed."));
    ASSERT_TRUE(model.issue());
    EXPECT_EQ(area.shown(), StatusArea::Shown::issue);
    EXPECT_EQ(test::part<QLabel>(area, "messageLabel")->text(), *model.issue());
    EXPECT_EQ(test::part<QLabel>(area, "messageIcon")->property("symbol").toString(),
              "exclamationmark.triangle");
    EXPECT_TRUE(test::part<QToolButton>(area, "dismissButton")->isVisible());
    EXPECT_EQ(test::part<QToolButton>(area, "dismissButton")->accessibleName(), "Dismiss Message");
    saveScreenshot(app->window(), "status-issue");
    test::part<QToolButton>(area, "dismissButton")->click();
    EXPECT_FALSE(model.issue());
    // Dismissing the issue of the analysis uncovers the publishing issue; the area stays until
    // that one is dismissed too.
    EXPECT_EQ(test::part<QLabel>(area, "messageLabel")->text(), "Publishing failed.");
    test::part<QToolButton>(area, "dismissButton")->click();
    EXPECT_FALSE(model.automaticPublishingIssue());
    EXPECT_FALSE(area.isVisible());

    model.queueRemoval({makeReport({.seed = "a"}).id});
    EXPECT_EQ(area.shown(), StatusArea::Shown::progress);
    ASSERT_TRUE(waitUntil([&] { return !model.isBusy(); }));
    ASSERT_FALSE(model.status().isEmpty());
    EXPECT_EQ(area.shown(), StatusArea::Shown::status);
    EXPECT_EQ(test::part<QLabel>(area, "messageIcon")->property("symbol").toString(), "checkmark.circle");
    // A status text, unlike an issue, offers no button to dismiss it.
    EXPECT_FALSE(test::part<QToolButton>(area, "dismissButton")->isVisible());
    // The removed report was the last one, so the window goes back to its empty state.
    EXPECT_EQ(app->window().mainArea(), CatalogueWindow::MainArea::empty);
}

TEST_F(CatalogueWindowTest, ProgressRowShowsTheSpinnerUntilTheTotalIsKnownAndCancels) {
    auto app = startApp({});
    ASSERT_TRUE(waitUntil([&] { return !app->model().loading(); }));
    TonwickModel& model = app->model();
    StatusArea& area = *test::part<StatusArea>(app->window(), "statusArea");
    // Work that never reports a total and ends only when canceled. Sleeping by co_await keeps the
    // event loop running, so the Cancel click gets through. The lambda captures nothing, as
    // captures live in the lambda object and not in the coroutine's frame; the token is a
    // parameter and is kept in the frame.
    model.startWork(QStringLiteral("Testing…"), TonwickModel::WorkKind::user,
                    [](std::stop_token token) -> QCoro::Task<> {
                        while (!token.stop_requested())
                            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                        // Leaving by this exception marks the work as canceled, which the case
                        // then sees as the status text.
                        throw CancellationError();
                    });
    // isVisibleTo asks whether the part would show if the area did, so the result depends on the
    // choice of parts and not on the window.
    EXPECT_TRUE(test::part<BusyIndicator>(area, "spinner")->isVisibleTo(&area));
    EXPECT_FALSE(test::part<QProgressBar>(area, "progressBar")->isVisibleTo(&area));
    EXPECT_FALSE(test::part<QLabel>(area, "progressCount")->isVisibleTo(&area));
    EXPECT_FALSE(test::part<QLabel>(area, "itemLabel")->isVisibleTo(&area));
    EXPECT_FALSE(test::part<QLabel>(area, "queuedLabel")->isVisibleTo(&area));
    EXPECT_EQ(test::part<QLabel>(area, "actionLabel")->text(), "Testing…");
    saveScreenshot(app->window(), "status-progress");
    test::part<QPushButton>(area, "workButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !model.isBusy(); }));
    EXPECT_EQ(model.status(), "Canceled.");
    EXPECT_EQ(area.shown(), StatusArea::Shown::status);
}

TEST_F(CatalogueWindowTest, ReportDetailActionsOpenTheEditSheetAndTheSingleRemovalAlert) {
    auto app = startApp({makeReport({.seed = "a", .title = "Blue in Green"})});
    ASSERT_TRUE(waitUntil([&] { return !app->model().loading(); }));
    CatalogueWindow& window = app->window();
    // The case selects nothing itself: after loading, the single report is already selected, and
    // the detail pane depends on that.
    ASSERT_EQ(app->model().selection().size(), 1);
    // The detail is searched for inside the page now shown, so a placeholder page gives null and
    // stops the case at the assertion.
    auto* detail =
        test::part<QStackedWidget>(test::part<CatalogueWindowPanes>(window, "panes"), "detailStack")
            ->currentWidget()
            ->findChild<ReportDetail*>();
    ASSERT_TRUE(detail);
    QAction* edit = nullptr;
    QAction* remove = nullptr;
    for (QAction* action : test::part<QMenu>(detail, "actionsMenu")->actions()) {
        if (action->text() == "Edit Track Details…")
            edit = action;
        if (action->text() == "Remove Local Report…")
            remove = action;
    }
    ASSERT_TRUE(edit && remove);
    edit->trigger();
    ASSERT_TRUE(test::part<QDialog>(window, "editSheet"));
    EXPECT_TRUE(test::part<QDialog>(window, "editSheet")->isVisible());
    EXPECT_EQ(test::part<QDialog>(window, "editSheet")->windowModality(), Qt::WindowModal);
    saveScreenshot(*test::part<QDialog>(window, "editSheet"), "edit-sheet");
    // Rejecting the sheet also has to clear the editing state, not just close the dialog.
    test::part<QDialog>(window, "editSheet")->reject();
    EXPECT_FALSE(window.state().editing());

    remove->trigger();
    ASSERT_TRUE(test::part<QMessageBox>(window, "removalAlert"));
    // For a single report the alert uses the singular and names the track, where the alert for
    // several gives their number.
    EXPECT_EQ(test::part<QMessageBox>(window, "removalAlert")->text(), "Remove Local Report?");
    EXPECT_EQ(
        test::part<QMessageBox>(window, "removalAlert")->informativeText(),
        "Remove the analysis for “Blue in Green” from this computer? Audio files and published reports stay "
        "where they are.");
    // Rejecting the alert ends the removal state and leaves the report in the library.
    test::part<QMessageBox>(window, "removalAlert")->reject();
    EXPECT_FALSE(window.state().removing());
    EXPECT_EQ(app->model().reports().size(), 1);
}

TEST(IconsTest, EverySymbolTheWindowUsesShipsAndDraws) {
    for (const char* name :
         {"folder.badge.plus", "opticaldisc", "arrow.up.circle", "globe", "waveform.path", "magnifyingglass",
          "square.stack", "chevron.left", "exclamationmark.triangle", "checkmark.circle", "xmark.circle",
          "arrow.clockwise", "chevron.right", "key", "lock"}) {
        const QIcon symbol = icon(QString::fromLatin1(name));
        ASSERT_FALSE(symbol.isNull()) << name;
        // An icon that is not null can still paint nothing, so it is rendered and searched for one
        // pixel that is not fully transparent. The loops stop at the first one found.
        const QImage image = symbol.pixmap(QSize(24, 24)).toImage();
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << name;
    }
    // An unknown name gives a null icon, which is what makes the null check above able to catch a
    // missing symbol.
    EXPECT_TRUE(icon(QStringLiteral("no.such.symbol")).isNull());
}

TEST(StatusAreaBar, StandsAtFinishedPlusFractionOverTotalAndNeverPastFull) {
    struct Case {
        qint64 finished;
        double fraction;
        qint64 total;
        double value;
    };
    // The value is finished plus fraction, divided by total: (3 + 0.5) / 4 = 0.875. With 4
    // finished of 4 and a fraction of 0.9 it would be 1.225 and is held at 1.0, while (9 + 1.0) /
    // 10 reaches 1.0 exactly.
    for (const Case& c :
         {Case{3, 0.5, 4, 0.875}, Case{4, 0.9, 4, 1.0}, Case{0, 0, 10, 0.0}, Case{9, 1.0, 10, 1.0}})
        EXPECT_DOUBLE_EQ(StatusArea::barValue({"a", "", c.finished, c.total, c.fraction}), c.value);
}

} // namespace
} // namespace tonwick
