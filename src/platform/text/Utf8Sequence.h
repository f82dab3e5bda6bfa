#pragma once
// The one check of a UTF-8 sequence in raw bytes, for the JSON reader and the lossless text of path bytes.

#include <cstddef>

namespace tonwick {

// The length of the valid UTF-8 sequence (RFC 3629: no overlong forms, surrogates or values beyond U+10FFFF)
// that starts at `at`, before `end`, or 0 when none starts there.
inline std::ptrdiff_t utf8SequenceLength(const char* at, const char* end) {
    const auto byte = [at](std::ptrdiff_t offset) { return static_cast<unsigned char>(at[offset]); };
    const auto within = [](unsigned char value, unsigned char low, unsigned char high) {
        return value >= low && value <= high;
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::ptrdiff_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (within(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (within(lead, 0xE0, 0xEF)) {
        length = 3;
        if (lead == 0xE0)
            secondLow = 0xA0;
        else if (lead == 0xED)
            secondHigh = 0x9F;
    } else if (within(lead, 0xF0, 0xF4)) {
        length = 4;
        if (lead == 0xF0)
            secondLow = 0x90;
        else if (lead == 0xF4)
            secondHigh = 0x8F;
    } else {
        return 0;
    }
    if (end - at < length || !within(byte(1), secondLow, secondHigh))
        return 0;
    for (std::ptrdiff_t i = 2; i < length; ++i) {
        if (!within(byte(i), 0x80, 0xBF))
            return 0;
    }
    return length;
}

} // namespace tonwick
