/*
 * Checks how a file's size and modification time are compared and stored as JSON, where either may
 * be absent.
 */
#include "platform/files/LocalFileStamp.h"
#include "platform/json/JsonCoding.h"

#include <gtest/gtest.h>

namespace tonwick {
namespace {

using json::Json;

TEST(LocalFileStamp, EqualityTreatsAbsentAsItsOwnValue) {
    const Timestamp date{100.5};
    EXPECT_EQ((LocalFileStamp{std::nullopt, date}), (LocalFileStamp{std::nullopt, date}));
    // An empty file has size 0, which must not equal an unknown size.
    EXPECT_NE((LocalFileStamp{0, date}), (LocalFileStamp{std::nullopt, date}));
    EXPECT_NE((LocalFileStamp{5, std::nullopt}), (LocalFileStamp{5, date}));
    EXPECT_EQ(LocalFileStamp{}, LocalFileStamp{});
}

TEST(LocalFileStamp, CodingRoundTripsAndIsStrict) {
    // The size is 2^53 + 1, which a double cannot hold, so the round trip fails if the size ever
    // passes through one.
    const LocalFileStamp stamp{9007199254740993LL, Timestamp{-978307200.000001}};
    EXPECT_EQ(LocalFileStamp::fromJson(Json::parse(stamp.toJson().dump())), stamp);
    // Absent values are left out when writing, but an explicit null is accepted when reading.
    EXPECT_EQ(LocalFileStamp{}.toJson(), Json::object());
    EXPECT_EQ(LocalFileStamp::fromJson(Json::parse(R"({"size":null,"modified":null})")), LocalFileStamp{});
    EXPECT_THROW(LocalFileStamp::fromJson(Json::parse(R"({"size":1.5})")), Json::exception);
    EXPECT_THROW(LocalFileStamp::fromJson(Json::parse(R"({"modified":"2020"})")), Json::exception);
}

} // namespace
} // namespace tonwick
