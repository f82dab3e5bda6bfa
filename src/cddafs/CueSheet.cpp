/*
 * Turns a cue sheet into a checked CueSheet, or throws CueSheetError at the first line that breaks
 * a rule. checkCueSheet loads the file and derives the folder and image name from its path;
 * checkCueSheetText cuts the text into lines and feeds them, in order, to one Checker. The Checker
 * remembers the current track, its last index and the last time, because most rules compare a line
 * with those before it. Its finish must come last: it tests what only the end of the sheet can
 * show and hands out the result.
 */
#include "cddafs/CueSheet.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace tonwick::cddafs {
namespace {

// A cue sheet of 99 tracks with every CD-Text field is a few tens of kilobytes.
constexpr std::streamsize maximumSheetBytes = 1 << 20;
constexpr int maximumTracks = 99;
// A frame is one sector of the disc, so the times computed with this are also sector counts.
constexpr int framesPerSecond = 75;

// Decodes each sequence to its code point instead of only matching bit patterns, because overlong
// forms and surrogates have well-formed bytes and show only in the decoded value. An empty text is
// valid.
bool isValidUtf8(const std::string& text) {
    std::size_t index = 0;
    while (index < text.size()) {
        const auto lead = static_cast<unsigned char>(text[index]);
        int length;
        unsigned minimum;
        if (lead < 0x80) {
            ++index;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            minimum = 0x10000;
        } else {
            return false;
        }
        // Must come before the loop below, which reads the following bytes without a bounds check
        // of its own.
        if (index + static_cast<std::size_t>(length) > text.size())
            return false;
        // Keeps the payload bits of the lead byte: five for length 2, four for 3, three for 4. For
        // C3 A9 this gives 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
        unsigned value = lead & (0x7Fu >> length);
        for (int offset = 1; offset < length; ++offset) {
            const auto next = static_cast<unsigned char>(text[index + static_cast<std::size_t>(offset)]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        // Refuses overlong forms (C0 80 decodes to 0, below the minimum 0x80), values past the end
        // of Unicode, and the surrogate range.
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        index += static_cast<std::size_t>(length);
    }
    return true;
}

std::string upper(std::string text) {
    // The lambda takes unsigned char because toupper is undefined for the negative values a plain
    // char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The words of a line: bare words split at blanks, quoted strings taken whole without their quotes.
std::vector<std::string> wordsOf(const std::string& line, int lineNumber) {
    std::vector<std::string> words;
    std::size_t index = 0;
    while (index < line.size()) {
        if (line[index] == ' ' || line[index] == '\t') {
            ++index;
        } else if (line[index] == '"') {
            // There is no escape for a quote inside a quoted string: the next quote ends it. An
            // empty pair of quotes still yields a word, an empty one, so it counts as an argument.
            const std::size_t end = line.find('"', index + 1);
            if (end == std::string::npos)
                throw CueSheetError("line " + std::to_string(lineNumber) + ": a quote is not closed");
            words.push_back(line.substr(index + 1, end - index - 1));
            index = end + 1;
        } else {
            std::size_t end = index;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t')
                ++end;
            words.push_back(line.substr(index, end - index));
            index = end;
        }
    }
    return words;
}

// A decimal number of one to digits digits, or -1.
int numberOf(const std::string& text, std::size_t digits) {
    // The limit on length also keeps stoi from overflowing; callers pass 2 or 4. A sign is not a
    // digit, so -1 can only mean a refusal.
    if (text.empty() || text.size() > digits ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return -1;
    return std::stoi(text);
}

// mm:ss:ff as frames, or -1.
long timeOf(const std::string& text) {
    // For 03:25:40 the result is (3 * 60 + 25) * 75 + 40 = 15415. With a missing second colon the
    // result is -1; a third colon ends up in the frames part, where numberOf refuses it. The
    // largest result, from 9999:59:74, is 44999999 and fits a 32-bit long.
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos)
        return -1;
    const int minutes = numberOf(text.substr(0, first), 4);
    const int seconds = numberOf(text.substr(first + 1, second - first - 1), 2);
    const int frames = numberOf(text.substr(second + 1), 2);
    if (minutes < 0 || seconds < 0 || seconds >= 60 || frames < 0 || frames >= framesPerSecond)
        return -1;
    return (long(minutes) * 60 + seconds) * framesPerSecond + frames;
}

// Holds the state carried from line to line. track_ is 0 until the first TRACK, lastIndex_ is -1
// until the current track's first INDEX, and a non-empty sheet_.binaryFile doubles as the sign
// that FILE has been seen. One object serves one sheet, since nothing resets that state.
class Checker {
public:
    Checker(std::string folder, std::string imageName)
        : folder_(std::move(folder))
        , imageName_(std::move(imageName)) {}

    void line(const std::string& text, int number) {
        // Set before the line is split, so that an unclosed quote and every later failure name the
        // same line. Blank and REM lines are counted too.
        number_ = number;
        const std::vector<std::string> words = wordsOf(text, number);
        if (words.empty())
            return;
        const std::string keyword = upper(words[0]);
        const std::size_t arguments = words.size() - 1;
        if (keyword == "REM")
            return;
        if (keyword == "TITLE" || keyword == "PERFORMER" || keyword == "SONGWRITER" ||
            keyword == "COMPOSER" || keyword == "ARRANGER" || keyword == "MESSAGE") {
            expect(arguments == 1, keyword + " takes one text");
            // Only a TITLE before the first TRACK names the disc. Text that is not valid UTF-8 is
            // no error: the field stays as it was, and Disc::albumTitle falls back to the
            // library's reading if it is unset.
            if (keyword == "TITLE" && track_ == 0 && !words[1].empty() && isValidUtf8(words[1]))
                sheet_.utf8Title = words[1];
        } else if (keyword == "CATALOG") {
            expect(arguments == 1 && track_ == 0, "CATALOG takes one number before the first TRACK");
        } else if (keyword == "ISRC") {
            expect(arguments == 1 && track_ > 0, "ISRC takes one code inside a TRACK");
        } else if (keyword == "FILE") {
            file(words);
        } else if (keyword == "TRACK") {
            track(words);
        } else if (keyword == "FLAGS") {
            static const std::set<std::string> flags{"DCP", "4CH", "PRE", "SCMS"};
            expect(track_ > 0, "FLAGS comes before any TRACK");
            for (std::size_t index = 1; index < words.size(); ++index)
                expect(flags.contains(upper(words[index])), "the flag " + words[index] + " is not known");
        } else if (keyword == "INDEX") {
            index(words);
        } else if (keyword == "PREGAP") {
            // The order of the conditions matters: words[1] exists only once arguments == 1 has
            // held.
            expect(track_ > 0 && arguments == 1 && timeOf(words[1]) >= 0,
                   "PREGAP takes one time mm:ss:ff inside a TRACK");
            expect(lastIndex_ < 0 && pendingPregap_ == 0, "PREGAP comes after the track's INDEX or twice");
            // Kept aside because the place of the silence is not known yet; the track's first
            // INDEX supplies it.
            pendingPregap_ = timeOf(words[1]);
        } else {
            fail(words[0] + " is not understood");
        }
    }

    CueSheet finish() {
        // Zero makes fail leave out the line prefix, as these faults belong to the sheet as a
        // whole.
        number_ = 0;
        expect(!sheet_.binaryFile.empty(), "the sheet names no FILE");
        expect(track_ > 0, "the sheet lists no TRACK");
        // track() makes this check on the previous track whenever a new one begins; the last track
        // has no successor, so it is checked here.
        expect(trackHasStart_, "track " + std::to_string(track_) + " has no INDEX 01");
        sheet_.trackCount = track_;
        return sheet_;
    }

private:
    void file(const std::vector<std::string>& words) {
        expect(words.size() == 3, "FILE takes a name and a type");
        expect(sheet_.binaryFile.empty(), "the sheet names a second FILE");
        expect(track_ == 0, "FILE comes after a TRACK");
        expect(upper(words[2]) == "BINARY", "the FILE type " + words[2] + " is not BINARY");
        // The image library reads the samples from the sheet's namesake whatever FILE says.
        expect(words[1] == imageName_ || words[1] == folder_ + "/" + imageName_,
               "the FILE " + words[1] + " is not " + imageName_ + ", the image beside the sheet");
        const std::string path = folder_ + "/" + imageName_;
        struct stat status {};
        // stat follows symbolic links, so a link to a regular file is accepted.
        expect(::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode),
               "the FILE " + words[1] + " is not a file");
        sheet_.binaryFile = words[1];
    }

    void track(const std::vector<std::string>& words) {
        expect(!sheet_.binaryFile.empty(), "TRACK comes before FILE");
        expect(words.size() == 3, "TRACK takes a number and a mode");
        // Checked before track_ moves on, so the message names the track that lacks its start.
        expect(track_ == 0 || trackHasStart_, "track " + std::to_string(track_) + " has no INDEX 01");
        expect(track_ < maximumTracks, "a disc holds at most 99 tracks");
        const int number = numberOf(words[1], 2);
        // Numbers must run 1, 2, 3 without a gap. An unreadable number is -1 and can never match,
        // as track_ + 1 is at least 1.
        expect(number == track_ + 1, "TRACK " + words[1] + " is not track " + std::to_string(track_ + 1));
        static const std::set<std::string> modes{"AUDIO", "MODE1/2352", "MODE2/2352"};
        expect(modes.contains(upper(words[2])), "the track mode " + words[2] + " is not supported");
        track_ = number;
        trackHasStart_ = false;
        // lastTime_ is deliberately left alone here: index numbers start afresh in each track, but
        // times go on ascending through the whole image.
        lastIndex_ = -1;
    }

    void index(const std::vector<std::string>& words) {
        expect(track_ > 0, "INDEX comes before any TRACK");
        expect(words.size() == 3, "INDEX takes a number and a time");
        const int number = numberOf(words[1], 2);
        expect(number >= 0, "the index number " + words[1] + " is not 00 to 99");
        // With lastIndex_ at -1 a track may open with 00 or 01; the next check refuses 02 or
        // higher until 01 has been seen. After that numbers may skip, as from 01 to 03.
        expect(number > lastIndex_, "INDEX " + words[1] + " does not follow the track's previous index");
        expect(number <= 1 || trackHasStart_, "INDEX " + words[1] + " comes before INDEX 01");
        const long time = timeOf(words[2]);
        expect(time >= 0, "the time " + words[2] + " is not mm:ss:ff");
        // lastTime_ starts at -1 so that the first index may stand at 00:00:00.
        expect(time > lastTime_, "the time " + words[2] + " is not after the one before it");
        // Only the track's first INDEX, be it 00 or 01, places the pregap. PREGAP 00:02:00
        // followed by INDEX 01 03:25:40 records 150 sectors before sector 15415. As times ascend,
        // the list is sorted by position.
        if (lastIndex_ < 0 && pendingPregap_ > 0)
            sheet_.pregaps.push_back({time, pendingPregap_});
        pendingPregap_ = 0;
        lastIndex_ = number;
        lastTime_ = time;
        if (number == 1)
            trackHasStart_ = true;
    }

    // The reason is built even when the condition holds, so a reason that uses words[n] needs an
    // earlier expect that has proved the word exists.
    void expect(bool condition, const std::string& reason) const {
        if (!condition)
            fail(reason);
    }
    [[noreturn]] void fail(const std::string& reason) const {
        throw CueSheetError(number_ > 0 ? "line " + std::to_string(number_) + ": " + reason : reason);
    }

    std::string folder_;
    std::string imageName_;
    CueSheet sheet_;
    int number_ = 0;
    int track_ = 0;
    bool trackHasStart_ = false;
    int lastIndex_ = -1;
    long lastTime_ = -1;
    long pendingPregap_ = 0;
};

} // namespace

CueSheet checkCueSheetText(const std::string& text, const std::string& folder, const std::string& imageName) {
    if (text.find('\0') != std::string::npos)
        throw CueSheetError("the sheet holds a zero byte");
    // A byte-order mark some editors write.
    std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    Checker checker(folder, imageName);
    int number = 0;
    // A newline at the very end starts no further line, and a last line without one is still
    // checked.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Without this the last bare word of a CRLF line would keep the carriage return, and a
        // mode such as AUDIO would not be recognised.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        checker.line(line, ++number);
        start = end + 1;
    }
    return checker.finish();
}

CueSheet checkCueSheet(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw CueSheetError("cannot read the sheet");
    std::string text;
    // One byte more than allowed, so that a sheet of exactly 1 MiB passes and a longer one shows
    // in gcount.
    text.resize(static_cast<std::size_t>(maximumSheetBytes) + 1);
    file.read(text.data(), maximumSheetBytes + 1);
    // A sheet shorter than the buffer sets eof and fail in the normal course; only bad means a
    // read error.
    if (file.bad())
        throw CueSheetError("cannot read the sheet");
    if (file.gcount() > maximumSheetBytes)
        throw CueSheetError("the sheet is larger than 1 MiB");
    text.resize(static_cast<std::size_t>(file.gcount()));
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last suffix is replaced: for /music/live.1.CUE the folder is /music and the image
    // live.1.bin.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || upper(name.substr(dot)) != ".CUE")
        throw CueSheetError("the sheet's name does not end in .cue");
    return checkCueSheetText(text, slash == std::string::npos ? "." : path.substr(0, slash),
                             name.substr(0, dot) + ".bin");
}

} // namespace tonwick::cddafs
