// tonwick-exchange FIRST SECOND: swaps two entries of one file system in one step, so that neither path is
// ever missing, then flushes both folders that hold them. Exit status 0 when swapped, 3 when the file system
// cannot swap these entries (the caller may then fall back to two renames), 1 for any other failure, 2 for
// wrong use.

#include "platform/files/FileErrorDescription.h"
#include "platform/files/LocalFolder.h"
#include "platform/files/LocalPath.h"

#include <cstdio>
#include <filesystem>

namespace {

constexpr int unsupportedStatus = 3;

} // namespace

int main(int argc, char** argv) {
    using namespace tonwick;
    if (argc != 3 || argv[1][0] == '\0' || argv[2][0] == '\0') {
        std::fputs("usage: tonwick-exchange FIRST SECOND\n", stderr);
        return 2;
    }
    const QByteArray first = argv[1];
    const QByteArray second = argv[2];
    try {
        if (!exchangeEntries(first, second)) {
            std::fprintf(stderr, "tonwick-exchange: the file system cannot swap %s and %s\n", argv[1],
                         argv[2]);
            return unsupportedStatus;
        }
    } catch (const std::filesystem::filesystem_error& failure) {
        std::fprintf(stderr, "tonwick-exchange: %s\n", qPrintable(fileErrorDescription(failure)));
        return 1;
    }
    // The swap has happened either way; a folder that cannot be flushed leaves it as durable as its file
    // system makes it on its own.
    for (const QByteArray& path : {first, second}) {
        try {
            flushFolder(parentPath(path));
        } catch (const std::filesystem::filesystem_error&) {
        }
    }
    return 0;
}
