/*
 * Pins down which feed records validateRelease accepts and how it refuses the others. Records are
 * JSON made from one good record with a key replaced, added or removed, so a case differs from an
 * accepted record in a single field. Refusals come in two kinds: a record that cannot be decoded
 * throws a JSON exception, while one that decodes but breaks a rule throws
 * QorvelManagedInstallError with invalidRelease.
 */
#include "update/ReleaseValidation.h"

#include "update/selfupdater/SelfUpdaterErrors.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tonwick {
namespace {

using Json = nlohmann::json;

const std::string goodChecksum = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// The folder below the product name repeats the version in goodRecord, and validation compares the
// two, so they have to be changed together.
const std::string goodURL = "https://downloads.larkmoor.org/utilities/tonwick/2.1/Tonwick-2.1.zip";

Json goodRecord() {
    return {{"version", "2.1"}, {"url", goodURL}, {"notes", "Faster spectra."}, {"sha256", goodChecksum}};
}

QByteArray bodyOf(const Json& record) {
    return QByteArray::fromStdString(record.dump());
}

// Replaces the key or adds it when absent. The value is taken as Json, so nullptr becomes a JSON
// null and not a missing key.
Json with(const char* key, const Json& value) {
    Json record = goodRecord();
    record[key] = value;
    return record;
}

Json without(const char* key) {
    Json record = goodRecord();
    record.erase(key);
    return record;
}

TEST(ReleaseValidation, DecodesAGoodRecord) {
    const PublicAppRelease release = validateRelease(bodyOf(goodRecord()), "tonwick");
    EXPECT_EQ(release.version, "2.1");
    EXPECT_EQ(release.url, QUrl(QString::fromStdString(goodURL)));
    EXPECT_EQ(release.notes, "Faster spectra.");
    EXPECT_EQ(release.sha256, QString::fromStdString(goodChecksum));

    // Notes are optional: a missing key and a null both give nullopt. A key the decoder does not
    // know, such as channel, is ignored.
    EXPECT_EQ(validateRelease(bodyOf(without("notes")), "tonwick").notes, std::nullopt);
    EXPECT_EQ(validateRelease(bodyOf(with("notes", nullptr)), "tonwick").notes, std::nullopt);
    EXPECT_EQ(validateRelease(bodyOf(with("channel", "beta")), "tonwick").version, "2.1");
}

TEST(ReleaseValidation, MalformedRecordsAreDecodingErrors) {
    // Values are not converted, so the number 2.1 is no version. An empty address and one with a
    // raw space fail here, as decoding errors, while a relative address decodes and is refused by
    // the rules further down.
    const QByteArray bodies[] = {
        "not json",
        "[]",
        bodyOf(without("version")),
        bodyOf(without("url")),
        bodyOf(without("sha256")),
        bodyOf(with("version", 2.1)),
        bodyOf(with("version", nullptr)),
        bodyOf(with("url", 1)),
        bodyOf(with("url", "")),
        bodyOf(with("url", "https://downloads.larkmoor.org/utilities/tonwick/2.1/a b.zip")),
        bodyOf(with("notes", 3)),
        bodyOf(with("sha256", Json::array())),
    };
    for (const QByteArray& body : bodies)
        EXPECT_THROW(validateRelease(body, "tonwick"), nlohmann::json::exception) << body.toStdString();
}

TEST(ReleaseValidation, AcceptsWhatTheRulesAllow) {
    // Port 443 is the default for https and so equals no port, %54 is an encoded T, a subfolder
    // and a query may follow the version, and two dots within a longer name do not make a dot-dot
    // segment.
    const char* urls[] = {
        "https://downloads.larkmoor.org:443/utilities/tonwick/2.1/Tonwick-2.1.zip",
        "https://downloads.larkmoor.org/utilities/tonwick/2.1/%54onwick.zip",
        "https://downloads.larkmoor.org/utilities/tonwick/2.1/sub/Tonwick.zip?from=feed",
        "https://downloads.larkmoor.org/utilities/tonwick/2.1/Tonwick..2.1.zip",
    };
    for (const char* url : urls)
        EXPECT_NO_THROW(validateRelease(bodyOf(with("url", url)), "tonwick")) << url;
    std::string upperCase = goodChecksum;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& digit : upperCase)
        digit = static_cast<char>(std::toupper(static_cast<unsigned char>(digit)));
    EXPECT_NO_THROW(validateRelease(bodyOf(with("sha256", upperCase)), "tonwick"));
}

