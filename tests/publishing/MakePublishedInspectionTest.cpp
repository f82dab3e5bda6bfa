/*
 * Builds publishable payloads from an identity, a source, track metadata and an audio measurement,
 * then checks their values and their JSON form. Each test starts from complete sample input and
 * changes just what it examines. A missing or non-finite required measurement yields no payload,
 * whereas unusable metadata is dropped or shortened and the payload is still built. Non-finite
 * numbers that get past the build are caught when the payload is encoded.
 */
#include "publishing/MakePublishedInspection.h"
#include "platform/json/JsonCoding.h"
#include "support/SampleReports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace tonwick {
namespace {

using json::Json;
using Metadata = PublishedInspection::Metadata;
using Source = PublishedInspection::Source;

const QString keyText = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// The key is made from the UTF-8 bytes of the text itself, 64 of them for keyText; the hex digits
// are not decoded to 32 bytes.
SigningKey signingKey(const QString& text = keyText) {
    return SigningKey(text.toUtf8());
}

Metadata sampleMetadata() {
    return {QStringLiteral("Song"), QStringLiteral("Artist"), QStringLiteral("Album"), 3, 1, 1999, {}};
}

std::optional<PublishedInspection>
build(const Metadata& metadata = sampleMetadata(),
      const AudioAuthenticity& measurement = test::completeMeasurement("f"),
      const QString& id = QString(64, u'a'), Source source = Source::local,
      const SigningKey& key = signingKey()) {
    return makePublishedInspection(id, source, metadata, measurement, key);
}

TEST(MakePublishedInspection, IdentifierIsHmacOfSourceAndIdentityUnderTheKeyText) {
    // "ab" repeated 32 times gives a 64-character identity, the same length as the default one.
    const QString identity = QString::fromLatin1(QByteArray("ab").repeated(32));
    const auto local = build(sampleMetadata(), test::completeMeasurement("f"), identity, Source::local);
    const auto cd = build(sampleMetadata(), test::completeMeasurement("f"), identity, Source::cd);
    ASSERT_TRUE(local && cd);
    // Fixed expected values pin the derivation: a change to the key bytes, the source text or the
    // way they are joined would give published items new identifiers. The two differ although just
    // the source was changed.
    EXPECT_EQ(local->id, QStringLiteral("c5fbb2963a4c5eef1d6e6703c62d558fa591eaf3921727a36334603671a42761"));
    EXPECT_EQ(cd->id, QStringLiteral("efdc38606c51f658aa9bc4e3b8031d047d8d9ec96c3d309c04eff074d0361ce3"));
    EXPECT_EQ(local->source, Source::local);
    EXPECT_EQ(cd->source, Source::cd);

    // Replacing each 0 by 1 changes the key but keeps its length and its hex form.
    const QString otherKey = QString(keyText).replace(u'0', u'1');
    // Only the measurement's argument differs from the first local build, so equal identifiers
    // show that the measurement plays no part in them.
    const auto again = build(sampleMetadata(), test::completeMeasurement("g"), identity);
    const auto otherlyKeyed = build(sampleMetadata(), test::completeMeasurement("f"), identity, Source::local,
                                    signingKey(otherKey));
    ASSERT_TRUE(again && otherlyKeyed);
    EXPECT_EQ(again->id, local->id);
    EXPECT_NE(otherlyKeyed->id, local->id);
    EXPECT_EQ(otherlyKeyed->id.size(), 64);
}

// Every case spoils one value of an otherwise complete measurement, so an unexpected payload
// points to that value's check. True peak and loudness must be finite as well as present.
TEST(MakePublishedInspection, MeasurementWithoutANeededValueGivesNothing) {
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(AudioAuthenticity&)> change;
    };
    const Case cases[] = {
        {"no true peak", [](AudioAuthenticity& m) { m.truePeak.reset(); }},
        {"no integrated loudness", [](AudioAuthenticity& m) { m.integratedLoudness.reset(); }},
        {"infinite true peak", [&](AudioAuthenticity& m) { m.truePeak = infinity; }},
        {"NaN true peak", [&](AudioAuthenticity& m) { m.truePeak = nan; }},
        {"infinite loudness", [&](AudioAuthenticity& m) { m.integratedLoudness = -infinity; }},
        {"no track dynamics", [](AudioAuthenticity& m) { m.trackDynamics.reset(); }},
        {"no minimum PSR", [](AudioAuthenticity& m) { m.trackDynamics->minimumPSR.reset(); }},
        {"no classic DR", [](AudioAuthenticity& m) { m.trackDynamics->classicDR.reset(); }},
        {"no loudness range", [](AudioAuthenticity& m) { m.loudnessRange.reset(); }},
        {"no spectrum", [](AudioAuthenticity& m) { m.spectrum.reset(); }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one case's change from hiding a missing check in the
        // next.
        AudioAuthenticity measurement = test::completeMeasurement("f");
        c.change(measurement);
        EXPECT_FALSE(build(sampleMetadata(), measurement)) << c.name;
    }
}

TEST(MakePublishedInspection, ValuesAreCopiedAndDerived) {
    AudioAuthenticity measurement = test::completeMeasurement("f");
    measurement.truePeak = -1.0;
    measurement.integratedLoudness = -14.0;
    measurement.decodedDSD = true;
    // The measurement lists decibels, nyquist and then the possible source rate. The payload's
    // spectrum, compared below, begins with the band width and nyquist, so the initialisers are
    // not interchangeable.
    measurement.spectrum = AudioAuthenticity::Spectrum{{0, -1.5, -2.25, -60}, 24000, 22050};
    measurement.measuredAt = Timestamp{0};
    const auto payload = build(sampleMetadata(), measurement);
    ASSERT_TRUE(payload);
    // The ratio is true peak minus integrated loudness: -1 - (-14) = 13.
    EXPECT_EQ(payload->plr, 13.0);
    EXPECT_EQ(payload->peak, -1.0);
    EXPECT_EQ(payload->loudness, -14.0);
    // This and the following values that the test didn't set come from the sample measurement.
    EXPECT_EQ(payload->lra, 5.5);
    EXPECT_EQ(payload->psr, 7.25);
    EXPECT_EQ(payload->dr, 8);
    EXPECT_EQ(payload->sampleRate, 44100);
    EXPECT_EQ(payload->channels, 2);
    EXPECT_EQ(payload->codec, QStringLiteral("FLAC"));
    EXPECT_EQ(payload->bitDepth, QStringLiteral("16-bit"));
    EXPECT_TRUE(payload->decodedDSD);
    EXPECT_FALSE(payload->assessedCutoff);
    // A zero Timestamp becomes 978307200, so the conversion adds that many seconds. The later
    // value of 12.75 becomes 978307212.75 and keeps its fraction.
    EXPECT_EQ(payload->measuredAt, 978307200.0);
    EXPECT_EQ(payload->spectrum, (PublishedInspection::Spectrum{250, 24000, {0, -1.5, -2.25, -60}, 22050}));

    measurement.truePeak = -20.0;
    measurement.measuredAt = Timestamp{12.75};
    measurement.spectrum = AudioAuthenticity::Spectrum{{}, 22050, std::nullopt};
    const auto quiet = build(sampleMetadata(), measurement);
    ASSERT_TRUE(quiet);
    // -20 - (-14) would be -6; a negative ratio is raised to 0.
    EXPECT_EQ(quiet->plr, 0.0);
    EXPECT_EQ(quiet->measuredAt, 978307212.75);
    // The band width is 250 even with no decibel values, so it isn't worked out from their number.
    EXPECT_EQ(quiet->spectrum.bandWidth, 250);
    EXPECT_EQ(quiet->spectrum.possibleSourceRate, std::nullopt);
}

// The cases sit on both sides of each limit: tracks 1 to 9999, discs 1 to 999 and years 1000 to
// 9999. A number outside its range is omitted without rejecting the payload, and an absent one
// stays absent.
TEST(MakePublishedInspection, NumbersOutsideTheirRangesAreLeftOut) {
    struct Case {
        std::optional<qint64> trackNumber, discNumber, year;
        std::optional<qint64> expectedTrack, expectedDisc, expectedYear;
    };
    const Case cases[] = {
        {0, 0, 999, {}, {}, {}},  {10000, 1000, 10000, {}, {}, {}},
        {1, 1, 1000, 1, 1, 1000}, {9999, 999, 9999, 9999, 999, 9999},
        {-1, -5, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        Metadata metadata = sampleMetadata();
        metadata.trackNumber = c.trackNumber;
        metadata.discNumber = c.discNumber;
        metadata.year = c.year;
        const auto payload = build(metadata);
        ASSERT_TRUE(payload);
        // The -99 appears only in the failure message, in place of an absent input.
        EXPECT_EQ(payload->trackNumber, c.expectedTrack) << c.trackNumber.value_or(-99);
        EXPECT_EQ(payload->discNumber, c.expectedDisc) << c.discNumber.value_or(-99);
        EXPECT_EQ(payload->year, c.expectedYear) << c.year.value_or(-99);
    }
}

TEST(MakePublishedInspection, TextsAreCleanedWithTheirOwnLimits) {
    Metadata metadata = sampleMetadata();
    metadata.title = QString(3000, u't');
    // The tab and 2047 letters make 2048 characters. The result has just the letters, so the
    // leading tab is removed and the rest fits the limit.
    metadata.artist = u'\t' + QString(2047, u'a');
    // A text of nothing but spaces is cleaned to an empty one.
    metadata.album = QStringLiteral("   ");
    AudioAuthenticity measurement = test::completeMeasurement("f");
    // The codec has a shorter limit than the titles: 70 characters are cut to 64.
    measurement.codec = QString(70, u'c');
    measurement.bitDepth = QStringLiteral("  ");
    const auto payload = build(metadata, measurement);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->title, QString(2048, u't'));
    EXPECT_EQ(payload->artist, QString(2047, u'a'));
    EXPECT_EQ(payload->album, QString());
    EXPECT_EQ(payload->codec, QString(64, u'c'));
    EXPECT_EQ(payload->bitDepth, QString()); // present, empty

    // Bit depth has the shortest limit here, cutting 40 characters to 32. Once reset it stays
    // absent, unlike the blank text above, which stays present but empty.
    measurement.bitDepth = QString(40, u'b');
    EXPECT_EQ(build(metadata, measurement)->bitDepth, QString(32, u'b'));
    measurement.bitDepth.reset();
    EXPECT_EQ(build(metadata, measurement)->bitDepth, std::nullopt);
}

// The limit applies to the input positions, before blank entries are dropped. Of 40 entries,
// positions 0 to 31 are considered; the first three clean to nothing, which leaves 29, from CAT-3
// to CAT-31. Counting kept entries instead would have gone on to CAT-34.
TEST(MakePublishedInspection, OnlyTheFirst32CatalogueNumbersAreLookedAt) {
    Metadata metadata = sampleMetadata();
    // A space, a zero-width space and a null string: three different inputs that all count as
    // blank.
    metadata.catalogNumbers = {QStringLiteral(" "), QStringLiteral("\u200B"), QString()};
    for (int i = 3; i < 40; ++i)
        metadata.catalogNumbers.append(QStringLiteral("CAT-%1").arg(i));
    metadata.catalogNumbers[5] = QString(300, u'x');
    const auto payload = build(metadata);
    ASSERT_TRUE(payload);
    ASSERT_EQ(payload->catalogNumbers.size(), 29);
    EXPECT_EQ(payload->catalogNumbers.first(), QStringLiteral("CAT-3"));
    // Input position 5 moves to 2 once the three blanks are gone, and its 300 characters are cut
    // to 256.
    EXPECT_EQ(payload->catalogNumbers[2], QString(256, u'x'));
    EXPECT_EQ(payload->catalogNumbers.last(), QStringLiteral("CAT-31"));
}

// Absent optional values must leave their keys out altogether instead of appearing as null. The
// first payload lacks several of them; the second fills them in, so the difference in size can be
// checked.
TEST(PublishedInspection, JsonHasThePayloadKeysAndNoNulls) {
    AudioAuthenticity measurement = test::completeMeasurement("f");
    measurement.spectrum->decibels = {0.0, -3.5, -20.25};
    measurement.bitDepth.reset();
    Metadata metadata = sampleMetadata();
    metadata.discNumber.reset();
    metadata.catalogNumbers = {QStringLiteral("CAT 1")};
    const Json sparse = build(metadata, measurement)->toJson();
    std::vector<std::string> keys;
    for (const auto& item : sparse.items())
        keys.push_back(item.key());
    // The comparison depends on order, so the expected keys are listed alphabetically, as items()
    // yields them. bitDepth, discNumber and measuredAt are missing because they have no value.
    EXPECT_EQ(keys, (std::vector<std::string>{"album",
                                              "artist",
                                              "assessedCutoff",
                                              "catalogNumbers",
                                              "channels",
                                              "codec",
                                              "decodedDSD",
                                              "dr",
                                              "id",
                                              "loudness",
                                              "lra",
                                              "peak",
                                              "plr",
                                              "psr",
                                              "sampleRate",
                                              "source",
                                              "spectrum",
                                              "title",
                                              "trackNumber",
                                              "year"}));
    EXPECT_EQ(sparse.at("source"), "local");
    EXPECT_EQ(sparse.at("catalogNumbers"), Json::array({"CAT 1"}));
    // Checks the number's type as well, since a floating-point 8.0 would compare equal to 8.
    EXPECT_TRUE(sparse.at("dr").is_number_integer());
    EXPECT_TRUE(sparse.at("trackNumber").is_number_integer());
    // The rule holds inside the nested object too: with no possible source rate, that key is left
    // out.
    EXPECT_EQ(sparse.at("spectrum"),
              Json::parse(R"({"bandWidth":250.0,"nyquist":22050.0,"decibels":[0.0,-3.5,-20.25]})"));

    measurement.bitDepth = QStringLiteral("24-bit");
    measurement.measuredAt = Timestamp{0.5};
    measurement.spectrum->possibleSourceRate = 44100;
    const Json full = build(sampleMetadata(), measurement, QString(64, u'a'), Source::cd)->toJson();
    // The three extra keys are bitDepth, measuredAt and discNumber; possibleSourceRate lies inside
    // spectrum and doesn't count here. The sum also needs catalogNumbers to be written when its
    // list is empty, as it is in the sample metadata.
    EXPECT_EQ(full.size(), sparse.size() + 3);
    EXPECT_EQ(full.at("source"), "cd");
    EXPECT_EQ(full.at("bitDepth"), "24-bit");
    EXPECT_EQ(full.at("measuredAt"), 978307200.5);
    EXPECT_EQ(full.at("spectrum").at("possibleSourceRate"), 44100.0);
}

// JSON has no notation for infinity or NaN, so toJson throws instead of writing a substitute. One
// case uses a top-level number and the other an element of the decibel list.
TEST(PublishedInspection, NonFiniteNumbersFailToEncode) {
    AudioAuthenticity measurement = test::completeMeasurement("f");
    measurement.trackDynamics->minimumPSR = std::numeric_limits<double>::infinity();
    const auto psr = build(sampleMetadata(), measurement);
    ASSERT_TRUE(psr); // only true peak and loudness are tested for finiteness when building
    EXPECT_THROW(psr->toJson(), Json::exception);

    // Starting afresh removes the infinite PSR, which would otherwise cause the second throw by
    // itself.
    measurement = test::completeMeasurement("f");
    measurement.spectrum->decibels[1] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(build(sampleMetadata(), measurement)->toJson(), Json::exception);
}

} // namespace
} // namespace tonwick
