/*
 * Writes the header front to back through a cursor that stores numbers with the high byte first.
 */
#include "cddafs/AiffHeader.h"

#include <cstring>

namespace tonwick::cddafs {
namespace {

// Checks no bounds: the calls in aiffHeader must add up to exactly aiffHeaderSize.
class Writer {
public:
    explicit Writer(unsigned char* out)
        : out_(out) {}
    // The array holds four letters and a closing zero, which is not copied.
    void text(const char (&id)[5]) {
        std::memcpy(out_, id, 4);
        out_ += 4;
    }
    void u16(std::uint16_t value) {
        *out_++ = static_cast<unsigned char>(value >> 8);
        *out_++ = static_cast<unsigned char>(value);
    }
    void u32(std::uint32_t value) {
        u16(static_cast<std::uint16_t>(value >> 16));
        u16(static_cast<std::uint16_t>(value));
    }

private:
    unsigned char* out_;
};

// 44100 as an 80-bit IEEE extended number: exponent 16383 + 15, mantissa 44100 << 48 with the integer bit.
constexpr std::uint16_t sampleRateExponent = 0x400E;
constexpr std::uint16_t sampleRateMantissaTop = 0xAC44;

} // namespace

std::array<unsigned char, aiffHeaderSize> aiffHeader(std::uint32_t frameCount) {
    // Four bytes per stereo frame: one sector of 588 frames gives 2352, hence a FORM size of 46 +
    // 2352 = 2398 and an SSND size of 2360.
    const std::uint32_t sampleBytes = frameCount * 4;
    std::array<unsigned char, aiffHeaderSize> header{};
    Writer out(header.data());
    out.text("FORM");
    out.u32(static_cast<std::uint32_t>(aiffHeaderSize - 8) + sampleBytes);
    out.text("AIFF");
    out.text("COMM");
    // The bytes that follow in this chunk: 2 + 4 + 2 and ten for the sample rate.
    out.u32(18);
    out.u16(2);
    out.u32(frameCount);
    out.u16(16);
    out.u16(sampleRateExponent);
    out.u16(sampleRateMantissaTop);
    out.u32(0);
    out.u16(0);
    out.text("SSND");
    out.u32(8 + sampleBytes);
    out.u32(0);
    out.u32(0);
    return header;
}

} // namespace tonwick::cddafs
