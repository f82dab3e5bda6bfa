/*
 * Tests the logic behind the connection settings tab without any widgets: connecting, copying and
 * disconnecting a key, and switching automatic publishing. The state object works on a model whose
 * key store is in memory and whose service is a scripted local server. Most operations finish
 * through the event loop, so a test starts one, waits until the state stops working, and then
 * compares the state, the store and the requests received.
 */
#include "interface/settings/ConnectionSettingsState.h"

#include "interface/publishing/PublishingViewFixtures.h"
#include "support/ModelFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSettings>
#include <gtest/gtest.h>

#include <memory>

namespace tonwick {
namespace {

using test::publishingKey;
using test::ScriptedAnswer;
using test::settles;

class ConnectionSettingsStateTest : public ::testing::Test {
protected:
    ConnectionSettingsStateTest()
        : library(std::make_unique<test::ModelFixture>(services.connection())) {
        // The switch is kept in persistent settings, so a value left by an earlier run has to go
        // before the model restarts. The key store is also replaced first, and the state is built
        // last because it binds to the model that exists after the restart.
        switchSetting().remove("automaticPublishingEnabled");
        library->keyStore = services.store;
        library->restart();
        state = std::make_unique<ConnectionSettingsState>(*library->model);
    }
    ~ConnectionSettingsStateTest() override {
        // The state refers to the model, so it goes before the library does. Resetting it here
        // also ends its signals while the counter they increment still exists.
        state.reset();
        switchSetting().remove("automaticPublishingEnabled");
    }
    static QSettings switchSetting() {
        return QSettings(QStringLiteral("Qorvel"), QStringLiteral("Tonwick"));
    }

    // Shows the tab and waits for its reading of the key store.
    void appear() {
        // The count is taken before the call, so a change reported during appear() itself also
        // ends the wait. With 3 changes so far, the fourth one ends it.
        const qsizetype reads = changes;
        state->appear();
        ASSERT_TRUE(settles([&] { return changes > reads; }));
    }
    void waitForTheOperation() {
        ASSERT_TRUE(settles([&] { return !state->working(); }));
    }
    TonwickModel& model() const { return *library->model; }

    test::PublishingServices services;
    std::unique_ptr<test::ModelFixture> library;
    std::unique_ptr<ConnectionSettingsState> state;
    qsizetype changes = 0;
    QMetaObject::Connection counting;

