/*
 * Feeds literal JSON to the probe decoder and checks which fields it reads and which inputs it
 * refuses. Sample rate, raw sample bits and duration arrive as strings but the channel count as a
 * number, and the tested mix-ups must throw rather than convert. The stream list is required
 * though it may be empty, while the format may be left out.
 */
#include "analysis/AudioProbe.h"
#include "platform/json/JsonCoding.h"

#include <gtest/gtest.h>

namespace tonwick {
namespace {

using json::Json;
using Probe = AudioAuthenticity::Probe;

TEST(AudioProbe, DecodesTheProbersOutput) {
    // The keys "programs" and "extra" have no counterpart in the checks below; their presence must
    // not make decoding fail.
    const Probe probe = Probe::decode(R"({
        "programs": [],
        "streams": [{"codec_name": "flac", "sample_rate": "96000", "channels": 2, "bits_per_raw_sample": "24",
                     "bits_per_sample": 0, "sample_fmt": "s32", "extra": 1}],
        "format": {"duration": "12.500000", "tags": {"TITLE": "Ä song", "ARTIST": "X"}}
    })");
    // Has to be fatal, since the next line indexes the list.
    ASSERT_EQ(probe.streams.size(), 1u);
    const auto& stream = probe.streams[0];
    EXPECT_EQ(stream.codec_name, "flac");
    EXPECT_EQ(stream.sample_rate, "96000");
    EXPECT_EQ(stream.channels, 2);
    EXPECT_EQ(stream.bits_per_raw_sample, "24");
    EXPECT_EQ(stream.bits_per_sample, 0);
    EXPECT_EQ(stream.sample_fmt, "s32");
    ASSERT_TRUE(probe.format);
    EXPECT_EQ(probe.format->duration, "12.500000");
    EXPECT_EQ(probe.format->tags->value("TITLE"), QString::fromUtf8("Ä song"));
}

TEST(AudioProbe, EmptyStreamListDecodes) {
    const Probe probe = Probe::decode(R"({"streams": []})");
    EXPECT_TRUE(probe.streams.empty());
    EXPECT_FALSE(probe.format);
}

TEST(AudioProbe, RejectsWrongTypesAndBadText) {
    // An empty stream list decodes by itself, so the texts that pair one with a format fail
    // because of the format. Text that is not JSON must raise the same exception family as a wrong
    // type.
    const char* texts[] = {
        R"({})",
        R"({"streams": [{"codec_name": "flac", "sample_rate": 44100, "channels": 2}]})",
        R"({"streams": [{"codec_name": "flac", "sample_rate": "44100", "channels": "2"}]})",
        R"({"streams": [{"codec_name": "flac", "sample_rate": "44100", "channels": 2, "bits_per_raw_sample": 16}]})",
        R"({"streams": [{"codec_name": "flac", "sample_rate": "44100"}]})",
        R"({"streams": [], "format": {"tags": {"TITLE": 5}}})",
        R"({"streams": [], "format": {"duration": 3.5}})",
        "not json",
    };
    for (const char* text : texts)
        EXPECT_THROW(Probe::decode(text), Json::exception) << text;
}

} // namespace
} // namespace tonwick
