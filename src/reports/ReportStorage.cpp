#include "reports/ReportStorage.h"

#include "platform/LocalPath.h"
#include "reports/JsonReader.h"

#include <QFile>
#include <QStandardPaths>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace tonwick {
namespace {

[[noreturn]] void throwFileError(const char* operation, const std::string& path, int error) {
    throw std::filesystem::filesystem_error(operation, std::filesystem::path(path),
                                            std::error_code(error, std::generic_category()));
}

std::string folderPath(const QUrl& directory) {
    std::string path = localPathBytes(directory).toStdString();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Missing parents get the usual mode; the reports folder itself is private to the user.
void createFolder(const std::string& path) {
    const std::filesystem::path folder(path);
    if (folder.has_parent_path())
        std::filesystem::create_directories(folder.parent_path());
    if (::mkdir(path.c_str(), 0700) != 0) {
        const int error = errno;
        struct stat status {};
        if (error != EEXIST || ::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            throwFileError("cannot create the reports folder", path, error == EEXIST ? ENOTDIR : error);
    }
}

bool hasJsonExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot != std::string::npos && dot > 0 && name.compare(dot + 1, std::string::npos, "json") == 0;
}

struct Folder {
    DIR* handle;
    ~Folder() { ::closedir(handle); }
};

// Names of the visible "*.json" entries, in listing order.
std::vector<std::string> listReportEntries(const std::string& path) {
    DIR* handle = ::opendir(path.c_str());
    if (!handle)
        throwFileError("cannot list the reports folder", path, errno);
    const Folder folder{handle};
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder.handle);
        if (!entry) {
            if (errno != 0)
                throwFileError("cannot list the reports folder", path, errno);
            break;
        }
        std::string name(entry->d_name);
        if (name.empty() || name.front() == '.' || !hasJsonExtension(name))
            continue;
        names.push_back(std::move(name));
    }
    return names;
}

struct FileDescriptor {
    int value;
    ~FileDescriptor() {
        if (value >= 0)
            ::close(value);
    }
};

// The bytes of a regular file that is no link and no larger than the cap; nothing for anything else.
std::optional<std::string> readReportFile(int folder, const std::string& name) {
    const FileDescriptor file{::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    if (file.value < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(file.value, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > ReportStorage::maximumReportFileSize)
        return std::nullopt;
    // One byte more than the size tells at once whether the file grew since fstat.
    constexpr auto cap = static_cast<std::size_t>(ReportStorage::maximumReportFileSize);
    std::string bytes(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > cap)
                return std::nullopt;
            bytes.resize(std::min(bytes.size() * 2, cap + 1));
        }
        const ssize_t count = ::read(file.value, bytes.data() + filled, bytes.size() - filled);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (count == 0)
            break;
        filled += static_cast<std::size_t>(count);
    }
    bytes.resize(filled);
    return bytes;
}

// The report a file holds when it decodes and its name is the one its identity gives.
std::optional<TonwickReport> decodeReportFile(int folder, const std::string& name) {
    const std::optional<std::string> bytes = readReportFile(folder, name);
    if (!bytes)
        return std::nullopt;
    // A parsed document takes several times its size; files far larger than any report are parsed one at a
    // time, so that a folder of them cannot take that much memory on every thread at once.
    constexpr std::size_t largeFileSize = 1024 * 1024;
    static std::mutex largeFiles;
    std::unique_lock<std::mutex> oneAtATime(largeFiles, std::defer_lock);
    if (bytes->size() > largeFileSize)
        oneAtATime.lock();
    try {
        TonwickReport report = TonwickReport::fromJson(json::readJson(*bytes));
        if (ReportStorage::reportFileName(report.id).toStdString() != name)
            return std::nullopt;
        return report;
    } catch (const json::Json::exception&) {
        return std::nullopt;
    }
}