TEST(ReleaseValidation, RefusesRecordsThatAreNotAReleaseOfThisProduct) {
    struct Case {
        const char* name;
        Json record;
    };
    const std::string base = "https://downloads.larkmoor.org/utilities/tonwick/2.1/";
    // The version folder must equal the record's version as text: 2.1.0 is refused though it means
    // the same number, and 2.10 though it begins with 2.1. QUrl lowercases scheme and host as it
    // parses, so a check on the parsed address alone would let the capitals through. The last four
    // checksums keep a length of 64 bytes, so a length check cannot catch them: the Arabic-Indic
    // digit takes two bytes in UTF-8, which is why two digits are cut for it.
    const Case cases[] = {
        {"version that does not parse", with("version", "2.1b")},
        {"empty version", with("version", "")},
        {"plain http", with("url", "http://downloads.larkmoor.org/utilities/tonwick/2.1/T.zip")},
        {"scheme in capitals", with("url", "HTTPS://downloads.larkmoor.org/utilities/tonwick/2.1/T.zip")},
        {"download host in capitals",
         with("url", "https://DOWNLOADS.larkmoor.org/utilities/tonwick/2.1/T.zip")},
        {"another trusted host", with("url", "https://cdn.larkmoor.org/utilities/tonwick/2.1/T.zip")},
        {"untrusted host", with("url", "https://downloads.example.test/utilities/tonwick/2.1/T.zip")},
        {"another port", with("url", "https://downloads.larkmoor.org:8443/utilities/tonwick/2.1/T.zip")},
        {"user part", with("url", "https://me@downloads.larkmoor.org/utilities/tonwick/2.1/T.zip")},
        {"empty user part", with("url", "https://@downloads.larkmoor.org/utilities/tonwick/2.1/T.zip")},
        {"relative address", with("url", "utilities/tonwick/2.1/T.zip")},
        {"other product", with("url", "https://downloads.larkmoor.org/utilities/other/2.1/T.zip")},
        {"version written otherwise",
         with("url", "https://downloads.larkmoor.org/utilities/tonwick/2.1.0/T.zip")},
        {"version as a prefix", with("url", "https://downloads.larkmoor.org/utilities/tonwick/2.10/T.zip")},
        {"no utilities folder", with("url", "https://downloads.larkmoor.org/tonwick/2.1/T.zip")},
        {"file right below the version",
         with("url", "https://downloads.larkmoor.org/utilities/tonwick/2.1.zip")},
        {"dot-dot segment", with("url", base + "../../other/2.1/T.zip")},
        {"encoded dot-dot segment", with("url", base + "%2e%2E/T.zip")},
        {"dot segment", with("url", base + "./T.zip")},
        {"encoded slash", with("url", base + "a%2FT.zip")},
        {"encoded backslash", with("url", base + "a%5CT.zip")},
        {"encoded line feed", with("url", base + "a%0AT.zip")},
        {"encoded null", with("url", base + "a%00T.zip")},
        {"capital extension", with("url", base + "T.ZIP")},
        {"other extension", with("url", base + "T.tar.gz")},
        {"no extension", with("url", base + "zip")},
        {"trailing slash", with("url", base + "T.zip/")},
        {"63 digits", with("sha256", goodChecksum.substr(1))},
        {"65 digits", with("sha256", goodChecksum + "0")},
        {"letter beyond f", with("sha256", "g" + goodChecksum.substr(1))},
        {"space", with("sha256", " " + goodChecksum.substr(1))},
        {"line break", with("sha256", goodChecksum.substr(1) + "\n")},
        {"non-ASCII digit", with("sha256", goodChecksum.substr(2) + "\u0661")},
    };
    for (const Case& c : cases) {
        // Failures are recorded without leaving the loop, so one wrong case does not hide the
        // later ones. A JSON exception ends in the second handler and counts as a failure, because
        // these records must decode and then break a rule.
        try {
            validateRelease(bodyOf(c.record), "tonwick");
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const QorvelManagedInstallError& error) {
            EXPECT_EQ(error.errorCase(), QorvelManagedInstallError::invalidRelease) << c.name;
        } catch (const std::exception& error) {
            ADD_FAILURE() << c.name << ": " << error.what();
        }
    }
}

TEST(ReleaseValidation, ChecksTheHostAgainstTheGivenDownloadHost) {
    // With the default host this address is refused, as the case "another trusted host" shows; it
    // passes here because the third argument names its host.
    const Json record = with("url", "https://cdn.larkmoor.org/utilities/tonwick/2.1/T.zip");
    EXPECT_NO_THROW(validateRelease(bodyOf(record), "tonwick", "cdn.larkmoor.org"));
}

} // namespace
} // namespace tonwick
