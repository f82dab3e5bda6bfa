// tonwick-exchange FIRST SECOND: swaps two entries of one file system in one step, so that neither path is
// ever missing, then flushes both folders that hold them. Exit status 0 when swapped, 3 when the file system
// cannot swap these entries (the caller may then fall back to two renames), 1 for any other failure, 2 for
// wrong use.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int unsupportedStatus = 3;

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The swap is durable only once the folders that name the two entries are on the disk.
void flushFolder(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || argv[1][0] == '\0' || argv[2][0] == '\0') {
        std::fputs("usage: tonwick-exchange FIRST SECOND\n", stderr);
        return 2;
    }
    if (::renameat2(AT_FDCWD, argv[1], AT_FDCWD, argv[2], RENAME_EXCHANGE) != 0) {
        const int error = errno;
        std::fprintf(stderr, "tonwick-exchange: cannot swap %s and %s: %s\n", argv[1], argv[2],
                     std::strerror(error));
        // A layered file system refuses to exchange an entry of a lower layer with EXDEV, though one rename
        // of it (copying it up) works.
        const bool unsupported =
            error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EXDEV;
        return unsupported ? unsupportedStatus : 1;
    }
    flushFolder(folderOf(argv[1]));
    flushFolder(folderOf(argv[2]));
    return 0;
}
