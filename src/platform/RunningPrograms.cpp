/*
 * Collects program paths by reading the exe link of each numeric folder in /proc. Processes whose
 * link cannot be read are skipped, so one that exits during the listing does no harm.
 */
#include "platform/RunningPrograms.h"

#include "platform/LocalFolder.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>

namespace tonwick {

std::vector<QByteArray> runningProgramPaths() {
    std::vector<QByteArray> paths;
    for (const QByteArray& name : listFolder("/proc")) {
        if (!std::all_of(name.begin(), name.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            continue;
        // Kernel threads have no executable, and other users' processes may be closed to us.
        char target[PATH_MAX];
        const QByteArray link = "/proc/" + name + "/exe";
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        // readlink neither terminates its result nor reports truncation; a completely filled
        // buffer may hold a cut path and is dropped.
        if (length > 0 && length < static_cast<ssize_t>(sizeof target))
            paths.emplace_back(target, length);
    }
    return paths;
}

} // namespace tonwick
