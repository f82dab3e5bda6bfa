/*
 * Checks the report value itself: its JSON form in both directions, its equality, and the texts
 * and sort keys derived from it. The tests start from a complete sample and change single fields,
 * so a differing result points at the field just changed. Round trips go through dumped text
 * rather than the Json value alone, which also covers how numbers and strings are written.
 */
#include "reports/TonwickReport.h"
#include "platform/files/LocalPath.h"
#include "platform/json/JsonReader.h"
#include "support/JsonDocuments.h"
#include "support/SampleReports.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tonwick {
namespace {

using json::Json;

TEST(TonwickReport, JsonRoundTripWritesOnlyPresentFields) {
    TonwickReport report = test::makeReport({.seed = "a"});
    const Json written = report.toJson();
    EXPECT_EQ(written.size(), 7u); // absent optionals are left out
    EXPECT_EQ(written.at("source"), "local");
    EXPECT_FALSE(written.contains("publicID"));
    EXPECT_FALSE(written.contains("awaitingAutomaticPublication"));
    // An empty list is still written, because decoding refuses metadata without this key.
    EXPECT_EQ(written.at("metadata").at("catalogNumbers"), Json::array());
    EXPECT_FALSE(written.at("metadata").contains("discNumber"));
    EXPECT_EQ(TonwickReport::fromJson(Json::parse(written.dump())), report);

    report.source = PublishedInspection::Source::cd;
    report.originalFile.reset();
    report.publicID = "p";
    report.albumArtist = "Various";
    // A stored false has to be written, since it differs from an absent value when reports are
    // compared.
    report.awaitingAutomaticPublication = false;
    report.metadata.catalogNumbers = {"CAT 1", "CAT 2"};
    const Json full = report.toJson();
    EXPECT_EQ(full.at("source"), "cd");
    EXPECT_EQ(full.at("awaitingAutomaticPublication"), false);
    EXPECT_EQ(TonwickReport::fromJson(Json::parse(full.dump())), report);
}

TEST(TonwickReport, FastReaderReadsEncodedReportsExactly) {
    TonwickReport report = test::makeReport({.seed = "a"});
    // These values are hard to carry through text: one needs 16 digits, 5e-324 is the smallest
    // positive double, and the last is a negative zero.
    report.measurement.spectrum->decibels = {0.1, -1e-7, -99.99999999999999, 5e-324, -0.0};
    // The literal is split because a hex escape takes in every hex digit that follows, so the "c"
    // of "ck" would become part of "\xa4". The quotes, line break and backslash need escaping in
    // JSON, and the last character takes four bytes in UTF-8.
    report.metadata.title = QString::fromUtf8("Tr\xc3\xa4"
                                              "ck \"one\"\n\\ \xf0\x9f\x8e\xb5");
    const std::string text = report.toJson().dump();
    // The fast reader is held to the result of the ordinary parser on the same text.
    EXPECT_TRUE(test::sameDocument(json::readJson(text), Json::parse(text)));
    EXPECT_EQ(TonwickReport::fromJson(json::readJson(text)), report);
}

TEST(TonwickReport, FileUrlKeepsBytesThatAreNotUtf8) {
    TonwickReport report = test::makeReport({.seed = "a"});
    // The name mixes valid UTF-8, a byte that is not, and "#", "?" and "%", which have a meaning
    // of their own in a URL and must be escaped to stay in the path.
    const QByteArray path("/home/a/My Music/caf\xc3\xa9 \xff#?%.flac");
    report.originalFile = fileUrlFromPathBytes(path);
    const Json written = report.toJson();
    const std::string text = written.at("originalFile").get<std::string>();
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // prefix.
    EXPECT_EQ(text.rfind("file:///home/a/My%20Music/", 0), 0u) << text;
    EXPECT_NE(text.find("%FF"), std::string::npos) << text;
    const TonwickReport read = TonwickReport::fromJson(Json::parse(written.dump()));
    EXPECT_EQ(localPathBytes(*read.originalFile), path);
    EXPECT_EQ(read, report);
}

TEST(TonwickReport, DecodingFailures) {
    const Json valid = test::makeReport({.seed = "a"}).toJson();
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        bool decodes;
    };
    // Null stands for an absent value in optional fields and decodes, while a wrong type does not,
    // even in an optional field. Unknown keys are ignored.
    const Case cases[] = {
        {"missing catalogNumbers", [](Json& j) { j["metadata"].erase("catalogNumbers"); }, false},
        {"missing title", [](Json& j) { j["metadata"].erase("title"); }, false},
        {"null trackNumber", [](Json& j) { j["metadata"]["trackNumber"] = nullptr; }, true},
        {"float trackNumber", [](Json& j) { j["metadata"]["trackNumber"] = 1.5; }, false},
        {"unknown source", [](Json& j) { j["source"] = "file"; }, false},
        {"missing isPrivate", [](Json& j) { j.erase("isPrivate"); }, false},
        {"missing duration", [](Json& j) { j.erase("duration"); }, false},
        {"string duration", [](Json& j) { j["duration"] = "1"; }, false},
        {"null publicID", [](Json& j) { j["publicID"] = nullptr; }, true},
        {"numeric albumArtist", [](Json& j) { j["albumArtist"] = 3; }, false},
        {"relative originalFile", [](Json& j) { j["originalFile"] = "music/a.flac"; }, false},
        {"invalid originalFile", [](Json& j) { j["originalFile"] = "file:///a b%zz"; }, false},
        {"unknown keys ignored",
         [](Json& j) {
             j["extra"] = {1, 2};
         },
         true},
        {"measurement without decodedDSD", [](Json& j) { j["measurement"].erase("decodedDSD"); }, false},
        {"not an object", [](Json& j) { j = Json::array(); }, false},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh copy, so no change carries over into the next.
        Json changed = valid;
        c.change(changed);
        bool decoded = true;
        try {
            TonwickReport::fromJson(changed);
        } catch (const Json::exception&) {
            // Only JSON exceptions count as a refusal. Anything else, for example from a bad file
            // URL, would escape and fail the test.
            decoded = false;
        }
        EXPECT_EQ(decoded, c.decodes) << c.name;
    }
    // The table only shows that null decodes; this shows that it decodes to no track number.
    const TonwickReport withNull = [&] {
        Json changed = valid;
        changed["metadata"]["trackNumber"] = nullptr;
        return TonwickReport::fromJson(changed);
    }();
    EXPECT_FALSE(withNull.metadata.trackNumber);
}

