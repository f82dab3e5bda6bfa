/*
 * Checks how the JSON answer to a disc lookup becomes a list of editions. The helpers build a
 * valid answer with one matching medium, a test changes one part of it, and editionsOf passes the
 * serialized result to buildEditions together with the disc id and the track numbers. The tests
 * separate three outcomes: an optional part that is absent leaves a field unset, a medium that is
 * not this disc is skipped, and a malformed part empties the whole result.
 */
#include "cd/Editions.h"

#include "EditionPrinters.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace tonwick {
namespace {

using Json = nlohmann::json;

// The id mixes upper and lower case, which lets OnlyMediaThatAreThisDisc derive a wrong id from it
// by lowering the letters.
const QString discID = QStringLiteral("xA2wQ9u1Zr_Lk8mN3pT6vYb0cD.-");
const std::vector<qint64> threeTracks = {1, 2, 3};

// nlohmann::json turns a braced list of pairs that start with a string into an object. Lists in
// this file are therefore spelled out with Json::array.
Json track(qint64 position, const char* title) {
    return {{"position", position}, {"title", title}};
}

// One release with one medium that carries the disc id and tracks 1 to 3.
Json release(const char* id = "8d3f6a1e-21a4-4c5e-9f6b-0a1b2c3d4e5f") {
    return {
        {"id", id},
        {"title", "Album"},
        {"artist-credit", Json::array({{{"name", "Band"}}})},
        {"media",
         Json::array({{{"position", 1},
                       {"discs", Json::array({{{"id", discID.toStdString()}}})},
                       {"tracks", Json::array({track(1, "One"), track(2, "Two"), track(3, "Three")})}}})}};
}

// Taking a vector makes a single release still come out as an array with one element.
Json answer(std::vector<Json> releases) {
    return {{"releases", releases}};
}

// Goes through dump(), which throws on text that is not valid UTF-8, so broken bodies have to be
// passed to buildEditions directly.
std::vector<AudioCDMetadata> editionsOf(const Json& body, const std::vector<qint64>& numbers = threeTracks) {
    return buildEditions(QByteArray::fromStdString(body.dump()), discID, numbers);
}

TEST(Editions, EveryFieldFromTheReleaseAndItsMedium) {
    // The id is in upper case while the expected one is in lower case; both parse to the same
    // QUuid.
    Json full = release("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    full["title"] = " Album ";
    // The joinphrase is put between the names as it stands, and nothing is trimmed: " A" + " feat.
    // " + "B" gives " A feat. B".
    full["artist-credit"] = Json::array({{{"name", " A"}, {"joinphrase", " feat. "}}, {{"name", "B"}}});
    full["barcode"] = " 0123456789012 ";
    full["date"] = " 1999-05 ";
    full["country"] = "GB";
    full["disambiguation"] = "remaster";
    full["release-group"] = {{"id", "1b2c3d4e-5f60-4718-8293-a4b5c6d7e8f9"}, {"first-release-date", "1998"}};
    full["label-info"] = Json::array({{{"label", {{"name", "Label"}}}, {"catalog-number", "CAT-1"}}});
    Json& medium = full["media"][0];
    medium["format"] = "CD";
    medium["track-count"] = 3;
    // This medium is first in the list but has position 2, so the expected disc number 2 can't
    // come from the list index.
    medium["position"] = 2;
    Json three = track(3, " Three ");
    three["artist-credit"] = Json::array({{{"name", " Guest "}}});
    Json two = track(2, "Two");
    // A credit of nothing but spaces counts as none, and the track takes the artist of the
    // release.
    two["artist-credit"] = Json::array({{{"name", "  "}}});
    // Listed as 3, 1, 2 to show that the tracks of the edition are sorted by position.
    medium["tracks"] = Json::array({three, track(1, "One"), two});
    // The second medium has no discs and yields no edition, but it still counts towards the disc
    // count of 2.
    full["media"].push_back({{"position", 1}, {"discs", Json::array()}, {"tracks", Json::array()}});

    AudioCDMetadata expected;
    expected.releaseID = QUuid("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}");
    // Titles keep their outer spaces, while the barcode and the date lose theirs.
    expected.title = " Album ";
    expected.artist = " A feat. B";
    expected.barcode = "0123456789012";
    // Tracks 1 and 2 fall back to the release artist with its leading space; the own credit of
    // track 3 is trimmed from " Guest " to "Guest".
    expected.tracks = {{1, "One", " A feat. B"}, {2, "Two", " A feat. B"}, {3, " Three ", "Guest"}};
    expected.releaseGroupID = QUuid("{1b2c3d4e-5f60-4718-8293-a4b5c6d7e8f9}");
    expected.firstReleaseDate = "1998";
    expected.editionDate = "1999-05";
    expected.country = "GB";
    expected.labels = {"Label"};
    expected.catalogNumbers = {"CAT-1"};
    expected.discNumber = 2;
    expected.discCount = 2;
    EXPECT_EQ(editionsOf(answer({full})), std::vector{expected});
}

TEST(Editions, NullOptionalKeysAreAbsent) {
    Json sparse = release();
    // A null has to act like a missing key here. For required keys such as the title it voids the
    // answer, as ABadPartVoidsTheWholeAnswer shows.
    for (const char* key : {"barcode", "date", "country", "disambiguation", "label-info", "release-group"})
        sparse[key] = nullptr;
    for (const char* key : {"position", "format", "track-count"})
        sparse["media"][0][key] = nullptr;
    // A null track credit falls back to the release artist, which the next line leaves empty, so
    // both artists come out as "".
    sparse["media"][0]["tracks"][0]["artist-credit"] = nullptr;
    // An empty credit list is accepted, whereas a release without the key voids the answer.
    sparse["artist-credit"] = Json::array();

    const auto editions = editionsOf(answer({sparse}));
    // Must be fatal, because the next line reads the first element.
    ASSERT_EQ(editions.size(), 1u);
    const AudioCDMetadata& edition = editions[0];
    EXPECT_EQ(edition.artist, "");
    EXPECT_EQ(edition.tracks[0].artist, "");
    EXPECT_FALSE(edition.barcode || edition.editionDate || edition.country || edition.releaseGroupID ||
                 edition.firstReleaseDate);
    EXPECT_TRUE(edition.labels.isEmpty() && edition.catalogNumbers.isEmpty());
    // Without a position the number falls back to 1, and the count stays unset rather than
    // becoming 1.
    EXPECT_EQ(edition.discNumber, 1);
    EXPECT_EQ(edition.discCount, std::nullopt);
}

// The first release is valid and matches, so a non-empty result would mean that the good part of a
// damaged answer had been kept.
TEST(Editions, ABadPartVoidsTheWholeAnswer) {
    struct Case {
        const char* name;
        std::function<void(Json&)> spoil; // applied to the second of two matching releases
    };
    // Required parts are removed, nulled or given a wrong type; optional ones are given a wrong
    // type, since null or absence would be allowed for them. The two bad release ids hold the
    // right 32 digits and fail for their notation alone: one lacks the hyphens, the other has
    // braces, a form that QUuid itself would parse.
    const Case cases[] = {
        {"no artist credit", [](Json& r) { r.erase("artist-credit"); }},
        {"null title", [](Json& r) { r["title"] = nullptr; }},
        {"release id not a UUID", [](Json& r) { r["id"] = "8d3f6a1e21a44c5e9f6b0a1b2c3d4e5f"; }},
        {"release id with braces", [](Json& r) { r["id"] = "{8d3f6a1e-21a4-4c5e-9f6b-0a1b2c3d4e5f}"; }},
        {"release group without id",
         [](Json& r) {
             // A group that is null counts as absent, but one that is an object must have an id.
             r["release-group"] = {{"first-release-date", "2001"}};
         }},
        {"release group id not a UUID",
         [](Json& r) {
             r["release-group"] = {{"id", "group"}};
         }},
        {"barcode a number", [](Json& r) { r["barcode"] = 123; }},
        {"disambiguation a number", [](Json& r) { r["disambiguation"] = 1; }},
        {"label without a name",
         [](Json& r) {
             // A label object needs a name, although an entry whose label is null or missing is
             // merely skipped.
             r["label-info"] = Json::array({{{"label", Json::object()}}});
         }},
        {"catalogue number a number",
         [](Json& r) {
             r["label-info"] = Json::array({{{"catalog-number", 7}}});
         }},
        {"credit without a name", [](Json& r) { r["artist-credit"] = Json::array({Json::object()}); }},
        {"null credit in the list", [](Json& r) { r["artist-credit"] = Json::array({nullptr}); }},
        {"media missing", [](Json& r) { r.erase("media"); }},
        {"medium format a number", [](Json& r) { r["media"][0]["format"] = 1; }},
        {"track count a string", [](Json& r) { r["media"][0]["track-count"] = "3"; }},
        {"medium position a fraction", [](Json& r) { r["media"][0]["position"] = 1.5; }},
        {"disc without id", [](Json& r) { r["media"][0]["discs"].push_back(Json::object()); }},
        {"track without title", [](Json& r) { r["media"][0]["tracks"][1].erase("title"); }},
        {"track position a string", [](Json& r) { r["media"][0]["tracks"][1]["position"] = "2"; }},
        {"track credits an object",
         [](Json& r) {
             // The braces make an object here, not a list of credits, and that wrong type is the
             // point of the case.
             r["media"][0]["tracks"][1]["artist-credit"] = {{"name", "x"}};
         }},
    };
    const char* const secondID = "0f0e0d0c-0b0a-4908-8706-050403020100";
    // Shows that the two releases give two editions before one is spoiled, so that an empty result
    // below can be put down to the spoiled part.
    ASSERT_EQ(editionsOf(answer({release(), release(secondID)})).size(), 2u);
    for (const Case& c : cases) {
        Json spoiled = release(secondID);
        c.spoil(spoiled);
        EXPECT_TRUE(editionsOf(answer({release(), spoiled})).empty()) << c.name;
    }
}

TEST(Editions, AnswersThatAreNoLookupGiveNothing) {
    // Raw text instead of Json values, since most of these can't be built with the helpers. The
    // last body contains the byte 0xFF, which never occurs in UTF-8.
    const char* const bodies[] = {"",
                                  "not json",
                                  "[]",
                                  "{}",
                                  R"({"releases": null})",
                                  R"({"releases": {}})",
                                  "{\"releases\": [\"\xff\"]}"};
    for (const char* body : bodies)
        EXPECT_TRUE(buildEditions(QByteArray(body), discID, threeTracks).empty()) << body;
    // The same answer gives an edition when the disc id is known. Without an id no medium can
    // match.
    EXPECT_TRUE(
        buildEditions(QByteArray::fromStdString(answer({release()}).dump()), std::nullopt, threeTracks)
            .empty());
}

// A medium matches when its discs contain the exact id and its track positions are the given
// numbers, each once and in any order. A mismatch gives no edition for that medium.
TEST(Editions, OnlyMediaThatAreThisDisc) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::vector<qint64> trackNumbers;
        bool matches;
    };
    // Starts from an empty list, because the release already carries the right id, which would
    // make the negative cases match.
    const auto discIDs = [](Json& r, std::vector<std::string> ids) {
        r["media"][0]["discs"] = Json::array();
        for (const auto& id : ids)
            r["media"][0]["discs"].push_back({{"id", id}});
    };
    // Disc ids are case-sensitive, so the lowered copy names another disc.
    const std::string lowered = discID.toLower().toStdString();
    const std::string other = "yA2wQ9u1Zr_Lk8mN3pT6vYb0cD.-";
    // Missing discs or tracks are well-formed here and mean no match. With positions 1, 2, 2 the
    // count of three is right, yet number 3 is not covered, so the last case must fail as well.
    const Case cases[] = {
        {"the disc among others",
         [&](Json& r) {
             discIDs(r, {other, discID.toStdString()});
         },
         threeTracks, true},
        {"id differing in case", [&](Json& r) { discIDs(r, {lowered}); }, threeTracks, false},
        {"id differing in one character", [&](Json& r) { discIDs(r, {other}); }, threeTracks, false},
        {"no discs", [](Json& r) { r["media"][0].erase("discs"); }, threeTracks, false},
        {"no tracks", [](Json& r) { r["media"][0].erase("tracks"); }, threeTracks, false},
        {"one track more", [](Json&) {}, {1, 2}, false},
        {"one track fewer", [](Json&) {}, {1, 2, 3, 4}, false},
        {"other numbers", [](Json&) {}, {1, 2, 4}, false},
        {"tracks listed out of order",
         [](Json& r) {
             r["media"][0]["tracks"] = Json::array({track(3, "c"), track(1, "a"), track(2, "b")});
         },
         threeTracks, true},
        {"a number twice", [](Json& r) { r["media"][0]["tracks"][2]["position"] = 2; }, threeTracks, false},
    };
    // A fresh release for each case keeps the changes from adding up.
    for (const Case& c : cases) {
        Json changed = release();
        c.change(changed);
        EXPECT_EQ(editionsOf(answer({changed}), c.trackNumbers).size(), c.matches ? 1u : 0u) << c.name;
    }
}

