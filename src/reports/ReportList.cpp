#include "reports/ReportList.h"

#include <algorithm>
#include <utility>

namespace tonwick {

ReportList::ReportList(QList<TonwickReport> reports) {
    items_.reserve(reports.size());
    for (TonwickReport& report : reports)
        items_.append(std::make_shared<const TonwickReport>(std::move(report)));
}

ReportList::ReportList(std::initializer_list<TonwickReport> reports) {
    items_.reserve(static_cast<qsizetype>(reports.size()));
    for (const TonwickReport& report : reports)
        items_.append(std::make_shared<const TonwickReport>(report));
}

qsizetype ReportList::indexOf(const QString& id) const {
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (items_[i]->id == id)
            return i;
    return -1;
}

qsizetype ReportList::indexOf(const TonwickReport& report) const {
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (*items_[i] == report)
            return i;
    return -1;
}

void ReportList::append(TonwickReport report) {
    items_.append(std::make_shared<const TonwickReport>(std::move(report)));
}

void ReportList::append(Shared report) {
    items_.append(std::move(report));
}

void ReportList::prepend(TonwickReport report) {
    items_.prepend(std::make_shared<const TonwickReport>(std::move(report)));
}

void ReportList::replace(qsizetype index, TonwickReport report) {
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
