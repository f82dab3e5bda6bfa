#pragma once
// The classic dynamic-range score of a track, accumulated in one pass over the decoded samples: per channel,
// blocks of a fixed frame count each give a power (twice the mean square) and a peak; the score is the
// second-highest peak over the mean power of the loudest fifth of blocks, averaged over channels.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tonwick {

class InspectorClassicDR {
public:
    // Power and peak as linear values of full scale (1.0), not dB.
    struct Block {
        double power = 0;
        double peak = 0;
    };

    // One zero block per channel as the current blocks, no history. blockSize is a count of frames (one
    // sample per channel).
    InspectorClassicDR(int channels, std::int64_t blockSize);

    // count bytes of raw 32-bit little-endian float samples interleaved by channel; a trailing partial frame
    // is ignored.
    void addSamples(const char* bytes, std::size_t count);

    // Closes a partly filled block first; call once, after the last chunk. Rounded half to even.
    std::optional<int> classicDRResult();

    const std::vector<std::vector<Block>>& history() const { return history_; }

private:
    void accumulate(const float* samples, std::int64_t frames);
    void closeBlock();

    std::int64_t blockSize_;
    std::vector<Block> current_;
    std::vector<std::vector<Block>> history_;
    std::int64_t frames_ = 0;
};

} // namespace tonwick
