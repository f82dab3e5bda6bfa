#pragma once
// The publishing runs' tests: a model whose catalogue connection reaches a scripted server on the loopback
// interface, with its key store in memory; the service's receipts; and what the server was sent.

#include "platform/json/JsonCoding.h"
#include "publishing/PublishingKeyStore.h"
#include "support/ModelFixture.h"
#include "support/QtPrinters.h"
#include "support/SampleReports.h"
#include "support/ScriptedHttpServer.h"

#include <QMessageAuthenticationCode>
#include <QSettings>
#include <QStringList>
#include <gtest/gtest.h>

namespace tonwick::test {

inline const QString publishingKey = QStringLiteral("0123456789abcdef").repeated(4);

inline ScriptedAnswer receipt(qint64 published) {
    return ScriptedAnswer::respond(200, {{"Content-Type", "application/json"}},
                                   R"({"published": )" + QByteArray::number(published) + "}");
}

// The public identifiers of the payloads of one upload, in the order sent.
inline QStringList sentPublicIDs(const RecordedRequest& request) {
    QStringList ids;
    const json::Json body = json::Json::parse(request.body.toStdString());
    for (const json::Json& report : body.at("reports"))
        ids << QString::fromStdString(report.at("id").get<std::string>());
    return ids;
}

// The public identifier the service knows a file report by: HMAC-SHA256 keyed with the key's text over
// "local:" and the identity.
inline QString publicIDOf(const TonwickReport& report, const QString& key = publishingKey) {
    return QString::fromLatin1(QMessageAuthenticationCode::hash(("local:" + report.id).toUtf8(), key.toUtf8(),
                                                                QCryptographicHash::Sha256)
                                   .toHex());
}

// n complete reports with their seeds "prefix0", "prefix1", …
inline QList<TonwickReport> readyReports(int count, const QString& prefix = QStringLiteral("ready")) {
    QList<TonwickReport> reports;
    for (int i = 0; i < count; ++i)
        reports << makeReport({.seed = prefix + QString::number(i)});
    return reports;
}

class PublishingTest : public ::testing::Test {
protected:
    PublishingTest()
        : library(TonwickConnection(server.url("/tonwick"), HttpClient(HttpProfile::catalogueService()),
                                    TonwickConnection::PlainLoopbackForTesting{})) {
        switchSetting().remove("automaticPublishingEnabled");
    }
    ~PublishingTest() override { switchSetting().remove("automaticPublishingEnabled"); }

    static QSettings switchSetting() {
        return QSettings(QStringLiteral("Qorvel"), QStringLiteral("Tonwick"));
    }

    void storeKey(const QString& key = publishingKey) const {
        PublishingKeyStore(library.keyStore).saveKey(key);
    }

    // Starts the manual publishing unit over the publishable reports, as the review sheet's action does.
    void publishManually(const QString& key = publishingKey) {
        TonwickModel& model = *library.model;
        model.startWork(QStringLiteral("Publishing to Tonwick…"), TonwickModel::WorkKind::user,
                        [&model, reports = model.publishableReports(), key](std::stop_token token) {
                            return model.publishReports(reports, key, std::move(token));
                        });
    }

    // The identities of the model's publishable reports, in list order.
    QStringList publishableIDs() const {
        QStringList ids;
        for (const TonwickReport& report : library.model->publishableReports())
            ids << report.id;
        return ids;
    }

    QStringList requestSizes() const {
        QStringList sizes;
        for (const RecordedRequest& request : server.requests())
            sizes << QString::number(sentPublicIDs(request).size());
        return sizes;
    }

    ScriptedHttpServer server;
    ModelFixture library;
};

} // namespace tonwick::test
