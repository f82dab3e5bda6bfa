/*
 * Parses one JSON document by recursive descent, in a single forward pass over the caller's text.
 * readJson makes a Reader for the call, and its document() method drives the parse: parseValue
 * picks a branch by the first byte, and objects and arrays call it again for their contents with a
 * depth that limits the recursion. The methods share one cursor, so each relies on where the one
 * before left it. A syntax error is thrown from fail at the cursor's position, which ends the
 * whole parse with no partial result.
 */
#include "platform/json/JsonReader.h"

#include "platform/json/JsonCoding.h"
#include "platform/text/Utf8Sequence.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace tonwick::json {
namespace {

// Works on pointers into the caller's text, which must outlive the reader. The text need not end
// in a NUL byte, so the cursor is compared with end_ before it is read.
class Reader {
public:
    explicit Reader(std::string_view text)
        : begin_(text.data())
        , position_(text.data())
        , end_(text.data() + text.size()) {}

    Json document() {
        // A leading byte order mark is tolerated, as nlohmann::json::parse does.
        if (end_ - position_ >= 3 && std::string_view(position_, 3) == "\xEF\xBB\xBF")
            position_ += 3;
        skipWhiteSpace();
        Json value = parseValue(0);
        skipWhiteSpace();
        if (position_ != end_)
            fail("unexpected text after the value");
        return value;
    }

private:
    // Reports a one-based byte offset, counting a byte order mark if there is one: for "{}x" the
    // cursor stands at offset 2 and the error names byte 3.
    [[noreturn]] void fail(const char* what) const {
        throw Json::parse_error::create(101, static_cast<std::size_t>(position_ - begin_) + 1,
                                        std::string("syntax error: ") + what, nullptr);
    }

    void skipWhiteSpace() {
        while (position_ != end_ &&
               (*position_ == ' ' || *position_ == '\n' || *position_ == '\r' || *position_ == '\t'))
            ++position_;
    }

    bool consume(char expected) {
        if (position_ != end_ && *position_ == expected) {
            ++position_;
            return true;
        }
        return false;
    }

    // Expects white space to be skipped already. The depth is the number of containers around this
    // value: 0 at the top, so the outermost object or array gets 1. A byte that starts no other
    // kind of value goes to parseNumber, which refuses it with "invalid value".
    Json parseValue(int depth) {
        if (position_ == end_)
            fail("unexpected end of input");
        switch (*position_) {
        case '{':
            return parseObject(depth + 1);
        case '[':
            return parseArray(depth + 1);
        case '"': {
            std::string text;
            parseString(text);
            return Json(std::move(text));
        }
        case 't':
            parseLiteral("true");
            return Json(true);
        case 'f':
            parseLiteral("false");
            return Json(false);
        case 'n':
            parseLiteral("null");
            return Json(nullptr);
        default:
            return parseNumber();
        }
    }

    // Compares only the literal's own length: "truex" passes here, and the caller then refuses the
    // "x", which is neither a separator nor the end.
    void parseLiteral(std::string_view literal) {
        if (static_cast<std::size_t>(end_ - position_) < literal.size() ||
            std::string_view(position_, literal.size()) != literal)
            fail("invalid literal");
        position_ += literal.size();
    }

    // Entered with the cursor on the opening brace. With maximumDepth at 512, the 512th nested
    // level is still read and the 513th fails, which bounds the stack used by the recursion.
    Json parseObject(int depth) {
        if (depth > maximumDepth)
            fail("nesting too deep");
        ++position_;
        Json result = Json::object();
        // A reference into result, so members added through it are in the value that is returned.
        auto& object = result.get_ref<Json::object_t&>();
        skipWhiteSpace();
        if (consume('}'))
            return result;
        for (;;) {
            if (position_ == end_ || *position_ != '"')
                fail("expected a key");
            std::string key;
            parseString(key);
            skipWhiteSpace();
            if (!consume(':'))
                fail("expected ':'");
            skipWhiteSpace();
            // Assigning over an existing key makes the last duplicate win: {"a":1,"a":2} gives 2.
            object.insert_or_assign(std::move(key), parseValue(depth));
            skipWhiteSpace();
            // After a comma the loop insists on another key, so a trailing comma as in {"a":1,}
            // fails.
            if (consume(','))
                skipWhiteSpace();
            else if (consume('}'))
                return result;
            else
                fail("expected ',' or '}'");
        }
    }

    Json parseArray(int depth) {
        if (depth > maximumDepth)
            fail("nesting too deep");
        ++position_;
        Json result = Json::array();
        auto& array = result.get_ref<Json::array_t&>();
        skipWhiteSpace();
        if (consume(']'))
            return result;
        // A trailing comma, as in [1,], fails inside parseValue, because "]" starts no value.
        for (;;) {
            array.push_back(parseValue(depth));
            skipWhiteSpace();
            if (consume(','))
                skipWhiteSpace();
            else if (consume(']'))
                return result;
            else
                fail("expected ',' or ']'");
        }
    }

    static int hexValue(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Reads four hex digits, most significant first: "00e9" goes 0, 0, 14, 14 * 16 + 9 = 233. The
    // cursor moves only once all four are valid, so an error points at the first of them.
    char32_t parseHexQuad() {
        if (end_ - position_ < 4)
            fail("truncated \\u escape");
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(position_[i]);
            if (digit < 0)
                fail("invalid \\u escape");
            value = value * 16 + static_cast<char32_t>(digit);
        }
        position_ += 4;
        return value;
    }

