/*
 * Runs the application on a small made-up bundle of version 2.0 and an update feed that each test
 * answers by hand. A check started from the menu or at startup reaches fetch, which notes the
 * request and waits at the gate; firing the gate hands out a release, and the resulting message
 * box is then examined. The application is built on first use, so a test that needs a stored
 * setting writes it before that.
 */
#include "interface/TonwickApp.h"

#include "interface/settings/AppUpdateSettings.h"
#include "platform/work/Cancellation.h"
#include "support/ManualSleeper.h"
#include "support/ModelFixture.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"
#include "support/WidgetParts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

using namespace std::chrono_literals;

// Returns the first visible message box, or null. Offers, notices and the About box are all found
// this way, so only one should be open at a time.
QMessageBox* shownAlert() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
            return box;
    return nullptr;
}

QCoro::Task<QorvelPreparedApp> unexpectedPreparation(PublicAppRelease, QString, std::stop_token) {
    ADD_FAILURE() << "an update was prepared";
    // Ends the task as a cancellation, after the failure has been recorded.
    throw CancellationError{};
    // This is never reached, but it makes the function a coroutine, so the exception travels in
    // the task instead of leaving the call directly.
    co_return QorvelPreparedApp{};
}

// The application with an update checker whose feed the test answers: the release is handed out when the
// test fires the gate. Preparation is never reached in these tests.
class TonwickAppUpdatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(bundle + "/Contents"));
        // The file is closed when this object goes out of scope at the end of SetUp, before any
        // test builds the application that reads it.
        QFile info(bundle + "/Contents/Info.plist");
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        info.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                   "<key>CFBundleIdentifier</key><string>org.larkmoor.tonwick</string>"
                   "<key>CFBundleShortVersionString</key><string>2.0</string></dict></plist>\n");
        // The settings file outlives a test, so values left by an earlier one are cleared.
        defaults->clear();
    }

    void TearDown() override {
        // The application goes first, because it still uses the bundle folder and the settings
        // that are cleaned up next.
        app.reset();
        QDir(test::testRoot() + "/app-updates").removeRecursively();
        defaults->clear();
    }

    // Builds the application at the first call and returns the same one afterwards. Its setup
    // replaces the feed, and makes preparing or handing over an update fail the test.
    TonwickApp& application() {
        if (!app) {
            AppUpdate::Setup setup;
            setup.defaults = defaults;
            setup.bundle = Bundle(bundle);
            setup.fetchRelease = [this](QString product, std::stop_token token) {
                return fetch(std::move(product), std::move(token));
            };
            setup.prepareUpdate = &unexpectedPreparation;
            setup.scheduleUpdate = [](const QorvelPreparedApp&, const AppUpdate::CanRestart&) {
                ADD_FAILURE() << "an update was handed over";
            };
            app = std::make_unique<TonwickApp>(std::move(setup));
        }
        return *app;
    }

    QAction& menuItem() { return *test::part<QAction>(application().window(), "checkForUpdatesMenuItem"); }

    QCoro::Task<PublicAppRelease> fetch(QString product, std::stop_token token) {
        // The request is noted before the wait, so the list counts checks that were started,
        // finished or not.
        fetched.append(product);
        // The length of zero does not matter, since the manual sleeper holds the check until the
        // test fires it.
        co_await gate.sleeper()(0ms, token);
        // The version is read after the wait, so it can be changed until the gate is fired.
        co_return PublicAppRelease{
            version, QUrl("https://downloads.larkmoor.org/utilities/tonwick/" + version + "/T.zip"),
            std::nullopt, QString(64, 'a')};
    }

    const QString bundle = test::testRoot() + "/app-updates/Tonwick.app";
    // An own file keeps the tests away from the user's real settings.
    const std::shared_ptr<QSettings> defaults =
        std::make_shared<QSettings>(test::testRoot() + "/app-updates.ini", QSettings::IniFormat);
    test::ManualSleeper gate;
    // Newer than the installed 2.0, so a check finds an update unless a test sets another version.
    QString version = "2.1";
    QStringList fetched;
    std::unique_ptr<TonwickApp> app;
};

TEST_F(TonwickAppUpdatesTest, TheMenuItemShowsTheCheckersTitleAndIsDisabledWhileItRuns) {
    // The feed now offers the installed version, so the check ends with a notice and not an offer.
    version = "2.0";
    EXPECT_EQ(menuItem().text(), "Check for Updates…");
    ASSERT_TRUE(menuItem().isEnabled());
    menuItem().trigger();
    ASSERT_TRUE(test::waitUntil([&] { return gate.pendingCount() == 1; }));
    EXPECT_EQ(fetched, QStringList{"tonwick"});
    EXPECT_EQ(menuItem().text(), "Checking for Updates…");
    EXPECT_FALSE(menuItem().isEnabled());

    // No wait follows, so the message box has to be open by the time fireAll returns.
    gate.fireAll();
    QMessageBox* alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "You’re up to date");
    EXPECT_EQ(alert->parentWidget(), &application().window());
    // The check counts as running until its message box is dismissed.
    EXPECT_FALSE(menuItem().isEnabled());
    alert->defaultButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return menuItem().isEnabled(); }));
    EXPECT_EQ(menuItem().text(), "Check for Updates…");
}

