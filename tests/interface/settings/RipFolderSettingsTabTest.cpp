/*
 * Exercises the rip folder tab against a model whose watched folder is absent, passed in at
 * construction, or read from a broken state file. A click on the toggle goes to the model, which
 * stores the flag before the toggle moves, so tests wait for the model to be idle before they read
 * the result. Issues set on the model show in the tab at once. The fixture is declared before the
 * tab in each test, so the tab is destroyed while its model still exists.
 */
#include "interface/settings/RipFolderSettingsTab.h"

#include "interface/common/DetailStyle.h"
#include "support/ModelFixture.h"
#include "support/Screenshot.h"
#include "support/WidgetParts.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

using test::HeldWorkUnit;

// Creates the folder, with any missing parents, so that the watch refers to a folder that exists.
// The last field of the watch stays empty.
RipFolderWatch watchOf(const QString& folder, bool enabled) {
    QDir().mkpath(folder);
    return RipFolderWatch{QUrl::fromLocalFile(folder), enabled, {}};
}

TEST(RipFolderSettingsTab, WithoutAFolder) {
    test::ModelFixture library;
    library.load();
    RipFolderSettingsTab tab(*library.model);
    tab.show();
    EXPECT_EQ(tab.size(), QSize(505, 282));
    EXPECT_FALSE(test::part<QCheckBox>(tab, "monitoringToggle")->isChecked());
    EXPECT_FALSE(test::part<QCheckBox>(tab, "monitoringToggle")->isEnabled());
    EXPECT_FALSE(test::part<QLabel>(tab, "folderPath")->isVisibleTo(&tab));
    EXPECT_EQ(test::part<QPushButton>(tab, "chooseButton")->text(), QStringLiteral("Choose Rip Folder…"));
    EXPECT_TRUE(test::part<QPushButton>(tab, "chooseButton")->isEnabled());
    EXPECT_FALSE(test::part<SymbolLabel>(tab, "issueLabel")->isVisibleTo(&tab));

    test::part<QPushButton>(tab, "chooseButton")->click();
    // The click only files a request with the test chooser; nothing is chosen until the test
    // answers it.
    ASSERT_EQ(library.chooser->requests.size(), 1u);
    EXPECT_EQ(library.chooser->requests[0].title, QStringLiteral("Choose Your CD Rip Folder"));
    // Answers without a folder, so that the request is not left open when the tab and the model go
    // away.
    library.chooser->answer(std::nullopt);
}

TEST(RipFolderSettingsTab, PausedFolderShowsItsDecodedPath) {
    // The space and the accented letters would be percent-encoded in a URL: "My Rips Été" becomes
    // "My%20Rips%20%C3%89t%C3%A9". The tooltip has to show the plain local path instead.
    const QString folder = test::freshTestFolder() + QStringLiteral("/My Rips Été");
    test::ModelFixture library({}, watchOf(folder, false));
    RipFolderSettingsTab tab(*library.model);
    tab.show();
    EXPECT_FALSE(test::part<QCheckBox>(tab, "monitoringToggle")->isChecked());
    // A paused folder can be resumed, so the toggle is off but usable. Without a folder it is both
    // off and disabled.
    EXPECT_TRUE(test::part<QCheckBox>(tab, "monitoringToggle")->isEnabled());
    EXPECT_TRUE(test::part<QLabel>(tab, "folderPath")->isVisibleTo(&tab));
    EXPECT_EQ(test::part<QLabel>(tab, "folderPath")->toolTip(), folder);
    EXPECT_EQ(test::part<QPushButton>(tab, "chooseButton")->text(), QStringLiteral("Change Rip Folder…"));
}

