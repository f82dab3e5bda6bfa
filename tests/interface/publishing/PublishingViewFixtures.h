#pragma once
// The publishing views' tests: a key store in memory, a catalogue service scripted on the loopback
// interface, and the key and the answers they use.

#include "interface/publishing/PublishingReviewState.h"
#include "publishing/PublishingKeyStore.h"
#include "publishing/TonwickConnection.h"
#include "support/InMemoryKeyStore.h"
#include "support/QtPrinters.h"
#include "support/ScriptedHttpServer.h"

#include <QTest>

#include <memory>
#include <vector>

namespace tonwick::test {

inline const QString publishingKey = QStringLiteral("0123456789abcdef").repeated(4);

inline ScriptedAnswer authorized() {
    return ScriptedAnswer::respond(200, {{"Content-Type", "application/json"}}, R"({"authorized": true})");
}

// Runs the event loop until the condition holds; false after the time-out.
template <typename Condition> bool settles(Condition condition, int milliseconds = 10000) {
    return QTest::qWaitFor(condition, milliseconds);
}

struct PublishingServices {
    TonwickConnection connection() const {
        return TonwickConnection(server.url("/tonwick"), HttpClient(HttpProfile::catalogueService()),
                                 TonwickConnection::PlainLoopbackForTesting{});
    }
    PublishingKeyStore keys() const { return PublishingKeyStore(store); }
    // The review's set-up over these services, noting each opened report and each key publishing asked for.
    PublishingReviewState::Setup reviewSetup(std::vector<TonwickReport>& opened,
                                             std::vector<QString>& published) const {
        return {.openReport = [&opened](TonwickReport report) { opened.push_back(report); },
                .publish = [&published](QString key) { published.push_back(key); },
                .keys = keys(),
                .connection = connection()};
    }

    void storeLocalKey(const QString& key = publishingKey) const { keys().saveKey(key); }
    void storeEarlierKey(const QString& key = publishingKey) const {
        store->add(legacyKeyQuery(), key.toUtf8());
    }
    // Whether the local item holds exactly this key; compared here so that no key reaches the test output.
    bool localKeyIs(const QString& key) const {
        const auto data = store->data(keychainQuery(publishingKeyAccount()));
        return data && *data == key.toUtf8();
    }
    bool hasLocalKey() const { return store->data(keychainQuery(publishingKeyAccount())).has_value(); }
    // Whether the request carried exactly this key as its bearer credential.
    static bool sentKey(const RecordedRequest& request, const QString& key) {
        return request.headerValues("Authorization") == QList<QByteArray>{"Bearer " + key.toUtf8()};
    }

    ScriptedHttpServer server;
    std::shared_ptr<InMemoryKeyStore> store = std::make_shared<InMemoryKeyStore>();
};

} // namespace tonwick::test
