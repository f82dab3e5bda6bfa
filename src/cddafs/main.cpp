// tonwick-cddafs: shows an audio CD, in a drive or as a BIN/CUE image, as a read-only folder of AIFF tracks
// with its table of contents in ".TOC.plist".

#include "cddafs/Mount.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* usage = "usage: tonwick-cddafs [--foreground] SOURCE MOUNTPOINT\n"
                              "       tonwick-cddafs --volume-name SOURCE\n"
                              "SOURCE is a CD drive (/dev/sr0) or the cue sheet of a BIN/CUE image.\n";

// Status 2 sets a wrong command line apart from the 1 that a failed mount or title lookup returns.
int usageError() {
    std::fputs(usage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool foreground = false;
    bool volumeName = false;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        // Options and operands may be mixed until "--". After it everything is an operand, so "--
        // -disc.cue /mnt" accepts a source that begins with a dash.
        if (optionsEnded || argument[0] != '-') {
            operands.emplace_back(argument);
        } else if (std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(argument, "--foreground") == 0) {
            foreground = true;
        } else if (std::strcmp(argument, "--volume-name") == 0) {
            volumeName = true;
        } else if (std::strcmp(argument, "--help") == 0) {
            // Help ends the parsing at once with success; an unknown option placed before it is
            // still a usage error.
            std::fputs(usage, stdout);
            return 0;
        } else {
            return usageError();
        }
    }
    // Printing the name mounts nothing, so it takes exactly one operand and refuses --foreground.
    if (volumeName)
        return operands.size() == 1 && !foreground ? tonwick::cddafs::printVolumeName(operands[0])
                                                   : usageError();
    if (operands.size() != 2)
        return usageError();
    return tonwick::cddafs::mountAndServe({operands[0], operands[1], foreground});
}