    void SetUp() override {
        counting = QObject::connect(state.get(), &ConnectionSettingsState::changed, [this] { ++changes; });
    }
};

TEST_F(ConnectionSettingsStateTest, WithoutAKeyOnlyAKeyThatIsNotBlankConnects) {
    appear();
    EXPECT_FALSE(state->keyKnown());
    EXPECT_FALSE(state->canSwitchAutomaticPublishing());
    EXPECT_FALSE(state->showsDisconnect());
    for (const char* blank : {"", " ", "\n\t "}) {
        state->setKey(QString::fromLatin1(blank));
        EXPECT_FALSE(state->canConnect());
        state->submitKey();
        // submitKey() checks the key itself and doesn't rely on a disabled button: a blank key
        // starts no operation and sends no request.
        EXPECT_FALSE(state->working());
    }
    EXPECT_TRUE(services.server.requests().isEmpty());
}

TEST_F(ConnectionSettingsStateTest, ConnectTrimsAndLowerCasesTheKeyAndSavesItOnceConfirmed) {
    appear();
    services.server.enqueue(test::authorized());
    // The surrounding space, tab and line break are dropped and the capitals lowered, so both the
    // request and the store hold the plain key.
    state->setKey(" \t" + publishingKey.toUpper() + "\n");
    state->submitKey();
    EXPECT_TRUE(state->working());
    EXPECT_FALSE(state->canConnect());
    state->submitKey(); // a second press while it runs starts nothing
    waitForTheOperation();

    // A single request shows that the second submitKey() was ignored.
    ASSERT_EQ(services.server.requests().size(), 1);
    EXPECT_TRUE(services.sentKey(services.server.requests()[0], publishingKey));
    EXPECT_TRUE(services.localKeyIs(publishingKey));
    EXPECT_TRUE(state->connected());
    EXPECT_TRUE(state->localKeySaved());
    EXPECT_TRUE(state->showsDisconnect());
    EXPECT_EQ(state->key(), "");
    EXPECT_EQ(state->issue(), std::nullopt);
}

TEST_F(ConnectionSettingsStateTest, AFailedConnectShowsWhyAndKeepsTheTypedKey) {
    appear();
    struct Case {
        // Empty when no answer is to be queued, as for the key cut to 40 characters, which fails
        // on its form.
        std::optional<ScriptedAnswer> answer;
        QString typed;
        QString issue;
    };
    const Case cases[] = {
        {ScriptedAnswer::respond(401), publishingKey, "Tonwick rejected the publishing key."},
        {std::nullopt, publishingKey.left(40),
         "Enter the 64-character hexadecimal publishing key for Tonwick."},
    };
    for (const Case& c : cases) {
        if (c.answer)
            services.server.enqueue(*c.answer);
        state->setKey(c.typed);
        state->submitKey();
        waitForTheOperation();
        EXPECT_EQ(state->issue(), c.issue);
        // A failed attempt leaves the typed text alone, so the user can correct it instead of
        // pasting it again.
        EXPECT_TRUE(state->key() == c.typed);
        EXPECT_FALSE(state->connected());
        EXPECT_FALSE(services.hasLocalKey());
    }
}

// A key from the earlier application counts as known, which is enough to allow the automatic
// switch, but not as connected until it has been confirmed and saved as the local key.
TEST_F(ConnectionSettingsStateTest, CopyingTheEarlierApplicationsKeyImportsItAndMarksTheClipboardSecret) {
    services.storeEarlierKey();
    appear();
    EXPECT_TRUE(state->existingKeyFound());
    EXPECT_TRUE(state->keyKnown());
    EXPECT_FALSE(state->connected());
    EXPECT_FALSE(state->showsDisconnect());
    EXPECT_TRUE(state->canSwitchAutomaticPublishing());

    services.server.enqueue(test::authorized());
    // Copying does three things here: it has the service confirm the earlier key, saves it
    // locally, and then puts it on the clipboard.
    state->copyKey();
    waitForTheOperation();
    EXPECT_EQ(state->issue(), std::nullopt);
    EXPECT_TRUE(state->copied());
    EXPECT_TRUE(state->connected());
    EXPECT_FALSE(state->existingKeyFound());
    EXPECT_TRUE(services.localKeyIs(publishingKey));
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(clipboard);
    EXPECT_TRUE(clipboard->text() == publishingKey);
    // Clipboard managers that honour these two markers keep the key out of their history.
    EXPECT_TRUE(clipboard->hasFormat("org.nspasteboard.ConcealedType"));
    EXPECT_EQ(clipboard->data("x-kde-passwordManagerHint"), "secret");

    // "Key Copied" lasts until the next operation starts, or the tab goes away.
    state->copyKey();
    EXPECT_FALSE(state->copied());
    waitForTheOperation();
    EXPECT_TRUE(state->copied());
    EXPECT_EQ(services.server.requests().size(), 1); // the local key needs no check
    state->disappear();
    EXPECT_FALSE(state->copied());
    // The clipboard is shared by the whole process, so the key is removed from it after the test.
    QGuiApplication::clipboard()->clear();
}

TEST_F(ConnectionSettingsStateTest, AutomaticPublishingNeedsAStoredKeyToGoOnButGoesOffAtOnce) {
    appear();
    state->setAutomaticPublishing(true);
    waitForTheOperation();
    EXPECT_EQ(state->issue(), "Connect Tonwick before turning on automatic publishing.");
    EXPECT_FALSE(model().automaticPublishingEnabled());

    // The key is stored without calling appear() again, so switching on has to read the store
    // itself rather than rely on what the tab saw earlier.
    services.storeLocalKey();
    state->setAutomaticPublishing(true);
    waitForTheOperation();
    EXPECT_EQ(state->issue(), std::nullopt);
    EXPECT_TRUE(model().automaticPublishingEnabled());
    EXPECT_TRUE(state->connected());

    // Off needs no key and leaves the issue row as it was.
    services.store->remove(keychainQuery(publishingKeyAccount()));
    state->setAutomaticPublishing(true); // already on: nothing to do but check the key again
    waitForTheOperation();
    ASSERT_TRUE(state->issue());
    // No key is left, but the switch is on and must stay usable so that it can be turned off.
    EXPECT_TRUE(state->canSwitchAutomaticPublishing());
    state->setAutomaticPublishing(false);
    EXPECT_FALSE(model().automaticPublishingEnabled());
    EXPECT_FALSE(state->working());
    EXPECT_TRUE(state->issue());
}

TEST_F(ConnectionSettingsStateTest, DisconnectRemovesTheLocalKeyAndTurnsAutomaticPublishingOff) {
    services.storeLocalKey();
    appear();
    state->setAutomaticPublishing(true);
    waitForTheOperation();
    ASSERT_TRUE(model().automaticPublishingEnabled());
    ASSERT_TRUE(state->showsDisconnect());

    state->disconnectKey();
    waitForTheOperation();
    EXPECT_EQ(state->issue(), std::nullopt);
    EXPECT_FALSE(services.hasLocalKey());
    // Automatic publishing can't go on without a key, so disconnecting has to turn off the model's
    // switch as well.
    EXPECT_FALSE(model().automaticPublishingEnabled());
    EXPECT_FALSE(state->keyKnown());
    EXPECT_FALSE(state->showsDisconnect());
}

TEST_F(ConnectionSettingsStateTest, LeavingTheTabCancelsTheOperationSilentlyAndEmptiesTheField) {
    appear();
    services.server.enqueue(ScriptedAnswer::silence());
    state->setKey(publishingKey);
    state->submitKey();
    // Leaving before the request arrives would not test the cancelling of a running check.
    ASSERT_TRUE(settles([&] { return services.server.requests().size() == 1; }));
    state->disappear();
    EXPECT_FALSE(state->working());
    EXPECT_EQ(state->key(), "");
    ASSERT_TRUE(settles([&] { return services.server.openConnections() == 0; }));
    // Gives a late result time to turn up, since an issue could otherwise appear just after the
    // check below.
    QTest::qWait(50);
    EXPECT_EQ(state->issue(), std::nullopt);
    EXPECT_FALSE(services.hasLocalKey());
}

TEST_F(ConnectionSettingsStateTest, AKeyStoreThatCannotBeReadShowsWhenTheTabAppears) {
    // An item that exists but holds no valid key is reported as a reading failure, and not treated
    // as a known key.
    services.store->add(keychainQuery(publishingKeyAccount()), "not a key");
    appear();
    EXPECT_EQ(state->issue(), "The Tonwick publishing key couldn’t be read from the keyring.");
    EXPECT_FALSE(state->keyKnown());
}

} // namespace
} // namespace tonwick