TEST(TonwickReport, NonFiniteNumbersCannotBeEncoded) {
    TonwickReport report = test::makeReport({.seed = "a"});
    report.duration = std::numeric_limits<double>::infinity();
    EXPECT_THROW(report.toJson(), Json::exception);
    // The duration is made finite again so that the second throw can only come from the peak.
    report.duration = 1;
    report.measurement.truePeak = std::nan("");
    EXPECT_THROW(report.toJson(), Json::exception);
}

TEST(TonwickReport, Equality) {
    const TonwickReport report = test::makeReport({.seed = "a"});
    TonwickReport other = report;
    other.awaitingAutomaticPublication = false;
    EXPECT_NE(report, other); // absent is not false

    other = report;
    // This spells "é" as "e" with a combining accent and the other title uses the single
    // character. The code points differ, but the texts count as equal.
    other.metadata.title = QString::fromUtf8("Cafe\xcc\x81");
    TonwickReport composed = report;
    composed.metadata.title = QString::fromUtf8("Caf\xc3\xa9");
    EXPECT_EQ(other, composed); // canonically equivalent texts

    other = report;
    other.metadata.title = "A";
    composed.metadata.title = "a";
    // Equality allows for equivalent spellings only; upper and lower case stay different.
    EXPECT_NE(other, composed);

    other = report;
    other.duration = std::nan("");
    // NaN never equals itself, so a report holding one is not even equal to itself.
    EXPECT_NE(other, other);

    other = report;
    // An empty public ID is present and therefore differs from none at all.
    other.publicID = "";
    EXPECT_NE(report, other);
}

