/*
 * Checks the rules for asking MusicBrainz about a disc, mostly through tables of inputs and
 * expected results. A Retry-After value goes through parseRetryAfter(), which lets negative and
 * non-finite numbers pass; LookupRetries rejects those when it turns a status, the asked wait and
 * the attempt number into a delay or nothing. The other tests cover the disc ID's shape, the
 * address built from it and the user agent.
 */
#include "cd/EditionRequest.h"
#include "cd/LookupRetries.h"
#include "cd/MusicBrainzUserAgent.h"
#include "cd/RetryAfter.h"

#include "analysis/CommaDecimalLocale.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tonwick {
namespace {

using std::chrono::milliseconds;
using Seconds = LookupRetries::Seconds;

TEST(RetryAfter, OnlyAWholeNumberInCNotation) {
    struct Case {
        QByteArray value;
        std::optional<double> seconds;
    };
    // The number must fill the whole value, and C notation admits an exponent and hexadecimal, so
    // 0x10 is 16. Leading blanks are refused although strtod() would skip them. In the entry with
    // a NUL byte, the split literal keeps the 5 out of the octal escape, and the length 3 keeps
    // the bytes from the NUL on.
    const Case cases[] = {
        {"3", 3.0},
        {"0", 0.0},
        {"2.5", 2.5},
        {"1e1", 10.0},
        {"-1", -1.0},
        {"+4", 4.0},
        {"0x10", 16.0},
        {"", std::nullopt},
        {" 3", std::nullopt},
        {"\t3", std::nullopt},
        {"3 ", std::nullopt},
        {"3s", std::nullopt},
        {"2,5", std::nullopt},
        {QByteArray("3\0"
                    "5",
                    3),
         std::nullopt},
        {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseRetryAfter(c.value), c.seconds) << c.value.toStdString();
    // NaN is unequal even to itself, so it cannot be an entry of the table.
    EXPECT_TRUE(std::isnan(parseRetryAfter("nan").value()));
    EXPECT_EQ(parseRetryAfter("inf"), std::numeric_limits<double>::infinity());
}

TEST(RetryAfter, ReadsAPointWhateverTheUsersLocale) {
    const test::CommaDecimalLocale locale;
    // Unless a comma locale is really in force, a parser that follows the locale would pass too.
    ASSERT_TRUE(locale.isActive());
    EXPECT_EQ(parseRetryAfter("2.5"), 2.5);
    EXPECT_EQ(parseRetryAfter("2,5"), std::nullopt);
}

TEST(LookupRetries, InteractiveWaitsOnlyForBusyAnswers) {
    const LookupRetries retries(true, Seconds(0));
    struct Case {
        int status;
        std::optional<Seconds> retryAfter;
        int attempt;
        std::optional<milliseconds> wait;
    };
    // Without a header the wait is 2 s times the attempt. With one it is the asked time but at
    // least 2 s, so 0 s on attempt 2 gives 2000 ms, not 4000. A negative, non-finite or longer
    // than 12 s wait means giving up, as does the third attempt. 2.0005 s must not be cut to 2000
    // ms. Statuses 500, 400 and 403 are not retried.
    const Case cases[] = {
        {503, std::nullopt, 1, milliseconds(2000)},
        {503, std::nullopt, 2, milliseconds(4000)},
        {503, std::nullopt, 3, std::nullopt},
        {429, Seconds(3.0), 1, milliseconds(3000)},
        {502, Seconds(1.0), 1, milliseconds(2000)},
        {504, Seconds(0.0), 2, milliseconds(2000)},
        {503, Seconds(12.0), 1, milliseconds(12000)},
        {503, Seconds(2.0005), 1, milliseconds(2001)},
        {503, Seconds(12.5), 1, std::nullopt},
        {503, Seconds(20.0), 1, std::nullopt},
        {503, Seconds(-1.0), 1, std::nullopt},
        {503, Seconds(std::nan("")), 1, std::nullopt},
        {503, Seconds(std::numeric_limits<double>::infinity()), 1, std::nullopt},
        {500, std::nullopt, 1, std::nullopt},
        {500, Seconds(1.0), 1, std::nullopt},
        {400, std::nullopt, 1, std::nullopt},
        {403, std::nullopt, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(retries.afterStatus(c.status, c.retryAfter, c.attempt), c.wait)
            << c.status << " after attempt " << c.attempt << " retry-after "
            << c.retryAfter.value_or(Seconds(-99)).count();
    EXPECT_EQ(retries.afterNoMatch(1), std::nullopt);
    EXPECT_EQ(retries.afterTransportFailure(true, 1), std::nullopt);
}

TEST(LookupRetries, UnattendedAlsoRetriesMissingMatchesAndTransientFailures) {
    // The own delay of 5 s is the least wait, and a longer header value replaces it: 1 s asked
    // gives 5000 ms, 8 s gives 8000.
    const LookupRetries retries(false, Seconds(5));
    EXPECT_EQ(retries.afterNoMatch(1), milliseconds(5000));
    EXPECT_EQ(retries.afterNoMatch(2), milliseconds(5000));
    EXPECT_EQ(retries.afterNoMatch(3), std::nullopt);
    EXPECT_EQ(retries.afterTransportFailure(true, 2), milliseconds(5000));
    EXPECT_EQ(retries.afterTransportFailure(true, 3), std::nullopt);
    EXPECT_EQ(retries.afterTransportFailure(false, 1), std::nullopt);
    EXPECT_EQ(retries.afterStatus(503, std::nullopt, 1), milliseconds(5000));
    EXPECT_EQ(retries.afterStatus(503, Seconds(1.0), 1), milliseconds(5000));
    EXPECT_EQ(retries.afterStatus(503, Seconds(8.0), 2), milliseconds(8000));
    EXPECT_EQ(retries.afterStatus(503, Seconds(8.0), 3), std::nullopt);
    // Without a usable header the own delay is the asked wait, and it too must lie within 12 s.
    EXPECT_EQ(LookupRetries(false, Seconds(20)).afterStatus(503, std::nullopt, 1), std::nullopt);
    // The 2 s minimum of interactive lookups does not apply here.
    EXPECT_EQ(LookupRetries(false, Seconds(0)).afterStatus(429, std::nullopt, 1), milliseconds(0));
}

TEST(EditionRequest, OnlyDiscIDsOfTheComputedShapeAreAskedFor) {
    struct Case {
        QString discID;
        bool valid;
    };
    // An ID has 28 characters: 27 letters, digits, dots, underscores or hyphens, then a closing
    // hyphen. The entry with passwd has the right length and ending, so its slashes alone rule it
    // out. The accented one is 28 bytes in UTF-8 but 27 characters.
    const Case cases[] = {
        {"xA2wQ9u1Zr_Lk8mN3pT6vYb0cD.-", true},
        {"---------------------------", false}, // 27 characters
        {"----------------------------", true},
        {"xA2wQ9u1Zr_Lk8mN3pT6vYb0cD..", false},
        {"xA2wQ9u1Zr_Lk8mN3pT6vYb0cD.--", false},
        {"../../../../etc/passwd.....-", false},
        {"xA2wQ9u1Zr/Lk8mN3pT6vYb0cD.-", false},
        {"xA2wQ9u1Zr+Lk8mN3pT6vYb0cD.-", false},
        {"xA2wQ9u1Zr?Lk8mN3pT6vYb0cD.-", false},
        {QString::fromUtf8("xA2wQ9u1Zr\xc3\xa9k8mN3pT6vYb0cD.-"), false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLookupDiscID(c.discID), c.valid) << c.discID.toStdString();
        // The ID becomes part of the path, so an ID that fails the check must give no address at
        // all.
        EXPECT_EQ(editionRequestURL(c.discID).has_value(), c.valid) << c.discID.toStdString();
    }
}

TEST(EditionRequest, PathAndQueryBelowTheBaseAddress) {
    const QString discID = "xA2wQ9u1Zr_Lk8mN3pT6vYb0cD.-";
    EXPECT_EQ(editionRequestURL(discID)->toString(QUrl::FullyEncoded),
              "https://musicbrainz.org/ws/2/discid/xA2wQ9u1Zr_Lk8mN3pT6vYb0cD.-"
              "?inc=recordings+artist-credits+release-groups+labels&fmt=json");
    EXPECT_EQ(editionRequestURL(discID, "http://127.0.0.1:8080")->toString(QUrl::FullyEncoded),
              "http://127.0.0.1:8080/ws/2/discid/xA2wQ9u1Zr_Lk8mN3pT6vYb0cD.-"
              "?inc=recordings+artist-credits+release-groups+labels&fmt=json");
    EXPECT_EQ(editionRequestURL(discID, "http://exa mple.org"), std::nullopt);
}

TEST(MusicBrainzUserAgent, VersionFromTheBundleElseOne) {
    const QString root = test::testRoot() + "/UserAgent.app";
    QDir().mkpath(root + "/Contents");
    // The lambda must return void for ASSERT_TRUE to compile in it. The file is flushed and closed
    // when it goes out of scope, before a Bundle reads it.
    const auto writeInfo = [&](const QByteArray& versionEntry) {
        QFile file(root + "/Contents/Info.plist");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" +
                   versionEntry + "</dict></plist>");
    };
    const QString site = "https://example.test";
    writeInfo("<key>CFBundleShortVersionString</key><string>2.3.1</string>");
    EXPECT_EQ(musicBrainzUserAgent(Bundle(root), site), "Tonwick/2.3.1 (https://example.test/tonwick)");
    // The version counts only as a string; an integer is treated like a missing entry and gives 1.
    writeInfo("<key>CFBundleShortVersionString</key><integer>2</integer>");
    EXPECT_EQ(musicBrainzUserAgent(Bundle(root), site), "Tonwick/1 (https://example.test/tonwick)");
    writeInfo("");
    EXPECT_EQ(musicBrainzUserAgent(Bundle(root), site), "Tonwick/1 (https://example.test/tonwick)");
    EXPECT_TRUE(musicBrainzUserAgent(Bundle(root)).endsWith(" (https://larkmoor.org/tonwick)"));
}

} // namespace
} // namespace tonwick
