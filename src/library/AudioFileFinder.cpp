/*
 * Turns a selection into a sorted list of file URLs in two stages. Search gathers the matching
 * files, taking chosen files directly and walking chosen folders, and drops repeats;
 * findAudioFiles then sorts what was found and returns the URLs. Paths stay bytes throughout, and
 * decoded text serves only the extension check and the sorting. Cancellation leaves as an
 * exception, so no partial list is returned.
 */
#include "library/AudioFileFinder.h"

#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalFolder.h"
#include "platform/files/LocalPath.h"
#include "platform/text/TextOrder.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

namespace tonwick {
namespace {

// Entries must be lower case, because the lookup lowers its argument and then compares for
// equality.
constexpr std::array supportedExtensions{"aac", "aif", "aiff", "aifc", "caf", "dsf",  "flac", "m4a",
                                         "m4b", "mp3", "mov",  "mp4",  "wav", "wave", "wv"};

// The extension of the last component: nothing for a name that starts or ends with its only dot.
QString pathExtension(const QByteArray& path) {
    const QByteArray name = lastComponent(path);
    // "disc.1.FLAC" gives "FLAC" with its case kept; ".flac" has its dot at 0 and "flac" yields
    // -1, so both give nothing.
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0 || dot + 1 == name.size())
        return {};
    return QFile::decodeName(name.mid(dot + 1));
}

bool hasSupportedExtension(const QByteArray& path) {
    return isSupportedAudioExtension(pathExtension(path));
}

// The entry itself, links not followed; none when it cannot be read, since unreadable entries are passed
// over.
std::optional<FileStatus> entryStatus(const QByteArray& path) {
    try {
        return readEntryStatus(path);
    } catch (const std::filesystem::filesystem_error&) {
        return std::nullopt;
    }
}

// Collects the results of one call. The cancellation is held by reference and must outlive the
// search.
struct Search {
    const BlockingAudioWork::Cancellation& cancellation;
    QSet<QByteArray> seen;
    std::vector<QByteArray> found;

    void add(const QByteArray& path) {
        QByteArray file = standardizedPath(path);
        // Compared in standardised form, so a file chosen by itself and met again inside a chosen
        // folder is kept once, at its first place.
        if (!seen.contains(file)) {
            seen.insert(file);
            found.push_back(std::move(file));
        }
    }

    // The root is not tested for a hidden or package name; those tests apply to the entries below
    // it.
    void searchFolder(const QByteArray& root) {
        std::vector<QByteArray> pending{root};
        // An explicit stack instead of recursion, so the depth of the tree does not burden the
        // call stack.
        while (!pending.empty()) {
            const QByteArray folder = std::move(pending.back());
            pending.pop_back();
            QList<QByteArray> names;
            try {
                names = listFolder(folder);
            } catch (const std::filesystem::filesystem_error&) {
                // A folder that cannot be listed is skipped and the search goes on with the rest.
                continue;
            }
            // Gathered first and pushed in reverse: for A and B, B goes on the stack first, so A
            // is popped next and its whole tree is done before B.
            std::vector<QByteArray> subfolders;
            for (const QByteArray& name : names) {
                cancellation.throwIfCancelled();
                if (name.startsWith('.'))
                    continue;
                const QByteArray entry = childPath(folder, name);
                const std::optional<FileStatus> status = entryStatus(entry);
                // Skipping links also keeps a link to a parent folder from sending the search
                // round in circles.
                if (!status || status->isSymbolicLink())
                    continue;
                if (status->isFolder()) {
                    if (!isPackageName(name))
                        subfolders.push_back(entry);
                    continue;
                }
                if (hasSupportedExtension(entry) && status->isRegularFile())
                    add(entry);
            }
            // Depth first in listing order, as one recursive enumeration would go.
            pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
        }
    }
};

} // namespace

bool isSupportedAudioExtension(const QString& extension) {
    const QString lower = extension.toLower();
    return std::any_of(supportedExtensions.begin(), supportedExtensions.end(),
                       [&](const char* supported) { return lower == QLatin1String(supported); });
}

QList<QUrl> findAudioFiles(const QList<QUrl>& chosen, const BlockingAudioWork::Cancellation& cancellation) {
    Search search{cancellation, {}, {}};
    for (const QUrl& url : chosen) {
        cancellation.throwIfCancelled();
        const QByteArray path = localPathBytes(url);
        const std::optional<FileStatus> status = entryStatus(path);
        if (status && status->isFolder())
            search.searchFolder(path);
        else if (status && status->isRegularFile() && hasSupportedExtension(path))
            search.add(path);
    }

    // Holds the decoded path beside its URL, so that sorting does not decode again in every
    // comparison.
    struct Candidate {
        QString pathText;
        QUrl url;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(search.found.size());
    for (const QByteArray& file : search.found)
        candidates.push_back({QFile::decodeName(file), fileUrlFromPathBytes(file)});
    const LocalizedStandardOrder order;
    // Stable, so paths that the order treats as equal stay in the order in which they were found.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const Candidate& a, const Candidate& b) { return order(a.pathText, b.pathText); });

    QList<QUrl> urls;
    urls.reserve(static_cast<qsizetype>(candidates.size()));
    for (Candidate& candidate : candidates)
        urls.push_back(std::move(candidate.url));
    return urls;
}

} // namespace tonwick
