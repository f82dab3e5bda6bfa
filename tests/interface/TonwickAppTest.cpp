/*
 * Drives the application's windows and its file chooser through real widgets, keys and clicks. The
 * first group of tests builds a whole TonwickApp, and the second works on a QtFileChooser alone.
 * Window activation, focus and folder listings arrive through the event loop, so the tests poll
 * for them with waitUntil instead of checking once. An open file panel is found by scanning the
 * application's widgets for a visible QFileDialog, so a test should dismiss one panel before it
 * looks for the next.
 */
#include "support/ModelFixture.h"
#include "support/QtPrinters.h"
#include "support/WidgetParts.h"

#include "interface/QtFileChooser.h"
#include "interface/TonwickApp.h"
#include "interface/catalogue/ReportTables.h"
#include "interface/settings/ConnectionSettings.h"
#include "reports/ReportStorage.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

// Fixture specs name only the fields a case is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tonwick {
namespace {

TEST(TonwickAppTest, MenusHoldTheCommandsAllEnabledAtStart) {
    TonwickApp app;
    QStringList menus;
    // An ampersand in a menu text marks its mnemonic letter and is not part of the name, so it is
    // removed before comparing.
    for (QAction* menu : app.window().menuBar()->actions())
        menus.append(menu->text().remove('&'));
    EXPECT_EQ(menus, QStringList({"Tonwick", "File"}));
    EXPECT_EQ(test::part<QAction>(app.window(), "checkForUpdatesMenuItem")->text(), "Check for Updates…");
    EXPECT_TRUE(test::part<QAction>(app.window(), "checkForUpdatesMenuItem")->isEnabled());
    EXPECT_EQ(app.window().windowTitle(), "Tonwick");
    EXPECT_EQ(app.window().size(), QSize(1210, 760));
}

TEST(TonwickAppTest, SettingsOpenOnTheRipFolderTabAtItsSize) {
    TonwickApp app;
    app.showSettings();
    auto* tabs = app.settingsWindow().findChild<QTabWidget*>();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(app.settingsTab(), TonwickSettingsTab::ripFolder);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->tabText(0), "Rip Folder");
    EXPECT_EQ(tabs->tabText(1), "Publishing");
    EXPECT_EQ(tabs->tabText(2), "Updates");
    EXPECT_TRUE(tabs->isTabEnabled(1));
    EXPECT_TRUE(qobject_cast<ConnectionSettings*>(tabs->widget(1)));
    // The pages differ in size: this one is 520 wide while the rip folder page is 505. The window
    // is expected to be 505 wide, so it follows the current page and not the widest.
    EXPECT_EQ(tabs->widget(1)->size(), QSize(520, 354));
    EXPECT_TRUE(tabs->isTabEnabled(2));
    EXPECT_EQ(tabs->currentWidget()->size(), QSize(505, 282));
    EXPECT_EQ(app.settingsWindow().width(), 505);
}

// Activates the widget's window and gives the widget focus; activation arrives from the platform later.
bool focusOn(QWidget* widget) {
    // Each pass takes one step and returns false, which lets the event loop deliver its effect.
    // Focus is asked for only once the window is active, and success is reported only by a pass
    // that finds both already in place.
    return test::waitUntil([widget] {
        if (QApplication::activeWindow() != widget->window())
            widget->window()->activateWindow();
        else if (QApplication::focusWidget() != widget)
            widget->setFocus();
        else
            return true;
        return false;
    });
}