TEST(Editions, OneEditionPerMatchingMediumInAnswerOrder) {
    Json twoDiscs = release("11111111-1111-4111-8111-111111111111");
    // Copies the whole medium including the disc id, so both media match. The position and the
    // first title are then changed to tell the copies apart.
    twoDiscs["media"].push_back(twoDiscs["media"][0]);
    twoDiscs["media"][1]["position"] = 2;
    twoDiscs["media"][1]["tracks"][0]["title"] = "Second One";
    Json elsewhere = release("22222222-2222-4222-8222-222222222222");
    // This release has no matching medium, and the ones before and after it must still come
    // through.
    elsewhere["media"][0]["discs"] = Json::array();
    Json last = release("33333333-3333-4333-8333-333333333333");

    // Expected are both media of the first release, then the one of the last: 2 + 0 + 1 = 3
    // editions.
    const auto editions = editionsOf(answer({twoDiscs, elsewhere, last}));
    ASSERT_EQ(editions.size(), 3u);
    EXPECT_EQ(editions[0].discNumber, 1);
    EXPECT_EQ(editions[0].discCount, 2);
    EXPECT_EQ(editions[1].discNumber, 2);
    EXPECT_EQ(editions[1].discCount, 2);
    EXPECT_EQ(editions[1].tracks[0].title, "Second One");
    EXPECT_EQ(editions[2].releaseID, QUuid("{33333333-3333-4333-8333-333333333333}"));
}