TEST_F(TonwickAppUpdatesTest, TheStartupCheckRunsOnceWhenTheWindowIsFirstShownAndTheSettingIsOn) {
    defaults->setValue("checkForUpdatesAtStartup", true);
    application().window().show();
    // The library must be idle as well, because a busy one would bring an offer without the button
    // to install.
    ASSERT_TRUE(test::waitUntil([&] { return gate.pendingCount() == 1 && !application().model().isBusy(); }));
    gate.fireAll();
    QMessageBox* offer = shownAlert();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->text(), "Tonwick 2.1 is available");
    ASSERT_EQ(offer->buttons().size(), 2);
    // The escape button declines the offer, so no update is prepared.
    offer->escapeButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !application().updates().busy(); }));

    application().window().hide();
    application().window().show();
    // A second check, if one were started by showing the window again, gets the chance to reach
    // the feed before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(fetched.size(), 1);
}

TEST_F(TonwickAppUpdatesTest, TheStartupSettingOffAsksNoFeed) {
    application().window().show();
    // This turns true even with the setting off. Waiting for it shows that the startup step has
    // passed, without which an empty list would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return application().updates().didCheckAtStartup(); }));
    EXPECT_TRUE(fetched.isEmpty());
}

TEST_F(TonwickAppUpdatesTest, AnUpdateFoundWhileTheLibraryWorksCannotBeInstalled) {
    application().window().show();
    ASSERT_TRUE(test::waitUntil([&] { return !application().model().isBusy(); }));
    // A second sleeper, so that the library's work and the feed can be released separately.
    test::ManualSleeper work;
    application().model().startWork(
        "Working…", TonwickModel::WorkKind::user,
        [sleep = work.sleeper()](std::stop_token token) { return sleep(0ms, std::move(token)); });
    ASSERT_TRUE(test::waitUntil([&] { return work.pendingCount() == 1; }));
    menuItem().trigger();
    ASSERT_TRUE(test::waitUntil([&] { return gate.pendingCount() == 1; }));
    gate.fireAll();
    QMessageBox* offer = shownAlert();
    ASSERT_TRUE(offer);
    EXPECT_TRUE(
        offer->informativeText().endsWith("Finish the current operation before restarting to update."));
    // The single button only closes the box, whereas an idle library gets two.
    ASSERT_EQ(offer->buttons().size(), 1);
    offer->defaultButton()->click();
    work.fireAll();
    // Both must have finished before the teardown destroys the application.
    ASSERT_TRUE(
        test::waitUntil([&] { return !application().model().isBusy() && !application().updates().busy(); }));
}

TEST_F(TonwickAppUpdatesTest, AboutNamesTheInstalledVersionAndTheMakerAndFitsItsTitle) {
    application().window().show();
    test::part<QAction>(application().window(), "aboutMenuItem")->trigger();
    QMessageBox* about = shownAlert();
    ASSERT_TRUE(about);
    EXPECT_EQ(about->windowTitle(), "About Tonwick");
    EXPECT_EQ(about->text(), "Tonwick");
    // The version comes from the Info.plist that SetUp wrote into the bundle.
    EXPECT_EQ(about->informativeText(), "Version 2.0\nMade by Qorvel");
    EXPECT_FALSE(about->iconPixmap().isNull());
    // The title bar shows the title with the application's name in a bold font, beside its buttons.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QString title = about->windowTitle() + " — " + QGuiApplication::applicationDisplayName();
    // The box must be wider than its text needs: the measured title plus 96 pixels is the least
    // allowed.
    EXPECT_GE(about->width(), QFontMetrics(titleFont).horizontalAdvance(title) + 3 * 32);
    test::saveScreenshot(*about, QStringLiteral("about-box"));
    about->accept();
}

TEST_F(TonwickAppUpdatesTest, TheUpdatesTabHoldsTheSwitchAtTheSettingsWindowsHeight) {
    auto* tabs = application().settingsWindow().findChild<QTabWidget*>();
    ASSERT_TRUE(tabs);
    tabs->setCurrentIndex(2);
    EXPECT_EQ(application().settingsTab(), TonwickSettingsTab::updates);
    ASSERT_TRUE(qobject_cast<AppUpdateSettings*>(tabs->currentWidget()));
    EXPECT_EQ(tabs->currentWidget()->size(), QSize(505, 282));
    // The page's 282 and the height of the tab bar make up the whole window, with no margin
    // between. This is checked before the window has been shown.
    EXPECT_EQ(application().settingsWindow().size(), QSize(505, 282 + tabs->tabBar()->sizeHint().height()));
    // The settings were cleared in SetUp, so the switch starts off and one click turns it on.
    test::part<QCheckBox>(tabs->currentWidget(), "checkAtStartupToggle")->click();
    EXPECT_TRUE(application().updates().checkAtStartup());
    application().showSettings();
    test::saveScreenshot(application().settingsWindow(), "settings-window-updates");
}

} // namespace
} // namespace tonwick
