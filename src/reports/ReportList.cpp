#include "reports/ReportList.h"

#include "platform/work/WorkQueue.h"

#include <algorithm>
#include <utility>

namespace tonwick {
namespace {

// Deliberately leaked, as the other process-wide queues: whatever it still holds at exit stays reachable.
WorkQueue& releaseQueue() {
    static WorkQueue* queue = new WorkQueue("com.qorvel.report-release");
    return *queue;
}

} // namespace

ReportList::ReportList(QList<TonwickReport> reports) {
    reserve(reports.size());
    for (TonwickReport& report : reports)
        append(std::move(report));
}

ReportList::ReportList(std::initializer_list<TonwickReport> reports) {
    reserve(static_cast<qsizetype>(reports.size()));
    for (const TonwickReport& report : reports)
        append(report);
}

ReportList::~ReportList() {
    // The last list to hold a library's reports frees a few dozen heap blocks per report, spread over the
    // heap: half a second at a few hundred thousand reports, and the old list of each change releases as many
    // shared reports. A large list is released on a thread of its own, so that neither a change nor a quit
    // waits for it; it holds no state of the caller.
    constexpr qsizetype largeList = 16384;
    if (items_.size() < largeList || !items_.isDetached())
        return;
    releaseQueue().submit([items = std::move(items_)]() mutable { items = {}; });
}

void ReportList::reserve(qsizetype size) {
    items_.reserve(size);
    idHashes_.reserve(size);
}

qsizetype ReportList::indexOf(const QString& id) const {
    const std::size_t hash = qHash(id);
    const std::size_t* hashes = idHashes_.constData();
    for (qsizetype i = 0; i < idHashes_.size(); ++i)
        if (hashes[i] == hash && items_[i]->id == id)
            return i;
    return -1;
}

qsizetype ReportList::indexOf(const TonwickReport& report) const {
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (*items_[i] == report)
            return i;
    return -1;
}

std::vector<qsizetype> ReportList::indicesOf(const QSet<QString>& ids) const {
    QSet<std::size_t> hashes;
    for (const QString& id : ids)
        hashes.insert(qHash(id));
    std::vector<qsizetype> found;
    for (qsizetype i = 0; i < idHashes_.size(); ++i)
        if (hashes.contains(idHashes_[i]) && ids.contains(items_[i]->id))
            found.push_back(i);
    return found;
}

qsizetype ReportList::remove(const QSet<QString>& ids) {
    const std::vector<qsizetype> removed = indicesOf(ids);
    if (removed.empty())
        return 0;
    qsizetype kept = removed.front();
    auto next = removed.begin();
    for (qsizetype i = removed.front(); i < size(); ++i) {
        if (next != removed.end() && *next == i) {
            ++next;
            continue;
        }
        items_[kept] = std::move(items_[i]);
        idHashes_[kept] = idHashes_[i];
        ++kept;
    }
    items_.resize(kept);
    idHashes_.resize(kept);
    return static_cast<qsizetype>(removed.size());
}

void ReportList::append(TonwickReport report) {
    append(std::make_shared<const TonwickReport>(std::move(report)));
}

void ReportList::append(Shared report) {
    idHashes_.append(qHash(report->id));
    items_.append(std::move(report));
}

void ReportList::prepend(TonwickReport report) {
    idHashes_.prepend(qHash(report.id));
    items_.prepend(std::make_shared<const TonwickReport>(std::move(report)));
}

void ReportList::replace(qsizetype index, TonwickReport report) {
    idHashes_.replace(index, qHash(report.id));
    items_.replace(index, std::make_shared<const TonwickReport>(std::move(report)));
}

QList<TonwickReport> ReportList::toList() const {
    return QList<TonwickReport>(begin(), end());
}

bool ReportList::operator==(const ReportList& other) const {
    return isSharedWith(other) || (size() == other.size() && std::equal(begin(), end(), other.begin()));
}

bool ReportList::operator==(const QList<TonwickReport>& other) const {
    return size() == other.size() && std::equal(begin(), end(), other.begin());
}

} // namespace tonwick
