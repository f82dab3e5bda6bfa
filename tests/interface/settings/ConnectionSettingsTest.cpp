/*
 * Drives the connection tab through its child widgets, found by object name, with a scripted
 * server and a test key store behind it. A test first seeds the key store if it needs a key, then
 * calls show(), which waits for the tab to report its first state change. Server answers are
 * queued before the click or key press that sends a request, and settle() lets that work end
 * before the results are checked. The automatic publishing switch is kept in persistent settings,
 * so the fixture removes it around each test.
 */
#include "interface/settings/ConnectionSettings.h"

#include "interface/common/DetailStyle.h"
#include "interface/publishing/PublishingViewFixtures.h"
#include "support/ModelFixture.h"
#include "support/Screenshot.h"
#include "support/WidgetParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace tonwick {
namespace {

using test::publishingKey;
using test::settles;

const QString unknownFooter =
    QStringLiteral("Get the key from a connected computer or the person who invited you to contribute.");
const QString knownFooter = QStringLiteral(
    "Paste this key into Tonwick on another computer, or give it privately to a contributor you want to "
    "authorize.");

class ConnectionSettingsTest : public ::testing::Test {
protected:
    // Settings outlive the process, so a switch left on by an aborted run would otherwise change
    // the starting state. The fixture's own key store is replaced before restart(), so that the
    // tab works on the same store that services seeds and inspects.
    ConnectionSettingsTest() {
        switchSetting().remove("automaticPublishingEnabled");
        library.keyStore = services.store;
        library.restart();
    }
    // The tab goes first, while the model it was built on still exists and before the setting is
    // removed.
    ~ConnectionSettingsTest() override {
        tab.reset();
        switchSetting().remove("automaticPublishingEnabled");
    }
    // A QSettings cannot be copied, but a returned temporary is constructed directly in the
    // caller. Objects with the same two names work on the same stored values, so a fresh one for
    // each call is enough.
    static QSettings switchSetting() {
        return QSettings(QStringLiteral("Qorvel"), QStringLiteral("Tonwick"));
    }

    // Shows the tab and waits for it to read the key store.
    void show() {
        tab = std::make_unique<ConnectionSettings>(*library.model);
        bool read = false;
        // Connected before the tab is shown, so that a change signalled during show() is not
        // missed.
        const QMetaObject::Connection reading =
            QObject::connect(&tab->state(), &ConnectionSettingsState::changed, [&] { read = true; });
        tab->show();
        const bool settled = settles([&] { return read; });
        // The lambda writes to a local variable, so the connection is cut before the assertion: a
        // failing ASSERT_TRUE returns at once and would leave the lambda with a dangling
        // reference.
        QObject::disconnect(reading);
        ASSERT_TRUE(settled);
        QCoreApplication::processEvents();
    }
    // The condition already holds when nothing is working, so the action has to be started before
    // this call. A failed wait leaves this helper but not the test that called it.
    void settle() {
        ASSERT_TRUE(settles([&] { return !tab->state().working(); }));
        QCoreApplication::processEvents();
    }

    template <typename T> T* part(const char* name) const { return test::part<T>(tab.get(), name); }
    // Asks whether the part would be visible with the tab on screen, so the answer depends on the
    // part and the parents between, not on the tab's own state.
    bool shows(const char* name) const { return part<QWidget>(name)->isVisibleTo(tab.get()); }

