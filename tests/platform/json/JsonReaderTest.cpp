/*
 * Feeds the same texts to json::readJson and to the library's own Json::parse, with the library as
 * the measure: both must accept a text or both refuse it, and an accepted text must give the same
 * document. Two further tests cover where the reader refuses what the library takes, which is text
 * after a NUL byte and nesting beyond json::maximumDepth.
 */
#include "platform/json/JsonReader.h"
#include "support/JsonDocuments.h"

#include <gtest/gtest.h>

#include <string>

namespace tonwick {
namespace {

using json::Json;
using namespace std::string_literals;

using test::sameDocument;

TEST(JsonReader, AcceptsAndReadsWhatTheLibraryDoes) {
    // The entries with the s suffix keep their NUL bytes. Without it the conversion to std::string
    // would stop at the first NUL, and "[1,\0]" would test no more than "[1,".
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
        // A NUL byte before the value or inside it: both refuse.
        "\0{}"s,
        "[1,\0]"s,
        "\"a\0\""s,
    };
    for (const std::string& text : cases) {
        // An empty optional stands for a refusal. Catching the base class covers the range error
        // for a number such as 1e400 as well as syntax errors.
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
        // This has to be an ASSERT, because the comparison below dereferences both optionals after
        // testing one of them.
        ASSERT_EQ(read.has_value(), expected.has_value()) << text;
        if (read) {
            EXPECT_TRUE(sameDocument(*read, *expected)) << text << " read as " << read->dump();
        }
    }
}

// The two ways in which the reader is stricter than the library.

TEST(JsonReader, RefusesTextAfterANulByteWhereTheLibraryStopsReading) {
    const std::string cases[] = {"{}\0more"s, "1\0"s, "[] \0\0"s, "\"s\"\0{\"a\":1}"s, "null\n\0x"s};
    for (const std::string& text : cases) {
        // Checks the premise too: if the library began to refuse these texts, they would belong in
        // the shared table above.
        EXPECT_NO_THROW(Json::parse(text)) << text;
        EXPECT_THROW(json::readJson(text), Json::parse_error) << text;
    }
}

TEST(JsonReader, RefusesExcessiveNesting) {
    // A depth of 2 gives "[[]]".
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_NO_THROW(json::readJson(nested(json::maximumDepth)));
    EXPECT_NO_THROW(Json::parse(nested(json::maximumDepth + 1)));
    EXPECT_THROW(json::readJson(nested(json::maximumDepth + 1)), Json::parse_error);
    // Unclosed brackets are an error at any depth, so the point here is that 100000 levels end in
    // an exception and not in an exhausted stack.
    EXPECT_THROW(json::readJson(std::string(100000, '[')), Json::parse_error);
}

} // namespace
} // namespace tonwick
