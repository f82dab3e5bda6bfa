#include "update/selfupdater/ReleaseTrust.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace tonwick::QorvelSelfUpdater {
namespace {

TEST(ReleaseTrust, TrustsHttpsOnTheTrustedHostsOnly) {
    struct Case {
        const char* url;
        bool trusted;
    };
    const Case cases[] = {
        {"https://downloads.larkmoor.org/utilities/tonwick/1.0/Tonwick.zip", true},
        {"https://larkmoor.org/", true},
        {"https://mirror.larkmoor.org", true},
        {"https://downloads.larkmoor.org:443/x.zip", true},
        {"https://DOWNLOADS.Larkmoor.ORG/x.zip", true},
        {"https://downloads.larkmoor.org:8443/x.zip", false},
        {"https://downloads.larkmoor.org:80/x.zip", false},
        {"http://downloads.larkmoor.org/x.zip", false},
        {"ftp://downloads.larkmoor.org/x.zip", false},
        {"https://user@downloads.larkmoor.org/x.zip", false},
        {"https://@downloads.larkmoor.org/x.zip", false},
        {"https://:@downloads.larkmoor.org/x.zip", false},
        {"https://user:secret@downloads.larkmoor.org/x.zip", false},
        {"https://deep.downloads.larkmoor.org/x.zip", false},
        {"https://larkmoor.org.example.test/x.zip", false},
        {"https://evillarkmoor.org/x.zip", false},
        {"https://downloads.larkmoor.org./x.zip", false},
        // A look-alike host with a Cyrillic "о" is compared in its ASCII form.
        {"https://d\u043ewnloads.larkmoor.org/x.zip", false},
        {"https:///x.zip", false},
        {"/utilities/tonwick/1.0/Tonwick.zip", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isTrustedReleaseURL(QUrl(QString::fromUtf8(c.url))), c.trusted) << c.url;
}

TEST(ReleaseTrust, UsesTheGivenHostList) {
    const std::string_view hosts[] = {"updates.example.test"};
    EXPECT_TRUE(isTrustedReleaseURL(QUrl("https://updates.example.test/x"), hosts));
    EXPECT_FALSE(isTrustedReleaseURL(QUrl("https://downloads.larkmoor.org/x"), hosts));
}

} // namespace
} // namespace tonwick::QorvelSelfUpdater
