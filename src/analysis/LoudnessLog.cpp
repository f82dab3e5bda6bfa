/*
 * Extracts numbers from the text log of a loudness filter without depending on the process locale.
 * Small helpers split the text into lines and tokens as views into the caller's log, and one
 * strict number parser serves both the summary lookup and the per-frame scan. The frame scan keeps
 * a ring of recent peaks and lowers a running minimum; lines it cannot read in full are passed
 * over.
 */
#include "analysis/LoudnessLog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace tonwick {
namespace {

bool isWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Calls visit(token) for each whitespace-separated token until it returns false.
template <typename Visit> void forEachToken(std::string_view text, Visit visit) {
    std::size_t position = 0;
    while (position < text.size()) {
        while (position < text.size() && isWhitespace(text[position]))
            ++position;
        std::size_t end = position;
        while (end < text.size() && !isWhitespace(text[end]))
            ++end;
        // Trailing whitespace leaves end equal to position, so no empty token is visited.
        if (end > position && !visit(text.substr(position, end - position)))
            return;
        position = end;
    }
}

std::optional<std::string_view> firstToken(std::string_view text) {
    std::optional<std::string_view> first;
    forEachToken(text, [&](std::string_view token) {
        first = token;
        return false;
    });
    return first;
}

// Calls visit(line) for each non-empty line.
template <typename Visit> void forEachLine(std::string_view text, Visit visit) {
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t end = text.find('\n', position);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > position)
            visit(text.substr(position, end - position));
        // Steps over the newline; for a last line without one this lands past the size and ends
        // the loop.
        position = end + 1;
    }
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Created once at first use and kept for the life of the process, so no call has to free it.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

} // namespace

std::optional<double> parseLogNumber(std::string_view token) {
    // strtod_l would skip leading whitespace by itself, so such a token is refused here.
    if (token.empty() || isWhitespace(token.front()))
        return std::nullopt;
    // A string_view need not end in a null character, which strtod_l relies on to stop.
    const std::string terminated(token);
    char* end = nullptr;
    const double value = strtod_l(terminated.c_str(), &end, cLocale());
    // A token such as 12.5dB stops the parser at the d, short of the end, and is refused.
    if (end != terminated.c_str() + terminated.size())
        return std::nullopt;
    return value;
}

std::string_view loudnessSummary(std::string_view log) {
    constexpr std::string_view marker = "Summary:";
    const auto found = log.rfind(marker);
    return found == std::string_view::npos ? log : log.substr(found + marker.size());
}

std::optional<double> summaryValue(std::string_view label, std::string_view text) {
    std::optional<double> result;
    bool matched = false;
    forEachLine(text, [&](std::string_view line) {
        if (matched)
            return;
        line = trimSpacesAndTabs(line);
        if (!line.starts_with(label))
            return;
        // The first labelled line settles the result even when its number is missing or not
        // finite. forEachLine cannot be stopped early, so the flag makes later lines do nothing.
        matched = true;
        const auto token = firstToken(line.substr(label.size()));
        if (!token)
            return;
        const auto number = parseLogNumber(*token);
        if (number && std::isfinite(*number))
            result = number;
    });
    return result;
}

std::optional<double> parseMinimumPSR(std::string_view log) {
    constexpr std::string_view prefix = "[Parsed_ebur128_";
    constexpr std::string_view peakLabel = " FTPK:";
    constexpr std::string_view peakUnit = " dBFS";
    constexpr std::string_view shortTermLabel = " S:";
    constexpr int window = 30;
    constexpr double infinity = std::numeric_limits<double>::infinity();

    std::array<double, window> ring;
    // Slots not yet filled hold minus infinity, so they never win the maximum.
    ring.fill(-infinity);
    int writePosition = 0;
    int countedFrames = 0;
    double minimum = infinity;

    forEachLine(log, [&](std::string_view line) {
        if (!line.starts_with(prefix))
            return;
        const auto peakStart = line.find(peakLabel);
        if (peakStart == std::string_view::npos)
            return;
        const auto peaksBegin = peakStart + peakLabel.size();
        const auto peaksEnd = line.find(peakUnit, peaksBegin);
        const auto shortTermStart = line.find(shortTermLabel);
        if (peaksEnd == std::string_view::npos || shortTermStart == std::string_view::npos)
            return;
        const auto shortTermToken = firstToken(line.substr(shortTermStart + shortTermLabel.size()));
        if (!shortTermToken)
            return;
        const auto shortTerm = parseLogNumber(*shortTermToken);
        if (!shortTerm)
            return;
        std::optional<double> peak;
        // The text between label and unit can hold several peaks; the highest stands for the
        // frame, so -3.1 and -2.4 give -2.4. Tokens that are not numbers are skipped.
        forEachToken(line.substr(peaksBegin, peaksEnd - peaksBegin), [&](std::string_view token) {
            if (const auto number = parseLogNumber(token))
                peak = peak ? std::max(*peak, *number) : *number;
            return true;
        });
        if (!peak)
            return;

        // The peak enters the ring before the loudness test, so a quiet frame still takes its
        // place in the window of later frames.
        ring[writePosition] = *peak;
        writePosition = (writePosition + 1) % window;
        // countedFrames excludes the current frame, so the 30th frame, with 29 counted, is the
        // first measured. A highest peak of -1.0 with a loudness of -12.5 gives 11.5.
        if (countedFrames + 1 >= window && std::isfinite(*shortTerm) && *shortTerm > -70) {
            const double highest = *std::max_element(ring.begin(), ring.end());
            if (std::isfinite(highest))
                minimum = std::min(minimum, highest - *shortTerm);
        }
        // Held at the window length, so a long log cannot overflow the counter.
        countedFrames = std::min(countedFrames + 1, window);
    });
    // Still infinite means that no frame qualified, as in a log with fewer than 30 readable
    // frames.
    if (minimum == infinity)
        return std::nullopt;
    return minimum;
}

} // namespace tonwick