    // Encodes in one to four bytes: 0x20AC takes the third branch and gives E2 82 AC. The code
    // point must not be a surrogate, which parseEscape sees to; 0 is appended as a real NUL byte.
    static void appendUtf8(std::string& out, char32_t codePoint) {
        if (codePoint < 0x80) {
            out += static_cast<char>(codePoint);
        } else if (codePoint < 0x800) {
            out += static_cast<char>(0xC0 | (codePoint >> 6));
            out += static_cast<char>(0x80 | (codePoint & 0x3F));
        } else if (codePoint < 0x10000) {
            out += static_cast<char>(0xE0 | (codePoint >> 12));
            out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (codePoint & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (codePoint >> 18));
            out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (codePoint & 0x3F));
        }
    }

    // Called with the cursor just past the backslash.
    void parseEscape(std::string& out) {
        if (position_ == end_)
            fail("truncated escape");
        const char c = *position_++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return;
        case 'b':
            out += '\b';
            return;
        case 'f':
            out += '\f';
            return;
        case 'n':
            out += '\n';
            return;
        case 'r':
            out += '\r';
            return;
        case 't':
            out += '\t';
            return;
        case 'u': {
            char32_t codePoint = parseHexQuad();
            if (codePoint >= 0xDC00 && codePoint <= 0xDFFF)
                fail("lone low surrogate");
            if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
                if (end_ - position_ < 2 || position_[0] != '\\' || position_[1] != 'u')
                    fail("lone high surrogate");
                position_ += 2;
                const char32_t low = parseHexQuad();
                if (low < 0xDC00 || low > 0xDFFF)
                    fail("invalid surrogate pair");
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(out, codePoint);
            return;
        }
        default:
            fail("invalid escape");
        }
    }

    // Checks one UTF-8 sequence starting at a byte of 0x80 or above and steps past it.
    void skipUtf8Sequence() {
        // Zero must be refused: the cursor would not move, and the loop in parseString would never
        // end.
        const std::ptrdiff_t length = utf8SequenceLength(position_, end_);
        if (length == 0)
            fail("invalid UTF-8");
        position_ += length;
    }

    // Starts on the opening quote and ends just past the closing one. Stretches without escapes
    // are appended in one go rather than byte by byte; only an escape interrupts the run.
    void parseString(std::string& out) {
        ++position_;
        for (;;) {
            const char* run = position_;
            while (position_ != end_) {
                // Where char is signed, bytes of 0x80 and above would be negative and be taken for
                // control characters without this cast.
                const auto c = static_cast<unsigned char>(*position_);
                if (c == '"' || c == '\\' || c < 0x20)
                    break;
                if (c >= 0x80)
                    skipUtf8Sequence();
                else
                    ++position_;
            }
            out.append(run, static_cast<std::size_t>(position_ - run));
            if (position_ == end_)
                fail("unterminated string");
            // The scan stopped short of the end, so this byte is a quote, a backslash or a control
            // character.
            const char c = *position_;
            if (c == '"') {
                ++position_;
                return;
            }
            if (c != '\\')
                fail("control character in string");
            ++position_;
            parseEscape(out);
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Checks the JSON grammar by hand before converting, since from_chars alone would also take
    // forms JSON forbids, such as "1." or "inf".
    Json parseNumber() {
        const char* start = position_;
        const bool negative = consume('-');
        if (position_ == end_ || !isDigit(*position_))
            fail("invalid value");
        // A leading zero stands alone: "01" yields 0 here and the caller then fails on the "1".
        if (*position_ == '0')
            ++position_;
        else
            while (position_ != end_ && isDigit(*position_))
                ++position_;
        bool integral = true;
        if (consume('.')) {
            integral = false;
            if (position_ == end_ || !isDigit(*position_))
                fail("invalid number");
            while (position_ != end_ && isDigit(*position_))
                ++position_;
        }
        if (position_ != end_ && (*position_ == 'e' || *position_ == 'E')) {
            integral = false;
            ++position_;
            if (position_ != end_ && (*position_ == '+' || *position_ == '-'))
                ++position_;
            if (position_ == end_ || !isDigit(*position_))
                fail("invalid number");
            while (position_ != end_ && isDigit(*position_))
                ++position_;
        }
        // Whole numbers stay integers while they fit 64 bits. One that does not, such as
        // 18446744073709551616, falls through and is read as a double.
        if (integral) {
            if (negative) {
                std::int64_t value = 0;
                if (std::from_chars(start, position_, value).ec == std::errc())
                    return Json(value);
            } else {
                std::uint64_t value = 0;
                if (std::from_chars(start, position_, value).ec == std::errc())
                    return Json(value);
            }
        }
        double value = 0;
        const auto [end, error] = std::from_chars(start, position_, value);
        if (error == std::errc() && end == position_)
            return Json(value);
        // Out of range: an underflow reads as strtod gives it, an overflow fails as in nlohmann::json.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
        // strtod_l needs a terminating NUL, which the text does not promise, hence the copy. The
        // "C" locale keeps "." the decimal point whatever locale the program has set. For example,
        // "1e-400" reads as 0, while "1e400" becomes infinite and throws.
        const std::string token(start, position_);
        value = strtod_l(token.c_str(), nullptr, cLocale);
        if (!std::isfinite(value))
            throw Json::out_of_range::create(406, "number overflow parsing '" + token + "'", nullptr);
        return Json(value);
    }

    const char* begin_;
    const char* position_;
    const char* end_;
};

} // namespace

// The returned value owns its strings, so the text may be released afterwards.
Json readJson(std::string_view text) {
    return Reader(text).document();
}

} // namespace tonwick::json
