#include "library/AudioFileFinder.h"

#include "platform/LocalPath.h"
#include "platform/TextOrder.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace tonwick {
namespace {

namespace fs = std::filesystem;

constexpr std::array supportedExtensions{"aac", "aif", "aiff", "aifc", "caf", "dsf",  "flac", "m4a",
                                         "m4b", "mp3", "mov",  "mp4",  "wav", "wave", "wv"};

// The extension of the last component, as Foundation reads it: nothing for a leading-dot name.
QString pathExtension(const fs::path& path) {
    const std::string name = path.filename().native();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return {};
    return QFile::decodeName(QByteArray::fromStdString(name.substr(dot + 1)));
}

bool hasSupportedExtension(const fs::path& path) {
    return isSupportedAudioExtension(pathExtension(path));
}

bool isHidden(const fs::path& path) {
    const std::string name = path.filename().native();
    return !name.empty() && name.front() == '.';
}

// Application bundles are the one kind of package on this platform: folders named "<name>.app".
bool isPackage(const fs::path& path) {
    return pathExtension(path).compare("app", Qt::CaseInsensitive) == 0;
}

// Resolves "." and ".." and drops a trailing separator, without touching links.
fs::path standardized(const fs::path& path) {
    fs::path normal = path.lexically_normal();
    std::string text = normal.native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return fs::path(text);
}

// Entry types as the entry itself reports them, links not followed; none when they cannot be read.
std::optional<fs::file_status> entryStatus(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || status.type() == fs::file_type::not_found)
        return std::nullopt;
    return status;
}

struct Search {
    const BlockingAudioWork::Cancellation& cancellation;
    std::set<std::string> seen;
    std::vector<fs::path> found;

    void add(const fs::path& path) {
        fs::path file = standardized(path);
        if (seen.insert(file.native()).second)
            found.push_back(std::move(file));
    }

    void searchFolder(const fs::path& root) {
        std::vector<fs::path> pending{root};
        while (!pending.empty()) {
            const fs::path folder = std::move(pending.back());
            pending.pop_back();
            std::error_code error;
            fs::directory_iterator entries(folder, error);
            if (error)
                continue;
            std::vector<fs::path> subfolders;
            for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
                if (error)
                    break;
                const fs::path entry = entries->path();
                cancellation.throwIfCancelled();
                if (isHidden(entry))
                    continue;
                const std::optional<fs::file_status> status = entryStatus(entry);
                if (status && fs::is_symlink(*status))
                    continue;
                if (status && fs::is_directory(*status)) {
                    if (!isPackage(entry))
                        subfolders.push_back(entry);
                    continue;
                }
                if (hasSupportedExtension(entry) && status && fs::is_regular_file(*status))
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
        const fs::path path(localPathBytes(url).toStdString());
        const std::optional<fs::file_status> status = entryStatus(path);
        if (status && fs::is_directory(*status))
            search.searchFolder(path);
        else if (hasSupportedExtension(path) && status && fs::is_regular_file(*status))
            search.add(path);
    }

    struct Candidate {
        QString pathText;
        QUrl url;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(search.found.size());
    for (const fs::path& file : search.found) {
        const QByteArray bytes = QByteArray::fromStdString(file.native());
        candidates.push_back({QFile::decodeName(bytes), fileUrlFromPathBytes(bytes)});
    }
    const LocalizedStandardOrder order;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const Candidate& a, const Candidate& b) { return order(a.pathText, b.pathText); });

    QList<QUrl> urls;
    urls.reserve(static_cast<qsizetype>(candidates.size()));
    for (Candidate& candidate : candidates)
        urls.push_back(std::move(candidate.url));
    return urls;
}

} // namespace tonwick