// Four places of focus are tried with two commands each. The key is sent to the focused widget,
// which must let it through to the menu command instead of using it itself.
TEST(TonwickAppTest, MenuShortcutsWorkWhateverWidgetHasFocus) {
    // The reports are saved before the application is built, so that it finds them when it loads
    // and shows the catalogue.
    for (const char* album : {"Blue", "Green"})
        ReportStorage::defaultStorage().save(test::makeReport({.seed = album, .album = album}));
    TonwickApp app;
    CatalogueWindow& window = app.window();
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return !app.model().loading(); }));
    ASSERT_EQ(window.mainArea(), CatalogueWindow::MainArea::catalogue);
    EXPECT_EQ(test::part<QAction>(window, "settingsMenuItem")->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QWidget* settingsButton = test::part<QPushButton>(app.settingsWindow(), "chooseButton");
    struct Target {
        const char* name;
        // Brings the windows into the wanted state and returns the widget to focus. It runs again
        // for each command, because the clean-up after a command hides the settings window.
        std::function<QWidget*()> focus;
    };
    const Target targets[] = {
        {"search field after typing",
         [&] {
             QTest::keyClicks(test::part<QLineEdit>(window, "searchField"), "Blu");
             return test::part<QLineEdit>(window, "searchField");
         }},
        {"tracks table", [&] { return test::part<TracksTable>(window, "tracksTable"); }},
        {"albums table",
         [&] {
             // The albums table needs its view chosen first, since the catalogue may be showing
             // the tracks.
             test::part<QButtonGroup>(window, "viewPicker")->button(int(CatalogueView::albums))->click();
             return test::part<AlbumsTable>(window, "albumsTable");
         }},
        {"settings window",
         [&] {
             app.showSettings();
             return settingsButton;
         }},
    };
    for (const Target& target : targets) {
        for (QAction* command : {test::part<QAction>(window, "analyzeFilesMenuItem"),
                                 test::part<QAction>(window, "settingsMenuItem")}) {
            QWidget* focused = target.focus();
            ASSERT_TRUE(focusOn(focused)) << target.name;
            int triggered = 0;
            // The lambda refers to a counter local to this pass, so it is disconnected before the
            // pass ends. Left connected, a later trigger would write to a variable that no longer
            // exists.
            const QMetaObject::Connection counting =
                QObject::connect(command, &QAction::triggered, [&triggered] { ++triggered; });
            QTest::keySequence(focused, command->shortcut());
            QObject::disconnect(counting);
            // Exactly one is wanted: zero means the focused widget kept the key, two that the
            // command ran twice.
            EXPECT_EQ(triggered, 1) << target.name << ": " << command->text().toStdString();
            // What the command opened goes before the next key.
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* panel = qobject_cast<QFileDialog*>(widget); panel && panel->isVisible())
                    panel->reject();
            app.settingsWindow().hide();
        }
    }
}

// Two keys are tried in one place on each of the three tabs, six cases in all. Each must close the
// settings and leave the catalogue window open.
TEST(TonwickAppTest, EscapeAndTheCloseKeyCloseTheSettingsWhateverInsideHasFocus) {
    TonwickApp app;
    app.window().show();
    ASSERT_TRUE(test::waitUntil([&] { return !app.model().loading(); }));
    QWidget& settings = app.settingsWindow();
    auto* tabs = settings.findChild<QTabWidget*>();
    ASSERT_TRUE(tabs);
    struct Target {
        const char* name;
        int tab;
        std::function<QWidget*()> widget;
    };
    const Target targets[] = {
        {"rip-folder button", 0, [&] { return test::part<QPushButton>(settings, "chooseButton"); }},
        {"publishing key field", 1, [&] { return tabs->widget(1)->findChild<QLineEdit*>(); }},
        {"tab bar", 2, [&] { return tabs->tabBar(); }},
    };
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        for (const Target& target : targets) {
            // The parentheses matter: without them the first addition would join two character
            // pointers, which does not compile.
            const std::string name = target.name + (" with " + key.toString().toStdString());
            // The key of the previous case closed the window, so it is shown again each time.
            app.showSettings();
            tabs->setCurrentIndex(target.tab);
            QWidget* focused = target.widget();
            ASSERT_TRUE(focused) << name;
            ASSERT_TRUE(focusOn(focused)) << name;
            QTest::keySequence(focused, key);
            EXPECT_FALSE(settings.isVisible()) << name;
            EXPECT_TRUE(app.window().isVisible()) << name;
            // A failed expectation does not stop the loop, so the window is hidden here to let the
            // next case start alike.
            settings.hide();
        }
    }
    // Reopened, it is on the tab chosen last.
    app.showSettings();
    // The last case used tab 2, so opening the window again must not return it to the first tab.
    EXPECT_EQ(app.settingsTab(), TonwickSettingsTab::updates);
}

TEST(TonwickAppTest, SettingsOpenCentredOverTheCatalogueWindowAndTheirFolderPanelOverThem) {
    TonwickApp app;
    CatalogueWindow& window = app.window();
    window.move(40, 30);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return !app.model().loading(); }));
    app.showSettings();
    QWidget& settings = app.settingsWindow();
    ASSERT_TRUE(settings.isVisible());
    // QRectF keeps half pixels, which the integer centre of a QRect would round away. One pixel of
    // difference is allowed, because an odd difference in size cannot be halved exactly.
    const QPointF offset = QRectF(settings.geometry()).center() - QRectF(window.geometry()).center();
    EXPECT_LE(std::abs(offset.x()), 1);
    EXPECT_LE(std::abs(offset.y()), 1);
    // A window manager keeps a window above the one it is transient for.
    ASSERT_TRUE(settings.windowHandle());
    EXPECT_EQ(settings.windowHandle()->transientParent(), window.windowHandle());

    test::saveScreenshot({&window, &settings}, QStringLiteral("settings-over-catalogue"));

    // The rip-folder chooser opens over the settings window, which asked for it.
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    test::part<QPushButton>(settings, "chooseButton")->click();
    QFileDialog* panel = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            panel = dialog;
    ASSERT_TRUE(panel);
    // The parent must be the settings window and not the catalogue window, otherwise the panel
    // could open beneath the window that asked for it.
    EXPECT_EQ(panel->parentWidget(), &settings);
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    test::saveScreenshot({&window, &settings, panel}, QStringLiteral("rip-folder-panel-over-settings"));
    const QString rips = test::testRoot() + "/rips";
    // The folder has to exist before the panel can select it.
    QDir().mkpath(rips);
    panel->selectFile(rips);
    // QFileDialog makes accept protected, but it is public in QDialog. The call is virtual, so the
    // file dialog's own version still runs.
    static_cast<QDialog*>(panel)->accept();
    // The watch being set is not enough: the work that choosing a folder starts must also be over
    // before the test ends.
    ASSERT_TRUE(test::waitUntil([&] { return app.model().ripWatch().has_value() && !app.model().isBusy(); }));
    EXPECT_TRUE(settings.isVisible());
}

