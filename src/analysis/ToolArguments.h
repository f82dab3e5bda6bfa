#pragma once
// The argument lists of the two programs an analysis runs on one file (the path as raw bytes).

#include <string>
#include <vector>

namespace tonwick {

// ffprobe: the first audio stream's format facts and the container's duration and tags, as JSON.
std::vector<std::string> probeArguments(const std::string& path);

// ffmpeg: decode the first audio stream through the loudness filter (resampled to 176.4 kHz first for DSD)
// to raw 32-bit float samples on standard output; the loudness log goes to standard error.
std::vector<std::string> decodeArguments(const std::string& path, bool dsd);

} // namespace tonwick
