#include "publishing/CatalogueAddress.h"
#include "platform/BuildSettings.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

TEST(CatalogueAddress, DefaultIsTheBuildSetting) {
    EXPECT_EQ(defaultBaseURL().toString(QUrl::FullyEncoded).toStdString(), buildSettings::catalogueBaseURL);
    EXPECT_EQ(defaultBaseURL().scheme(), QStringLiteral("https"));
}

TEST(CatalogueAddress, ServicePathIsAppendedToTheBasePath) {
    const struct {
        const char* base;
        const char* expected;
    } cases[] = {
        {"https://catalogue.test/tonwick", "https://catalogue.test/tonwick/api/publish"},
        {"https://catalogue.test/tonwick/", "https://catalogue.test/tonwick/api/publish"},
        {"https://catalogue.test", "https://catalogue.test/api/publish"},
        {"http://127.0.0.1:8080/a%20b/c", "http://127.0.0.1:8080/a%20b/c/api/publish"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(publishingServiceURL(QUrl(QString::fromUtf8(c.base))).toString(QUrl::FullyEncoded),
                  QString::fromUtf8(c.expected))
            << c.base;
}

TEST(CatalogueAddress, PublicReportLinkEncodesTheIdentifierAsAQueryValue) {
    const QString publicID = QStringLiteral("a b&c=d+e#f");
    const QUrl url = publicReportURL(publicID);
    EXPECT_EQ(url.path(), defaultBaseURL().path());
    EXPECT_EQ(url.host(), defaultBaseURL().host());
    const QString encoded = url.toString(QUrl::FullyEncoded);
    EXPECT_FALSE(encoded.contains(u' ') || encoded.contains(u'#')) << encoded.toStdString();
    const QUrlQuery query(url);
    ASSERT_EQ(query.queryItems().size(), 1);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("track"), QUrl::FullyDecoded), publicID);
}

} // namespace
} // namespace tonwick
