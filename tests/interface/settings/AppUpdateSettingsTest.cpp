/*
 * Checks that the startup switch in the settings tab, the update checker and the stored setting
 * agree, whichever of them changes first. The checker and the tests share one settings object,
 * which is emptied around each test.
 */
#include "interface/settings/AppUpdateSettings.h"

#include "support/Screenshot.h"
#include "support/TestEnvironment.h"
#include "support/WidgetParts.h"
#include "update/AppUpdate.h"

#include <QCheckBox>
#include <QLabel>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

// Stands in for the user interface: an alert finishes at once with 0, and a request to quit leaves
// the test process running.
class NoAlerts final : public UpdatePresenter {
public:
    QCoro::Task<int> runAlert(UpdateAlert) override { co_return 0; }
    void terminateApplication() override {}
};

class AppUpdateSettingsTest : public ::testing::Test {
protected:
    // The settings live in a file that outlasts a test, so they are cleared on both sides of it.
    void SetUp() override { defaults->clear(); }
    void TearDown() override { defaults->clear(); }

    std::unique_ptr<AppUpdate> newChecker() {
        AppUpdate::Setup setup;
        setup.defaults = defaults;
        // The checker gets the fixture's own settings object, so tests can prepare and read its
        // values directly.
        return std::make_unique<AppUpdate>(std::make_shared<NoAlerts>(), std::move(setup));
    }

    const std::shared_ptr<QSettings> defaults =
        std::make_shared<QSettings>(test::testRoot() + "/update-settings.ini", QSettings::IniFormat);
};

TEST_F(AppUpdateSettingsTest, TheSwitchShowsAndStoresTheStartupSetting) {
    const auto checker = newChecker();
    AppUpdateSettings tab(*checker);
    auto* toggle = test::part<QCheckBox>(tab, "checkAtStartupToggle");
    EXPECT_EQ(toggle->text(), "Check for updates at startup");
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(test::part<QLabel>(tab, "footer")->text(),
              "The app shows a message when a new version is available.");
    EXPECT_EQ(tab.minimumWidth(), 505);
    EXPECT_EQ(tab.maximumWidth(), 505);
    EXPECT_EQ(tab.maximumHeight(), QWIDGETSIZE_MAX);

    toggle->click();
    EXPECT_TRUE(checker->checkAtStartup());
    EXPECT_EQ(defaults->value("checkForUpdatesAtStartup"), QVariant(true));
    // The check itself waits for the next launch.
    EXPECT_FALSE(checker->busy());

    // The other direction: a change made on the checker has to reach the open tab.
    checker->setCheckAtStartup(false);
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(AppUpdateSettingsTest, OpensWithTheStoredSetting) {
    // Stored before the checker and tab exist, so the switch can only have taken it from the
    // settings.
    defaults->setValue("checkForUpdatesAtStartup", true);
    const auto checker = newChecker();
    AppUpdateSettings tab(*checker);
    tab.resize(505, 282);
    tab.show();
    EXPECT_TRUE(test::part<QCheckBox>(tab, "checkAtStartupToggle")->isChecked());
    test::saveScreenshot(tab, "settings-updates-tab");
}

} // namespace
} // namespace tonwick
