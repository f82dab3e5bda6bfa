/*
 * Checks that a record survives the trip to JSON text and back, that decoding refuses malformed
 * input, and that the measurement summary derives its values under a fixed rule. Two builders
 * supply the data: one sets just the required fields, the other starts from it and adds the
 * optional ones. The decoding cases encode the full record, alter keys of the resulting object and
 * decode again, so a failure can be traced to the altered key. Tests share no state, as each
 * builds its own records.
 */
#include "analysis/AudioAuthenticity.h"

#include "CommaDecimalLocale.h"
#include "platform/json/JsonCoding.h"

#include <gtest/gtest.h>

#include <limits>

namespace tonwick {
namespace {

using json::Json;

AudioAuthenticity minimalRecord() {
    AudioAuthenticity record;
    record.codec = "FLAC";
    record.sampleRate = 44100;
    record.channels = 2;
    record.fingerprint = QString(64, QLatin1Char('a'));
    return record;
}

// Values carry many significant digits on purpose: -3.0000000000000004 is the double next to -3,
// so a writer that rounds even the last digit breaks the equality checks.
AudioAuthenticity fullRecord() {
    AudioAuthenticity record = minimalRecord();
    record.sampleRate = 96000;
    record.bitDepth = "24-bit";
    record.decodedDSD = true;
    record.assessedCutoff = true;
    record.spectrum = AudioAuthenticity::Spectrum{{0.0, -3.0000000000000004, -100.0}, 48000, 44100};
    record.integratedLoudness = -14.123456789012345;
    record.loudnessRange = 6.7;
    record.truePeak = -0.1;
    record.fileStamp = {1234567890123LL, Timestamp{789456123.456789}};
    record.trackDynamics = AudioAuthenticity::TrackDynamics{8.25, 9};
    record.measuredAt = Timestamp{800000000.1234567};
    return record;
}

// Passes through text rather than handing the Json object straight back, so number formatting and
// parsing are covered too.
AudioAuthenticity roundTrip(const AudioAuthenticity& record) {
    return AudioAuthenticity::fromJson(Json::parse(record.toJson().dump()));
}

TEST(AudioAuthenticityCoding, MinimalRecordWritesOnlyTheRequiredKeys) {
    const Json object = minimalRecord().toJson();
    std::vector<std::string> keys;
    for (const auto& item : object.items())
        keys.push_back(item.key());
    // Sorting keeps the comparison independent of the order in which the object lists its keys.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"assessedCutoff", "channels", "codec", "decodedDSD",
                                              "fileStamp", "fingerprint", "sampleRate"}));
    // An empty stamp is still written, because decoding throws when the key is absent.
    EXPECT_EQ(object["fileStamp"], Json::object());
    // The decoder refuses 2.0 for this key, so the writer has to emit a true integer.
    EXPECT_TRUE(object["channels"].is_number_integer());
    EXPECT_EQ(roundTrip(minimalRecord()), minimalRecord());
}

TEST(AudioAuthenticityCoding, FullRecordRoundTripsExactly) {
    const AudioAuthenticity record = fullRecord();
    EXPECT_EQ(roundTrip(record), record);
    const Json object = record.toJson();
    EXPECT_TRUE(object["fileStamp"]["size"].is_number_integer());
    EXPECT_TRUE(object["trackDynamics"]["classicDR"].is_number_integer());
    EXPECT_DOUBLE_EQ(object["measuredAt"].get<double>(), 800000000.1234567);
}

TEST(AudioAuthenticityCoding, NullAndMissingOptionalsReadAsAbsent) {
    Json object = fullRecord().toJson();
    // Absence has two accepted spellings, an explicit null and a missing key; two fields are tried
    // with each.
    object["bitDepth"] = nullptr;
    object["spectrum"] = nullptr;
    object.erase("trackDynamics");
    object.erase("measuredAt");
    object["unknown"] = "ignored";
    const AudioAuthenticity decoded = AudioAuthenticity::fromJson(object);
    EXPECT_FALSE(decoded.bitDepth);
    EXPECT_FALSE(decoded.spectrum);
    EXPECT_FALSE(decoded.trackDynamics);
    EXPECT_FALSE(decoded.measuredAt);
    EXPECT_EQ(decoded.fingerprint, fullRecord().fingerprint);
}