TEST(Editions, DiscNumberAndCountFromTheMediumPosition) {
    struct Case {
        Json position;
        qint64 discNumber;
        std::optional<qint64> discCount;
    };
    // Positions below 1 are raised to 1, so -2 gives disc 1. The count is the number of media and
    // is not adjusted to the position: position 3 in a list of one gives disc 3 of 1. A null
    // position leaves the count unset.
    const Case cases[] = {{0, 1, 1}, {-2, 1, 1}, {1, 1, 1}, {3, 3, 1}, {nullptr, 1, std::nullopt}};
    for (const Case& c : cases) {
        Json changed = release();
        changed["media"][0]["position"] = c.position;
        const auto editions = editionsOf(answer({changed}));
        ASSERT_EQ(editions.size(), 1u) << c.position;
        EXPECT_EQ(editions[0].discNumber, c.discNumber) << c.position;
        EXPECT_EQ(editions[0].discCount, c.discCount) << c.position;
    }
}

// Labels and catalogue numbers get the same names and must follow the same rules.
TEST(Editions, LabelsAndCatalogueNumbersTrimmedUniqueInCodePointOrder) {
    const QString composed = QString::fromUtf8("\xc3\xa9t\xc3\xa9");     // "été" precomposed
    const QString decomposed = QString::fromUtf8("e\xcc\x81te\xcc\x81"); // the same, with combining accents
    const QString fullWidthA = QString::fromUtf8("\xef\xbc\xa1");        // U+FF21
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80"); // U+1F600: surrogates sort below U+FF21
    // " X " and "X" become one entry after trimming, the blank names vanish, and the two spellings
    // of the accented word count as equal. The order given here differs from the expected one, so
    // sorting is tested too.
    const std::vector<QString> names = {" X ", "X", "", "  ", "A", emoji, fullWidthA, composed, decomposed};
    Json labelled = release();
    labelled["label-info"] = Json::array();
    for (const QString& name : names)
        labelled["label-info"].push_back(
            {{"label", {{"name", name.toStdString()}}}, {"catalog-number", name.toStdString()}});
    // An entry with a null label, or with no keys at all, adds nothing and does not void the
    // answer.
    labelled["label-info"].push_back({{"label", nullptr}});
    labelled["label-info"].push_back(Json::object());

    const auto editions = editionsOf(answer({labelled}));
    ASSERT_EQ(editions.size(), 1u);
    // By first code point: U+0041, U+0058, U+00E9, U+FF21, U+1F600. Comparing UTF-16 units, as
    // QString does by default, would put the emoji before U+FF21. The comparison is by exact
    // characters, so the precomposed spelling has to be the one that is left.
    const QStringList expected = {"A", "X", composed, fullWidthA, emoji};
    EXPECT_EQ(editions[0].labels, expected);
    EXPECT_EQ(editions[0].catalogNumbers, expected);
}

} // namespace
} // namespace tonwick