TEST(TonwickReport, MissingMeasurementsInFixedOrder) {
    TonwickReport report = test::makeReport({.seed = "a"});
    EXPECT_TRUE(report.missingMeasurements().isEmpty());
    EXPECT_TRUE(report.isComplete());

    report.measurement.integratedLoudness.reset();
    // PLR is worked out from loudness and true peak, so losing the loudness alone reports two
    // names.
    EXPECT_EQ(report.missingMeasurements(), QStringList({"PLR", "Integrated loudness"}));
    EXPECT_FALSE(report.isComplete());

    TonwickReport bare = test::makeReport({.seed = "b"});
    AudioAuthenticity& m = bare.measurement;
    // The dynamics are present but hold no values, and further down the spectrum is there without
    // bands. Both must count as missing. Integrated loudness is kept, so PLR is listed only
    // because the true peak is gone.
    m.trackDynamics = AudioAuthenticity::TrackDynamics{};
    m.loudnessRange.reset();
    m.truePeak.reset();
    m.spectrum->decibels.clear();
    EXPECT_EQ(bare.missingMeasurements(), QStringList({"PLR", "Minimum PSR", "Classic DR", "Loudness range",
                                                       "True peak", "Frequency spectrum"}));
    m.trackDynamics.reset();
    m.spectrum.reset();
    m.integratedLoudness.reset();
    // Dropping the whole structures gives the same six names as their empty forms, and the
    // loudness removed here makes seven.
    EXPECT_EQ(bare.missingMeasurements().size(), 7);
    EXPECT_FALSE(bare.isComplete());

    TonwickReport partial = test::makeReport({.seed = "c"});
    partial.measurement.trackDynamics->classicDR.reset();
    EXPECT_EQ(partial.missingMeasurements(), QStringList({"Classic DR"}));
    EXPECT_FALSE(partial.isComplete());
}

TEST(TonwickReport, FormatSummaryAndDisplayArtist) {
    const QLocale saved;
    // The rate is written by the default locale's rules, so it is fixed here to get a point in
    // "44.1".
    QLocale::setDefault(QLocale("en_US"));
    TonwickReport report = test::makeReport({.seed = "a"});
    report.measurement.sampleRate = 96000;
    report.measurement.bitDepth = "24-bit";
    EXPECT_EQ(report.formatSummary(), QStringLiteral("FLAC · 24-bit · 96 kHz · Stereo"));
    // A missing bit depth drops out together with its separator.
    report.measurement.bitDepth.reset();
    report.measurement.channels = 6;
    EXPECT_EQ(report.formatSummary(), QStringLiteral("FLAC · 96 kHz · 6 channels"));
    report.measurement.channels = 1;
    report.measurement.sampleRate = 44100;
    EXPECT_EQ(report.formatSummary(), QStringLiteral("FLAC · 44.1 kHz · Mono"));
    QLocale::setDefault(saved);

    report.metadata.artist = " Artist ";
    EXPECT_EQ(report.displayArtist(), QStringLiteral(" Artist "));
    // An album artist of blanks only counts as none, so the artist is shown, untrimmed. A usable
    // album artist is trimmed.
    report.albumArtist = "  \n";
    EXPECT_EQ(report.displayArtist(), QStringLiteral(" Artist "));
    report.albumArtist = " Various ";
    EXPECT_EQ(report.displayArtist(), QStringLiteral("Various"));
}

TEST(TonwickReport, SortKeys) {
    TonwickReport report = test::makeReport({.seed = "a"});
    report.measurement.truePeak = -12.0;
    report.measurement.integratedLoudness = -10.0;
    // True peak minus loudness would be -12 + 10 = -2, and the key stops at zero.
    EXPECT_EQ(report.plrSortValue(), 0.0);
    EXPECT_EQ(report.psrSortValue(), 7.25);
    EXPECT_EQ(report.drSortValue(), 8);
    EXPECT_EQ(report.trackSortValue(), 1);
    // The sample has no disc number, and its key is then 1, so such tracks sort with those of the
    // first disc.
    EXPECT_EQ(report.discSortValue(), 1);
    EXPECT_EQ(report.analyzedSortValue(), Timestamp{780000000.125});

    TonwickReport bare = test::makeReport({.seed = "b"});
    bare.measurement.truePeak.reset();
    bare.measurement.trackDynamics.reset();
    bare.measurement.measuredAt.reset();
    bare.metadata.trackNumber.reset();
    bare.metadata.discNumber = 2;
    // Missing loudness figures take the lowest possible key and come last when the highest value
    // leads. A missing track number takes the highest key instead, which puts it last in ascending
    // track order.
    const double minusInfinity = -std::numeric_limits<double>::infinity();
    EXPECT_EQ(bare.plrSortValue(), minusInfinity);
    EXPECT_EQ(bare.psrSortValue(), minusInfinity);
    EXPECT_EQ(bare.drSortValue(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(bare.trackSortValue(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(bare.discSortValue(), 2);
    // An undated report sorts as the oldest, which agrees with a newest-first list that ends in
    // the undated ones.
    EXPECT_EQ(bare.analyzedSortValue(), Timestamp::distantPast());
}

} // namespace
} // namespace tonwick