    // The order matters: library is built from the connection that services provides, and
    // destruction runs in reverse, so the tab goes before the model and the model before the
    // server.
    test::PublishingServices services;
    test::ModelFixture library{services.connection()};
    std::unique_ptr<ConnectionSettings> tab;
};

TEST_F(ConnectionSettingsTest, WithoutAKeyTheTabAsksForOneAndConnects) {
    show();
    EXPECT_EQ(tab->size(), QSize(520, 354));
    EXPECT_FALSE(shows("connectedLabel"));
    EXPECT_FALSE(shows("copyKeyButton"));
    EXPECT_TRUE(shows("publishingKey"));
    EXPECT_EQ(part<QLineEdit>("publishingKey")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(part<QLineEdit>("publishingKey")->placeholderText(), "Paste your key");
    EXPECT_FALSE(part<QPushButton>("connectButton")->isEnabled());
    EXPECT_FALSE(part<QCheckBox>("automaticPublishingToggle")->isEnabled());
    EXPECT_FALSE(shows("disconnectButton"));
    EXPECT_FALSE(shows("issueLabel"));
    EXPECT_EQ(part<QLabel>("keyFooter")->text(), unknownFooter);
    test::saveScreenshot(*tab, "publishing-tab-no-key");

    // A rejected key: the reason in one orange line.
    services.server.enqueue(test::ScriptedAnswer::respond(401));
    // Typing is what enables the button, and Return starts the same check as a click. The controls
    // are already disabled when the key press returns, so they are checked before settle().
    QTest::keyClicks(part<QLineEdit>("publishingKey"), publishingKey);
    EXPECT_TRUE(part<QPushButton>("connectButton")->isEnabled());
    QTest::keyClick(part<QLineEdit>("publishingKey"), Qt::Key_Return);
    EXPECT_FALSE(part<QLineEdit>("publishingKey")->isEnabled());
    EXPECT_FALSE(part<QPushButton>("connectButton")->isEnabled());
    settle();
    EXPECT_TRUE(shows("issueLabel"));
    EXPECT_EQ(part<SymbolLabel>("issueLabel")->text(), "Tonwick rejected the publishing key.");
    test::saveScreenshot(*tab, "publishing-tab-rejected");

    // While the key is checked, nothing else can start.
    services.server.enqueue(test::authorized().dripping(8, std::chrono::milliseconds(40)));
    // The rejected key is still in the field, so the click sends it again without retyping. The
    // slowed answer keeps the request open long enough to look at the controls meanwhile.
    part<QPushButton>("connectButton")->click();
    // The first request was the rejected one, so a count of 2 means that the second check is under
    // way.
    ASSERT_TRUE(settles([&] { return services.server.requests().size() == 2; }));
    EXPECT_FALSE(shows("issueLabel"));
    EXPECT_FALSE(part<QLineEdit>("publishingKey")->isEnabled());
    EXPECT_FALSE(part<QPushButton>("connectButton")->isEnabled());
    EXPECT_FALSE(part<QCheckBox>("automaticPublishingToggle")->isEnabled());
    test::saveScreenshot(*tab, "publishing-tab-connecting");
    settle();
    EXPECT_FALSE(shows("issueLabel"));
    EXPECT_TRUE(shows("connectedLabel"));
    EXPECT_EQ(part<SymbolLabel>("connectedLabel")->text(), "Connected to Tonwick");
    EXPECT_EQ(part<QPushButton>("copyKeyButton")->text(), "Copy Publishing Key");
    EXPECT_FALSE(shows("publishingKey"));
    EXPECT_TRUE(shows("disconnectButton"));
    EXPECT_TRUE(part<QCheckBox>("automaticPublishingToggle")->isEnabled());
    EXPECT_EQ(part<QLabel>("keyFooter")->text(), knownFooter);
    EXPECT_TRUE(services.localKeyIs(publishingKey));
    test::saveScreenshot(*tab, "publishing-tab-connected");
}

TEST_F(ConnectionSettingsTest, AfterAFailedConnectTheKeyboardIsBackInTheKeyField) {
    show();
    tab->activateWindow();
    // Qt reports a focus widget only for the active window, so the focus check at the end needs
    // the activation to have happened.
    ASSERT_TRUE(settles([&] { return QApplication::activeWindow() == tab.get(); }));
    QLineEdit* field = part<QLineEdit>("publishingKey");
    field->setFocus();
    services.server.enqueue(test::ScriptedAnswer::respond(401));
    QTest::keyClicks(field, publishingKey);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    ASSERT_TRUE(shows("issueLabel"));
    // Qt takes the focus from a widget that is disabled, and the field is disabled during the
    // check, so the tab has to give the focus back after the failure.
    EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST_F(ConnectionSettingsTest, TheEarlierApplicationsKeyIsFoundThenCopiedAndImported) {
    services.storeEarlierKey();
    show();
    EXPECT_TRUE(shows("keyFoundLabel"));
    EXPECT_EQ(part<SymbolLabel>("keyFoundLabel")->text(), "Publishing Key Found");
    EXPECT_FALSE(shows("connectedLabel"));
    EXPECT_FALSE(shows("disconnectButton"));
    EXPECT_TRUE(part<QCheckBox>("automaticPublishingToggle")->isEnabled());
    EXPECT_EQ(part<QLabel>("keyFooter")->text(), knownFooter);
    test::saveScreenshot(*tab, "publishing-tab-key-found");

    // Copying a found key also connects with it, which takes an authorized answer: the label
    // changes from found to connected.
    services.server.enqueue(test::authorized());
    part<QPushButton>("copyKeyButton")->click();
    settle();
    EXPECT_EQ(part<QPushButton>("copyKeyButton")->text(), "Key Copied");
    EXPECT_TRUE(shows("connectedLabel"));
    // Compared inside EXPECT_TRUE, so that a failure does not print the key.
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == publishingKey);
    test::saveScreenshot(*tab, "publishing-tab-key-copied");

    // Leaving the tab ends the mark.
    tab->hide();
    tab->show();
    settle();
    EXPECT_EQ(part<QPushButton>("copyKeyButton")->text(), "Copy Publishing Key");
    // The clipboard outlives this fixture, so the key is taken off it.
    QGuiApplication::clipboard()->clear();
}

TEST_F(ConnectionSettingsTest, TheToggleFollowsTheModelAndDisconnectTurnsItOff) {
    services.storeLocalKey();
    show();
    auto* toggle = part<QCheckBox>("automaticPublishingToggle");
    EXPECT_FALSE(toggle->isChecked());
    toggle->click();
    // The toggle is locked from the click until the model has finished the change.
    EXPECT_FALSE(toggle->isEnabled());
    settle();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(library.model->automaticPublishingEnabled());
    test::saveScreenshot(*tab, "publishing-tab-automatic");

    part<QPushButton>("disconnectButton")->click();
    settle();
    EXPECT_FALSE(library.model->automaticPublishingEnabled());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_TRUE(shows("publishingKey"));
    EXPECT_FALSE(services.hasLocalKey());

    // The switch also follows changes made elsewhere, such as the status area's pause.
    services.storeLocalKey();
    // The key was stored without the tab's knowledge; showing the tab again makes it read the
    // store.
    tab->hide();
    tab->show();
    settle();
    library.model->setAutomaticPublishingEnabled(true);
    // No wait is needed here: the toggle has followed by the time the setter returns.
    EXPECT_TRUE(toggle->isChecked());
    library.model->setAutomaticPublishingEnabled(false);
    EXPECT_FALSE(toggle->isChecked());
}

} // namespace
} // namespace tonwick