TEST(RipFolderSettingsTab, LongPathIsShortenedInTheMiddle) {
    // One path component of 120 letters makes the path too long for the width of the tab.
    const QString folder = test::freshTestFolder() + "/" + QString(120, QLatin1Char('a')) + "/end";
    test::ModelFixture library({}, watchOf(folder, true));
    RipFolderSettingsTab tab(*library.model);
    tab.show();
    // The shortened text depends on the width of the label, so pending layout events run before it
    // is read.
    QCoreApplication::processEvents();
    const QString shown = test::part<QLabel>(tab, "folderPath")->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
    // Finding the last component after the ellipsis rules out a path that was simply cut off at
    // its end. The tooltip still holds the whole path.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("end")));
    EXPECT_EQ(test::part<QLabel>(tab, "folderPath")->toolTip(), folder);
    test::saveScreenshot(tab, QStringLiteral("rip-folder-tab"));
}

TEST(RipFolderSettingsTab, ControlsAreDisabledWhileBusy) {
    test::ModelFixture library({}, watchOf(test::freshTestFolder() + "/rips", true));
    RipFolderSettingsTab tab(*library.model);
    EXPECT_TRUE(test::part<QCheckBox>(tab, "monitoringToggle")->isChecked());
    {
        // The model counts as busy for as long as this object lives. The closing brace ends the
        // unit, and the controls must be usable again right after it.
        HeldWorkUnit unit(*library.model);
        EXPECT_FALSE(test::part<QCheckBox>(tab, "monitoringToggle")->isEnabled());
        EXPECT_FALSE(test::part<QPushButton>(tab, "chooseButton")->isEnabled());
        // Being busy disables the toggle but must not change its position.
        EXPECT_TRUE(test::part<QCheckBox>(tab, "monitoringToggle")->isChecked());
    }
    EXPECT_TRUE(test::part<QCheckBox>(tab, "monitoringToggle")->isEnabled());
    EXPECT_TRUE(test::part<QPushButton>(tab, "chooseButton")->isEnabled());
}

TEST(RipFolderSettingsTab, ToggleFollowsTheStoredState) {
    test::ModelFixture library({}, watchOf(test::freshTestFolder() + "/rips", false));
    RipFolderSettingsTab tab(*library.model);
    tab.show();
    QTest::mouseClick(test::part<QCheckBox>(tab, "monitoringToggle"), Qt::LeftButton);
    // The model stores the flag first; until then the toggle keeps its place.
    EXPECT_FALSE(test::part<QCheckBox>(tab, "monitoringToggle")->isChecked());
    // Disabled between the click and the end of the store, so a second click cannot start another
    // change meanwhile.
    EXPECT_FALSE(test::part<QCheckBox>(tab, "monitoringToggle")->isEnabled());
    ASSERT_TRUE(test::waitUntilIdle(*library.model));
    EXPECT_TRUE(test::part<QCheckBox>(tab, "monitoringToggle")->isChecked());
    EXPECT_EQ(library.model->status(), QStringLiteral("Watching for new FLAC tracks."));
    // Reads the state file again, which shows that the flag reached the disk and not just the
    // model's memory.
    EXPECT_TRUE(loadRipFolderWatch(ripFolderStateFile(library.storage.directory))->enabled);
}

