#include "support/ModelFixture.h"
#include "support/WidgetParts.h"

#include "interface/QtFileChooser.h"
#include "interface/TonwickApp.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenuBar>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

TEST(TonwickAppTest, MenusHoldTheCommandsAndTheSeamsOfLaterSubsystemsStayDisabled) {
    TonwickApp app;
    QStringList menus;
    for (QAction* menu : app.window().menuBar()->actions())
        menus.append(menu->text().remove('&'));
    EXPECT_EQ(menus, QStringList({"Tonwick", "File"}));
    EXPECT_EQ(test::part<QAction>(app.window(), "checkForUpdatesMenuItem")->text(), "Check for Updates…");
    EXPECT_FALSE(test::part<QAction>(app.window(), "checkForUpdatesMenuItem")->isEnabled());
    EXPECT_FALSE(test::part<QAction>(app.window(), "analyzeCDMenuItem")->isEnabled());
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
    EXPECT_FALSE(tabs->isTabEnabled(1));
    EXPECT_FALSE(tabs->isTabEnabled(2));
    EXPECT_EQ(tabs->currentWidget()->size(), QSize(505, 282));
    EXPECT_EQ(app.settingsWindow().width(), 505);
}

TEST(QtFileChooserTest, AcceptsAChosenFolderInsteadOfOpeningIt) {
    const QString folder = test::testRoot() + "/choose";
    QDir().mkpath(folder + "/inner");
    QWidget window;
    window.show();
    QtFileChooser chooser;
    chooser.setWindow(&window);
    std::optional<std::optional<QList<QUrl>>> answer;
    chooser.choose({.title = "Choose Audio Files or Folders",
                    .message = {},
                    .prompt = "Analyze",
                    .chooseFiles = true,
                    .chooseFolders = true,
                    .allowsMultipleSelection = true,
                    .startingFolder = QUrl::fromLocalFile(folder)},
                   [&answer](std::optional<QList<QUrl>> urls) { answer = urls; });
    auto* panel = window.findChild<QFileDialog*>();
    ASSERT_TRUE(panel);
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
    QFileDialog* panel = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            panel = dialog;
    ASSERT_TRUE(panel);
    panel->reject();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
}

} // namespace
} // namespace tonwick
