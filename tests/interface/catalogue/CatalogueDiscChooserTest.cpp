/*
 * Drives the whole application through analysing a mounted audio disc, from the button that opens
 * the chooser sheet to the saved reports, and through cancelling that sheet. SetUp mounts the disc
 * before it builds the application, so the disc is there when the sheet first lists volumes. The
 * sheet is represented twice, by the chooseCD flag in the window state and by the widget itself.
 * The flag falls at once while the widget goes later through the event loop, so the tests check
 * the flag directly and wait for the widget.
 */
#include "interface/TonwickApp.h"
#include "interface/catalogue/CatalogueWindow.h"
#include "interface/cd/DiscChooser.h"
#include "interface/detail/ReportDetail.h"
#include "support/CddaMount.h"
#include "support/DiscImages.h"
#include "support/ModelFixture.h"
#include "support/Screenshot.h"
#include "support/WidgetParts.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace tonwick {
namespace {

using test::waitUntil;

// The application on an empty library, loaded, with a two-track disc image mounted through the helper.
class CatalogueDiscChooser : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP leaves SetUp and keeps the test body from running, so no test touches the app
        // and mount pointers, which are still null here.
        if (!test::fuseAvailable())
            GTEST_SKIP() << test::noFuseMessage;
        const QString folder = test::freshTestFolder("disc");
        const test::DiscImage image =
            test::writeDiscImage(folder, "disc",
                                 {{test::cdAudio("sine=frequency=440:duration=1"), false, false},
                                  {test::cdAudio("sine=frequency=550:duration=1"), false, false}});
        mount = std::make_unique<test::CddaMount>(image.cuePath, folder + "/Window Disc");
        // The volume is taken from what readDisc reports, not built from the path, because
        // pickTheTestDisc compares it for equality with the URLs in the sheet's list.
        volume = readDisc(QUrl::fromLocalFile(mount->mountPoint())).volume;
        app = std::make_unique<TonwickApp>();
        app->window().show();
        ASSERT_TRUE(waitUntil([&] { return !app->model().loading(); }));
    }

    // Looks the sheet up anew on each call and gives null when the window has none, which is what
    // lets the tests wait for its end with !chooser().
    DiscChooser* chooser() const { return app->window().findChild<DiscChooser*>("discChooser"); }

    // Waits until the shown sheet lists the test's disc, which other mounted discs may precede, and picks it.
    void pickTheTestDisc() {
        // A failed ASSERT leaves just this helper, not the test that called it.
        ASSERT_TRUE(chooser());
        DiscChooserState& state = chooser()->state();
        ASSERT_TRUE(waitUntil([&] {
            return !state.refreshing() &&
                   std::any_of(state.discs().begin(), state.discs().end(),
                               [&](const auto& disc) { return disc.volume == volume; });
        }));
        state.setSelectedDisc(volume);
    }

    // Members are destroyed in reverse order, so the application goes before the mount it reads
    // from.
    std::unique_ptr<test::CddaMount> mount;
    QUrl volume;
    std::unique_ptr<TonwickApp> app;
};

TEST_F(CatalogueDiscChooser, TheEmptyStateButtonPresentsTheSheetWhoseAnalysisClosesItFirst) {
    CatalogueWindow& window = app->window();
    auto* button = test::part<QPushButton>(window, "emptyAnalyzeCDButton");
    ASSERT_TRUE(button->isEnabled());
    EXPECT_TRUE(test::part<QAction>(window, "analyzeCDMenuItem")->isEnabled());
    button->click();
    EXPECT_TRUE(window.state().chooseCD());
    ASSERT_TRUE(chooser());
    EXPECT_TRUE(chooser()->isVisible());
    EXPECT_EQ(chooser()->windowModality(), Qt::WindowModal);
    pickTheTestDisc();
    test::saveScreenshot(*chooser(), "catalogue-disc-chooser");

    // When the work unit starts, the sheet is already asked to close.
    std::optional<bool> sheetRequestedAtStart;
    // Context object of the connection. It is declared after the optional that the lambda writes
    // to, so it is destroyed first and cuts the connection while that local still exists.
    const QObject watching;
    QObject::connect(&app->model(), &TonwickModel::progressChanged, &watching, [&] {
        if (app->model().progress() && !sheetRequestedAtStart)
            sheetRequestedAtStart = window.state().chooseCD();
    });
    // A mount elsewhere refreshes the list, which disables the button until the refresh ends.
    auto* analyze = test::part<QPushButton>(*chooser(), "analyzeButton");
    ASSERT_TRUE(waitUntil([&] { return analyze->isEnabled(); }));
    analyze->click();
    // Comparing with false also catches an empty optional: if no progress was reported during the
    // click, nullopt differs from false and the check fails.
    EXPECT_EQ(sheetRequestedAtStart, false);
    ASSERT_TRUE(app->model().progress());
    EXPECT_EQ(app->model().progress()->action, "Preparing audio CD…");
    ASSERT_TRUE(waitUntil([&] { return !chooser(); }));
    EXPECT_FALSE(test::part<QPushButton>(window, "emptyAnalyzeCDButton")->isEnabled());
    EXPECT_FALSE(test::part<QAction>(window, "analyzeCDMenuItem")->isEnabled());

    // Both tracks are decoded and measured here, so the wait gets a minute in place of the
    // default.
    ASSERT_TRUE(waitUntil([&] { return !app->model().isBusy(); }, 60000));
    EXPECT_EQ(app->model().status(), "2 reports saved.");
    ASSERT_EQ(app->model().reports().size(), 2);
    EXPECT_EQ(app->model().reports()[0].source, PublishedInspection::Source::cd);
    EXPECT_EQ(window.mainArea(), CatalogueWindow::MainArea::catalogue);

    // A CD report in the detail pane: its badge, and for one too short to complete, the disc hint.
    auto* detail = window.findChild<ReportDetail*>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(test::part<QWidget>(detail, "sourceBadge")->accessibleName(), "Audio CD");
    EXPECT_EQ(test::part<QLabel>(detail, "missingHint")->text(),
              "Insert the original disc and choose Analyze Audio CD.");
    test::saveScreenshot(window, "catalogue-cd-report");
    EXPECT_TRUE(test::part<QAction>(window, "analyzeCDAction")->isEnabled());
}

TEST_F(CatalogueDiscChooser, TheMenuCommandPresentsTheSheetAndCancelClosesIt) {
    CatalogueWindow& window = app->window();
    test::part<QAction>(window, "analyzeCDMenuItem")->trigger();
    ASSERT_TRUE(chooser());
    EXPECT_TRUE(window.state().chooseCD());
    // A second request while the sheet is up shows no second sheet.
    test::part<QAction>(window, "analyzeCDMenuItem")->trigger();
    EXPECT_EQ(window.findChildren<DiscChooser*>().size(), 1);

    test::part<QPushButton>(*chooser(), "cancelButton")->click();
    // Cancel lowers the flag within the click, whereas the widget has to be waited for.
    EXPECT_FALSE(window.state().chooseCD());
    ASSERT_TRUE(waitUntil([&] { return !chooser(); }));
    EXPECT_FALSE(app->model().isBusy());
}

} // namespace
} // namespace tonwick