TEST(RipFolderSettingsTab, FailedStoreLeavesTheToggleAndShowsTheIssue) {
    test::ModelFixture library({}, watchOf(test::freshTestFolder() + "/rips", true));
    // A folder in place of the state file makes the atomic replacement fail.
    const QString stateFile = ripFolderStateFile(library.storage.directory).toLocalFile();
    // The fixture was given a watch, so its state file already exists and has to go before a
    // folder can take its path.
    ASSERT_TRUE(QFile::remove(stateFile));
    // Creates the folder at the state file's path and a child inside it. A file cannot be renamed
    // over a folder, so storing the flag fails.
    ASSERT_TRUE(QDir().mkpath(stateFile + "/blocked"));
    RipFolderSettingsTab tab(*library.model);
    tab.show();
    QTest::mouseClick(test::part<QCheckBox>(tab, "monitoringToggle"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntilIdle(*library.model));
    // The click asked for off. Since that could not be stored, both the toggle and the model stay
    // on.
    EXPECT_TRUE(test::part<QCheckBox>(tab, "monitoringToggle")->isChecked());
    EXPECT_TRUE(library.model->ripWatch()->enabled);
    ASSERT_TRUE(library.model->issue().has_value());
    EXPECT_TRUE(test::part<SymbolLabel>(tab, "issueLabel")->isVisibleTo(&tab));
    EXPECT_EQ(test::part<SymbolLabel>(tab, "issueLabel")->text(), *library.model->issue());
    QDir(stateFile).removeRecursively();
}

TEST(RipFolderSettingsTab, RipWatchIssueWinsOverTheWorkIssue) {
    test::ModelFixture library;
    // Written before load(), which reads the file and raises the rip watch issue from its
    // unreadable content.
    library.writeRipFolderStateFile(QByteArray("not a state file"));
    library.load();
    ASSERT_TRUE(library.model->ripWatchIssue().has_value());
    RipFolderSettingsTab tab(*library.model);
    // Now both issues are set while the tab has a single issue label, so it has to choose; the rip
    // watch issue must keep its place.
    library.model->setIssue(QStringLiteral("Work failed."));
    // The tab is never shown in this test. isVisibleTo() still works, because it asks whether the
    // label would appear if the tab did.
    EXPECT_TRUE(test::part<SymbolLabel>(tab, "issueLabel")->isVisibleTo(&tab));
    EXPECT_EQ(test::part<SymbolLabel>(tab, "issueLabel")->text(), *library.model->ripWatchIssue());
}

TEST(RipFolderSettingsTab, WorkIssueShowsUntilCleared) {
    test::ModelFixture library({}, watchOf(test::freshTestFolder() + "/rips", false));
    RipFolderSettingsTab tab(*library.model);
    library.model->setIssue(QStringLiteral("Work failed."));
    EXPECT_EQ(test::part<SymbolLabel>(tab, "issueLabel")->text(), QStringLiteral("Work failed."));
    EXPECT_TRUE(test::part<SymbolLabel>(tab, "issueLabel")->isVisibleTo(&tab));
    library.model->setIssue(std::nullopt);
    EXPECT_FALSE(test::part<SymbolLabel>(tab, "issueLabel")->isVisibleTo(&tab));
}

TEST(RipFolderSettingsTab, ALongIssueWrapsInsideTheTab) {
    test::ModelFixture library({}, watchOf(test::freshTestFolder() + "/rips", false));
    RipFolderSettingsTab tab(*library.model);
    tab.show();
    library.model->setIssue(
        QStringLiteral("Cannot list the folder “/media/music/Rips/Various Artists/A Very Long "
                       "Compilation Title (Disc 2)”: Permission denied."));
    QCoreApplication::processEvents();
    test::saveScreenshot(tab, "rip-folder-tab-long-issue");
    auto* issue = test::part<SymbolLabel>(tab, "issueLabel");
    QLabel* text = nullptr;
    // The issue label is made of child widgets, so the one that holds the message is found by its
    // text. The pointer stays null when no child matches.
    for (QLabel* label : issue->findChildren<QLabel*>())
        if (label->text() == *library.model->issue())
            text = label;
    ASSERT_NE(text, nullptr);
    // Maps the right edge of the text into the tab's coordinates. A text that starts at x = 20 and
    // is 400 wide ends at 420, which fits a tab 505 wide.
    EXPECT_LE(text->mapTo(&tab, QPoint(text->width(), 0)).x(), tab.width());
    // Either layout is accepted if nothing is cut off: a wrapping label must be tall enough for
    // its lines at the current width, any other wide enough for the whole text.
    EXPECT_TRUE(text->wordWrap() ? text->height() >= text->heightForWidth(text->width())
                                 : text->width() >= text->sizeHint().width());
}

} // namespace
} // namespace tonwick
