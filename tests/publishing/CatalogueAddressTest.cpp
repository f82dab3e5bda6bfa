/*
 * Checks that the default catalogue address is the build setting unchanged and uses https, and
 * that a public report link keeps its host and path while carrying the identifier as one encoded
 * query value.
 */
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

TEST(CatalogueAddress, PublicReportLinkEncodesTheIdentifierAsAQueryValue) {
    // Left raw, the & would start a second query item and the # would begin the fragment.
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