// Decodes the entries on several threads, each slot in listing order. Every entry is preceded by a look at
// the cancellation flag; once it is set, no further entry starts and the load ends with the cancellation
// error.
std::vector<std::optional<TonwickReport>>
decodeInParallel(int folder, const std::vector<std::string>& names,
                 const BlockingAudioWork::Cancellation& cancellation) {
    std::vector<std::optional<TonwickReport>> decoded(names.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            for (;;) {
                const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
                if (index >= names.size() || stopped.load(std::memory_order_relaxed))
                    return;
                cancellation.throwIfCancelled();
                decoded[index] = decodeReportFile(folder, names[index]);
            }
        } catch (...) {
            stopped = true;
            const std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    constexpr std::size_t entriesPerThread = 64;
    const std::size_t threads =
        std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 16,
                               (names.size() + entriesPerThread - 1) / entriesPerThread});
    {
        std::vector<std::jthread> helpers;
        for (std::size_t i = 1; i < threads; ++i)
            helpers.emplace_back(work);
        work();
    }
    if (failure)
        std::rethrow_exception(failure);
    return decoded;
}

void writeAll(int file, const std::string& bytes, const std::string& path) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(file, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throwFileError("cannot write the report file", path, errno);
        }
        written += static_cast<std::size_t>(count);
    }
}

} // namespace

const ReportStorage& ReportStorage::defaultStorage() {
    static const ReportStorage storage{fileUrlFromPathBytes(
        QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) +
        "/Tonwick/Reports/")};
    return storage;
}

QString ReportStorage::reportFileName(const QString& id) {
    QByteArray name = id.toUtf8().toBase64();
    name.replace('/', '_');
    return QString::fromLatin1(name) + QStringLiteral(".json");
}

ReportStorage::Catalogue
ReportStorage::loadCatalogue(const BlockingAudioWork::Cancellation& cancellation) const {
    const std::string path = folderPath(directory);
    createFolder(path);
    const std::vector<std::string> names = listReportEntries(path);
    const FileDescriptor folder{::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.value < 0)
        throwFileError("cannot open the reports folder", path, errno);

    std::vector<std::optional<TonwickReport>> decoded = decodeInParallel(folder.value, names, cancellation);
    // Newest first, undated last; the slots are ordered, not the records, which are moved only once.
    std::vector<std::pair<Timestamp, std::size_t>> order;
    order.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        if (decoded[i])
            order.emplace_back(decoded[i]->analyzedSortValue(), i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    Catalogue catalogue;
    catalogue.unreadable = static_cast<int>(decoded.size() - order.size());
    catalogue.reports.reserve(static_cast<qsizetype>(order.size()));
    for (const auto& [date, index] : order)
        catalogue.reports.append(std::move(*decoded[index]));
    return catalogue;
}

void ReportStorage::save(const TonwickReport& report) const {
    const std::string folder = folderPath(directory);
    createFolder(folder);
    const std::string bytes = report.toJson().dump();
    const std::string target = folder + '/' + reportFileName(report.id).toStdString();
    // A hidden name that never ends in ".json": a write cut short never shows up as a report.
    std::string temporary = folder + "/." + reportFileName(report.id).toStdString() + ".XXXXXX";
    const FileDescriptor file{::mkostemp(temporary.data(), O_CLOEXEC)};
    if (file.value < 0)
        throwFileError("cannot create a temporary report file", temporary, errno);
    try {
        writeAll(file.value, bytes, temporary);
        if (::fsync(file.value) != 0)
            throwFileError("cannot flush the report file", temporary, errno);
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            throwFileError("cannot replace the report file", target, errno);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

void ReportStorage::remove(const TonwickReport& report) const {
    const std::string target = folderPath(directory) + '/' + reportFileName(report.id).toStdString();
    if (::unlink(target.c_str()) != 0 && errno != ENOENT)
        throwFileError("cannot remove the report file", target, errno);
}

} // namespace tonwick