TEST(AudioAuthenticityCoding, RejectsMissingRequiredKeysAndWrongTypes) {
    struct Case {
        const char* key;
        Json value; // null means the key is removed
    };
    // No value is converted: 2.0 is refused as a channel count although it is whole, and 1 does
    // not pass for true. 1LL << 40 is a valid 64-bit JSON integer but exceeds a 32-bit int, so it
    // must throw instead of being truncated.
    const Case cases[] = {
        {"decodedDSD", nullptr},     {"assessedCutoff", nullptr},
        {"fileStamp", nullptr},      {"codec", 5},
        {"sampleRate", "44100"},     {"channels", 2.0},
        {"channels", "2"},           {"decodedDSD", 1},
        {"spectrum", Json::array()}, {"measuredAt", "today"},
        {"fingerprint", nullptr},    {"channels", 1LL << 40},
    };
    for (const Case& c : cases) {
        // A fresh valid object per case leaves one bad key as the only possible cause of the
        // throw.
        Json object = fullRecord().toJson();
        if (c.value.is_null())
            object.erase(c.key);
        else
            object[c.key] = c.value;
        EXPECT_THROW(AudioAuthenticity::fromJson(object), Json::exception)
            << c.key << " = " << c.value.dump();
    }
    EXPECT_THROW(AudioAuthenticity::fromJson(Json::array()), Json::exception);
}

TEST(AudioAuthenticityCoding, NestedRecordsAreStrict) {
    Json object = fullRecord().toJson();
    object["spectrum"].erase("possibleSourceRate");
    EXPECT_FALSE(AudioAuthenticity::fromJson(object).spectrum->possibleSourceRate);
    // The edits add up. The object already lacks possibleSourceRate, which was just shown to
    // decode, so this throw comes from decibels.
    object["spectrum"].erase("decibels");
    EXPECT_THROW(AudioAuthenticity::fromJson(object), Json::exception);

    object = fullRecord().toJson();
    object["trackDynamics"]["classicDR"] = 9.5;
    EXPECT_THROW(AudioAuthenticity::fromJson(object), Json::exception);
    object["trackDynamics"] = Json::object();
    // An empty object yields a present value with nothing in it, which is different from the
    // absent optional that null or a missing key gives.
    EXPECT_EQ(AudioAuthenticity::fromJson(object).trackDynamics, AudioAuthenticity::TrackDynamics{});
}

TEST(AudioAuthenticityCoding, NonFiniteNumbersFailToEncode) {
    const double values[] = {std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (double value : values) {
        AudioAuthenticity record = fullRecord();
        record.truePeak = value;
        EXPECT_THROW(record.toJson(), Json::exception);
        // Rebuilt before each change, or the bad value set earlier would cause the next throw as
        // well.
        record = fullRecord();
        record.spectrum->decibels.push_back(value);
        EXPECT_THROW(record.toJson(), Json::exception);
        record = fullRecord();
        record.fileStamp.modified = Timestamp{value};
        EXPECT_THROW(record.toJson(), Json::exception);
    }
}

TEST(AudioAuthenticityCoding, WrittenTextReadsBackInCommaDecimalLocale) {
    const test::CommaDecimalLocale locale;
    // If the locale could not be activated, the checks below would pass without testing anything.
    ASSERT_TRUE(locale.isActive());
    const AudioAuthenticity record = fullRecord();
    const std::string text = record.toJson().dump();
    EXPECT_NE(text.find("\"truePeak\":-0.1"), std::string::npos) << text;
    EXPECT_EQ(AudioAuthenticity::fromJson(Json::parse(text)), record);
}

TEST(MeasurementSummary, PlrRule) {
    struct Case {
        std::optional<double> truePeak, loudness;
        std::optional<double> plr;
    };
    // plr is true peak minus loudness, floored at zero: -0.5 - (-9.0) = 8.5, while -12.0 - (-10.0)
    // = -2 becomes 0. An infinite peak counts as no peak.
    const Case cases[] = {
        {-0.5, -9.0, 8.5},
        {-12.0, -10.0, 0.0},
        {-0.5, std::nullopt, std::nullopt},
        {std::nullopt, -9.0, std::nullopt},
        {std::numeric_limits<double>::infinity(), -9.0, std::nullopt},
    };
    for (const Case& c : cases) {
        AudioAuthenticity record = fullRecord();
        record.truePeak = c.truePeak;
        record.integratedLoudness = c.loudness;
        const auto summary = record.measurementSummary();
        EXPECT_EQ(summary.plr, c.plr);
        EXPECT_EQ(summary.trackDynamics, record.trackDynamics);
        if (c.plr) {
            EXPECT_EQ(summary.truePeak, c.truePeak);
            EXPECT_EQ(summary.loudnessRange, record.loudnessRange);
        } else {
            // Without a plr the peak and loudness range are withheld even where the record holds
            // them, as with the range of 6.7 here; the track dynamics are passed on regardless.
            EXPECT_FALSE(summary.truePeak);
            EXPECT_FALSE(summary.loudnessRange);
        }
    }
}

} // namespace
} // namespace tonwick
