#include "reports/ReportStorage.h"

#include "platform/UserFacingError.h"

#include "platform/files/LocalFile.h"
#include "platform/files/LocalFolder.h"
#include "platform/files/LocalPath.h"
#include "platform/json/JsonCoding.h"
#include "platform/json/JsonReader.h"
#include "reports/ReportLimits.h"

#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace tonwick {
namespace {

QByteArray folderPath(const QUrl& directory) {
    return withoutTrailingSlashes(localPathBytes(directory));
}

bool hasJsonExtension(const QByteArray& name) {
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 && name.mid(dot + 1) == "json";
}

// A name reportFileName can give: Base64 with "_" for "/", then ".json".
bool isReportFileName(const QByteArray& name) {
    if (!name.endsWith(".json") || name.size() == 5)
        return false;
    return std::all_of(name.begin(), name.end() - 5, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
               c == '_' || c == '=';
    });
}

// Deletes the temporary files of report writes that a crash or a kill cut short. One modified in the last
// minute may belong to a write of another running copy of the application and stays; one that cannot be
// deleted stays for the next load.
void removeInterruptedWrites(const FileDescriptor& folder, const QList<QByteArray>& names) {
    const Timestamp recently{Timestamp::now().secondsSinceReferenceDate - 60};
    for (const QByteArray& name : names) {
        const std::optional<QByteArray> target = atomicWriteTarget(name);
        if (!target || !isReportFileName(*target))
            continue;
        try {
            removeRegularFileAt(folder, name, recently);
        } catch (const std::filesystem::filesystem_error&) {
        }
    }
}

// Names of the visible "*.json" entries, in listing order.
QList<QByteArray> reportEntries(QList<QByteArray> names) {
    names.removeIf([](const QByteArray& name) { return name.startsWith('.') || !hasJsonExtension(name); });
    return names;
}

// The report a file holds when it decodes and its name is the one its identity gives.
std::optional<TonwickReport> decodeReportFile(const FileDescriptor& folder, const QByteArray& name) {
    const std::optional<QByteArray> bytes =
        readRegularFileAt(folder, name, ReportStorage::maximumReportFileSize);
    if (!bytes)
        return std::nullopt;
    // A parsed document takes several times its size; files far larger than any report are parsed one at a
    // time, so that a folder of them cannot take that much memory on every thread at once.
    constexpr qsizetype largeFileSize = 1024 * 1024;
    static std::mutex largeFiles;
    std::unique_lock<std::mutex> oneAtATime(largeFiles, std::defer_lock);
    if (bytes->size() > largeFileSize)
        oneAtATime.lock();
    try {
        TonwickReport report = TonwickReport::fromJson(
            json::readJson(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size()))));
        if (ReportStorage::reportFileName(report.id).toLatin1() != name ||
            !reportLimits::keepsWithinLimits(report))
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
decodeInParallel(const FileDescriptor& folder, const QList<QByteArray>& names,
                 const BlockingAudioWork::Cancellation& cancellation) {
    std::vector<std::optional<TonwickReport>> decoded(static_cast<std::size_t>(names.size()));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            for (;;) {
                const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
                if (index >= decoded.size() || stopped.load(std::memory_order_relaxed))
                    return;
                cancellation.throwIfCancelled();
                decoded[index] = decodeReportFile(folder, names[static_cast<qsizetype>(index)]);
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
                               (decoded.size() + entriesPerThread - 1) / entriesPerThread});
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
    const QByteArray path = folderPath(directory);
    createFolder(path, FolderAccess::privateToUser);
    const QList<QByteArray> entries = listFolder(path);
    const FileDescriptor folder = openFolder(path);
    removeInterruptedWrites(folder, entries);
    const QList<QByteArray> names = reportEntries(entries);
    std::vector<std::optional<TonwickReport>> decoded = decodeInParallel(folder, names, cancellation);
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
    // A report the load would refuse is never written.
    if (!reportLimits::keepsWithinLimits(report))
        throw UserFacingError("The track details are too long to save.");
    const QByteArray folder = folderPath(directory);
    createFolder(folder, FolderAccess::privateToUser);
    writeFileAtomically(childPath(folder, reportFileName(report.id).toLatin1()), report.toJson().dump());
}

void ReportStorage::remove(const TonwickReport& report) const {
    removeFile(childPath(folderPath(directory), reportFileName(report.id).toLatin1()));
}

} // namespace tonwick
