/*
 * Holds json::readJson to the behaviour of nlohmann's parser: both must accept a text or both
 * refuse it, and accepted values must agree in type as well as content. Another test takes a
 * report through text and back, and the last covers the reader's own limit on nesting.
 */
#include "reports/JsonReader.h"
#include "reports/ReportSamples.h"

#include <gtest/gtest.h>

#include <string>

namespace tonwick {
namespace {

using json::Json;

// Equal values with equal JSON types throughout (1 unsigned and 1 signed compare equal in nlohmann).
bool sameDocument(const Json& a, const Json& b) {
    if (a.type() != b.type())
        return false;
    if (a.is_object()) {
        // Keys in an object are unique, so with equal sizes, finding each key of a in b proves
        // that b has no others.
        if (a.size() != b.size())
            return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !sameDocument(*it, *other))
                return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameDocument(a[i], b[i]))
                return false;
        return true;
    }
    // Numbers are compared by value here, so 0.0 and -0.0 pass as equal.
    return a == b;
}

TEST(JsonReader, AcceptsAndReadsWhatTheLibraryDoes) {
    // No outcome is written down, since the library decides it. The integers sit on the edges of
    // 64 bits: 18446744073709551615 still fits an unsigned value, while the next one up becomes
    // floating point.
    const std::string cases[] = {
        R"({"a":1})",
        R"([1,-1,0,-0,1.5,1e3,1E-3,-2.5e+2,0.1,123456789.123456789])",
        R"([18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809])",
        R"([1e-400,4.9e-324,1.7976931348623157e308,-2.2250738585072014e-308])",
        "1e400",
        "[-1e400]",
        R"("\u00e9\ud83d\ude00\n\t\"\\\/\b\f\r\u0000")",
        "\"caf\xc3\xa9 \xf0\x9f\x98\x80 \xe2\x82\xac \xf4\x8f\xbf\xbf\"",
        "  true \n\r\t",
        "null",
        "false",
        R"({"a":1,"a":2})",
        "\xEF\xBB\xBF{}",
        R"({"k":[{"x":[]},{},[[]]], "":""})",
        "",
        " ",
        "{",
        "[1,]",
        R"({"a":1,})",
        "01",
        "1.",
        ".5",
        "-",
        "+1",
        "1e",
        "1e+",
        "-01",
        "\"abc",
        "\"\x01\"",
        "\"a\nb\"",
        R"("\uD800")",
        R"("\uDC00")",
        R"("\uD800\u0041")",
        R"("\u12G4")",
        R"("\x")",
        "tru",
        "nul",
        "truex",
        R"({"a" 1})",
        "{1:2}",
        "[1 2]",
        "\"\xff\"",
        "\"\xc0\x80\"",
        "\"\xe0\x80\xaf\"",
        "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"",
        "\"\xe2\x82\"",
        "1 2",
        "[]]",
        "NaN",
        "Infinity",
        "'a'",
        "[1,2",
        "{\"a\":}",
    };
    for (const std::string& text : cases) {
        std::optional<Json> expected;
        try {
            expected = Json::parse(text);
        } catch (const Json::exception&) {
        }
        std::optional<Json> read;
        try {
            read = json::readJson(text);
        } catch (const Json::exception&) {
        }
        ASSERT_EQ(read.has_value(), expected.has_value()) << text;
        if (read) {
            EXPECT_TRUE(sameDocument(*read, *expected)) << text << " read as " << read->dump();
        }
    }
}

TEST(JsonReader, ReadsEncodedReportsExactly) {
    TonwickReport report = test::sampleReport("a");
    // 5e-324 is the smallest positive double and -99.99999999999999 needs all its digits, so any
    // rounding on the way changes the report.
    report.measurement.spectrum->decibels = {0.1, -1e-7, -99.99999999999999, 5e-324, -0.0};
    report.metadata.title = QString::fromUtf8("Tr\xc3\xa4"
                                              "ck \"one\"\n\\ \xf0\x9f\x8e\xb5");
    const std::string text = report.toJson().dump();
    EXPECT_TRUE(sameDocument(json::readJson(text), Json::parse(text)));
    EXPECT_EQ(TonwickReport::fromJson(json::readJson(text)), report);
}

TEST(JsonReader, RefusesExcessiveNesting) {
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_NO_THROW(json::readJson(nested(json::maximumDepth)));
    // The limit itself is allowed and one level more is refused, although the brackets balance.
    EXPECT_THROW(json::readJson(nested(json::maximumDepth + 1)), Json::parse_error);
    // A reader that recursed this deep could exhaust the stack before it noticed that the brackets
    // never close.
    EXPECT_THROW(json::readJson(std::string(100000, '[')), Json::parse_error);
}

} // namespace
} // namespace tonwick
