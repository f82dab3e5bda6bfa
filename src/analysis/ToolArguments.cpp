/*
 * Builds the command lines for reading one file's facts and for decoding it. In both, the path
 * directly follows -i, so ffmpeg's parser takes it as that option's value even when it starts with
 * a dash. The protocol whitelist limits input to local files.
 */
#include "analysis/ToolArguments.h"

namespace tonwick {

std::vector<std::string> probeArguments(const std::string& path) {
    return {"-v",
            "error",
            "-select_streams",
            "a:0",
            "-show_entries",
            "stream=codec_name,sample_rate,channels,bits_per_raw_sample,bits_per_sample,sample_fmt:format="
            "duration:"
            "format_tags",
            "-of",
            "json",
            "-protocol_whitelist",
            "file",
            "-i",
            path};
}

std::vector<std::string> decodeArguments(const std::string& path, bool dsd) {
    const std::string loudness = "ebur128=peak=true:framelog=info";
    // Filters run left to right, so DSD is resampled before the meter sees it, and both the
    // loudness log and the output samples are at 176400 Hz.
    const std::string filter = dsd ? "aresample=176400:filter_size=128:cutoff=0.45," + loudness : loudness;
    return {"-hide_banner",
            "-nostats",
            "-nostdin",
            "-xerror",
            "-threads",
            "1",
            "-filter_threads",
            "1",
            "-protocol_whitelist",
            "file",
            "-i",
            path,
            "-map",
            "0:a:0",
            "-vn",
            "-sn",
            "-dn",
            "-af",
            filter,
            "-c:a",
            "pcm_f32le",
            "-f",
            "f32le",
            "pipe:1"};
}

} // namespace tonwick