// The request of the analysis panel, opening in the folder when one is given.
FileChooser::Request analysisPanel(std::optional<QUrl> startingFolder = std::nullopt) {
    // Files and folders may both be chosen, so accepting a folder has to mean choosing it rather
    // than looking inside.
    return {.title = "Choose Audio Files or Folders",
            .message = {},
            .prompt = "Analyze",
            .chooseFiles = true,
            .chooseFolders = true,
            .allowsMultipleSelection = true,
            .startingFolder = std::move(startingFolder)};
}

// Returns the first visible file dialog, or null when none is open.
QFileDialog* shownPanel() {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// An analysis panel opened in a folder over a shown window, and the answer it gives.
struct ShownAnalysisPanel {
    // The window is declared before the chooser that points to it, so it is destroyed after the
    // chooser.
    QWidget window;
    QtFileChooser chooser;
    // The outer optional is empty until the callback has run, and the inner one is empty when the
    // user cancelled. A chosen folder therefore sits two levels deep, and the tests read it as
    // **answer.
    std::optional<std::optional<QList<QUrl>>> answer;
    QFileDialog* panel = nullptr;

    // The callback keeps a pointer to this object, so the object must stay in place while the
    // panel can still answer. Here choose returns with the panel already on screen, which is why
    // it can be looked up right after.
    explicit ShownAnalysisPanel(const QString& folder) {
        window.show();
        chooser.setWindow(&window);
        chooser.choose(analysisPanel(QUrl::fromLocalFile(folder)),
                       [this](std::optional<QList<QUrl>> urls) { answer = urls; });
        panel = shownPanel();
    }

    // Finds the button by its standard Open role, because its label is replaced by the prompt. It
    // needs a panel, and returns null if the panel has no such button.
    QPushButton* defaultButton() const {
        auto* buttons = panel->findChild<QDialogButtonBox*>();
        return buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    }
};

TEST(QtFileChooserTest, AcceptsAChosenFolderInsteadOfOpeningIt) {
    const QString folder = test::testRoot() + "/choose";
    QDir().mkpath(folder + "/inner");
    ShownAnalysisPanel shown(folder);
    QFileDialog* panel = shown.panel;
    ASSERT_TRUE(panel);
    // The chooser must have taken the window it was given as the parent of the panel.
    ASSERT_EQ(panel->parentWidget(), &shown.window);
    const auto& answer = shown.answer;
    EXPECT_EQ(panel->windowTitle(), "Choose Audio Files or Folders");
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Analyze");
    panel->selectFile("inner");
    static_cast<QDialog*>(panel)->accept();
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(**answer, QList<QUrl>({QUrl::fromLocalFile(folder + "/inner")}));
}

TEST(QtFileChooserTest, CancellingAnswersNothing) {
    QtFileChooser chooser;
    std::optional<std::optional<QList<QUrl>>> answer;
    chooser.choose({.title = "Locate Original Audio File",
                    .message = "Choose the original audio file for “x”.",
                    .prompt = "Verify and Analyze",
                    .chooseFiles = true,
                    .chooseFolders = false,
                    .allowsMultipleSelection = false,
                    .startingFolder = std::nullopt},
                   [&answer](std::optional<QList<QUrl>> urls) { answer = urls; });
    QFileDialog* panel = shownPanel();
    ASSERT_TRUE(panel);
    panel->reject();
    // The callback ran, so the outer optional is filled, while the empty inner one says that
    // nothing was chosen. No wait stands before this, so the answer has to come during reject.
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
}

TEST(QtFileChooserTest, ReturnOpensATypedFolderAndOnlyTheDefaultButtonChoosesIt) {
    const QString folder = test::testRoot() + "/typed";
    QDir().mkpath(folder + "/inner");
    ShownAnalysisPanel shown(folder);
    QFileDialog* panel = shown.panel;
    ASSERT_TRUE(panel);
    const auto& answer = shown.answer;
    // This is the name of the field inside Qt's own dialog. A native file dialog would have no
    // such child, and the test would stop here.
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setText(folder + "/inner");
    QTest::keyClick(name, Qt::Key_Return);
    // Pending events are handled first, so that an answer sent late would still be noticed by the
    // next check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(panel->isVisible());
    // Return has moved the panel into the folder, which shows that the key was handled and not
    // ignored.
    EXPECT_EQ(panel->directory().absolutePath(), folder + "/inner");

    // The same path typed again, then the default button: the folder is chosen.
    name->setText(folder + "/inner");
    QPushButton* analyze = shown.defaultButton();
    ASSERT_TRUE(analyze);
    EXPECT_EQ(analyze->text(), "Analyze");
    // The button may become enabled only after the typed path has been looked up. Its text is then
    // compared again, in case enabling it brought back a standard label.
    ASSERT_TRUE(test::waitUntil([&] { return analyze->isEnabled(); }));
    EXPECT_EQ(analyze->text(), "Analyze");
    test::saveScreenshot(*panel, QStringLiteral("analysis-panel-folder-typed"));
    analyze->click();
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(**answer, QList<QUrl>({QUrl::fromLocalFile(folder + "/inner")}));
}

TEST(QtFileChooserTest, TheDefaultButtonKeepsItsPromptWhileFoldersAreSelectedInTheList) {
    const QString folder = test::testRoot() + "/listed";
    for (const char* inner : {"/Albums", "/Singles"})
        QDir().mkpath(folder + inner);
    ShownAnalysisPanel shown(folder);
    QFileDialog* panel = shown.panel;
    ASSERT_TRUE(panel);
    const auto& answer = shown.answer;
    // The view the panel shows, the detailed list or the icon list.
    QAbstractItemView* list = nullptr;
    // Both views exist in the dialog, but only one is visible, and clicks have to go to that one.
    for (const char* name : {"treeView", "listView"})
        if (auto* view = panel->findChild<QAbstractItemView*>(QString::fromLatin1(name));
            view && view->isVisible())
            list = view;
    ASSERT_TRUE(list);
    // The folders as the list shows them once the file system model has read the folder.
    QModelIndex albums;
    QModelIndex singles;
    // QFileSystemModel reads folders in the background, so the rows may be missing at first. Each
    // pass searches again until both folders have been found.
    ASSERT_TRUE(test::waitUntil([&] {
        for (int at = 0; at < list->model()->rowCount(list->rootIndex()); ++at) {
            const QModelIndex index = list->model()->index(at, 0, list->rootIndex());
            if (index.data().toString() == "Albums")
                albums = index;
            if (index.data().toString() == "Singles")
                singles = index;
        }
        return albums.isValid() && singles.isValid();
    }));
    QPushButton* analyze = shown.defaultButton();
    ASSERT_TRUE(analyze);
    // An item view takes its mouse events on the viewport, and visualRect is given in the
    // viewport's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(albums).center());
    EXPECT_EQ(analyze->text(), "Analyze");
    // With Control held, the click adds the second folder to the selection instead of replacing
    // the first.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualRect(singles).center());
    EXPECT_EQ(analyze->text(), "Analyze");
    test::saveScreenshot(*panel, QStringLiteral("analysis-panel-folders-selected"));
    analyze->click();
    ASSERT_TRUE(answer.has_value() && answer->has_value());
    EXPECT_EQ(**answer, QList<QUrl>({QUrl::fromLocalFile(folder + "/Albums"),
                                     QUrl::fromLocalFile(folder + "/Singles")}));
}

TEST(QtFileChooserTest, APanelWithoutStartingFolderOpensInTheHomeFolderFirstAndThenWhereTheLastWasLeft) {
    const QString elsewhere = test::testRoot() + "/elsewhere";
    QDir().mkpath(elsewhere);
    // If the two folders were the same, the test could not tell opening in the home folder from
    // opening in the current one.
    ASSERT_NE(QDir::currentPath(), QDir::homePath());
    QtFileChooser chooser;
    chooser.choose(analysisPanel(), [](std::optional<QList<QUrl>>) {});
    QFileDialog* first = shownPanel();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->directory().absolutePath(), QDir::homePath());
    first->setDirectory(elsewhere);
    // The panel is cancelled, yet the next one is expected to open where this one was left, so the
    // place is remembered without a choice.
    first->reject();

    // The same chooser is used again with no starting folder.
    chooser.choose(analysisPanel(), [](std::optional<QList<QUrl>>) {});
    QFileDialog* second = shownPanel();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->directory().absolutePath(), elsewhere);
    second->reject();
}

} // namespace
} // namespace tonwick
