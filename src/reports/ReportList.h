#pragma once
// The library's list of reports: each report is held once, immutable and shared, so that copying the list or
// changing one report in it copies pointers, never reports. Read access gives the reports themselves; two
// lists share a report when they hold the very same one (sharesReport), which is how the catalogue window
// recognises what a change left alone. A report is found by its identity through a side list of the
// identities' hashes, without visiting the reports spread over the heap.

#include "reports/TonwickReport.h"

#include <QList>
#include <QSet>
#include <QString>

#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

namespace tonwick {

class ReportList {
public:
    using Shared = std::shared_ptr<const TonwickReport>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TonwickReport;
        using difference_type = qsizetype;
        using pointer = const TonwickReport*;
        using reference = const TonwickReport&;

        const_iterator() = default;
        explicit const_iterator(QList<Shared>::const_iterator at)
            : at_(at) {}

        reference operator*() const { return **at_; }
        pointer operator->() const { return at_->get(); }
        reference operator[](difference_type n) const { return *at_[n]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(at_++); }
        const_iterator& operator--() {
            --at_;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(at_--); }
        const_iterator& operator+=(difference_type n) {
            at_ += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            at_ -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return a.at_ - b.at_;
        }
        bool operator==(const const_iterator&) const = default;
        auto operator<=>(const const_iterator& other) const { return (at_ - other.at_) <=> 0; }

    private:
        QList<Shared>::const_iterator at_;
    };
    using iterator = const_iterator;
    using value_type = TonwickReport;
    using size_type = qsizetype;

    ReportList() = default;
    ReportList(const ReportList&) = default;
    ReportList(ReportList&&) noexcept = default;
    ReportList& operator=(const ReportList&) = default;
    ReportList& operator=(ReportList&&) noexcept = default;
    // A large list is released on a thread of its own.
    ~ReportList();
    ReportList(QList<TonwickReport> reports);
    ReportList(std::initializer_list<TonwickReport> reports);

    qsizetype size() const { return items_.size(); }
    bool isEmpty() const { return items_.isEmpty(); }
    bool empty() const { return items_.isEmpty(); }
    const TonwickReport& operator[](qsizetype index) const { return *items_[index]; }
    const TonwickReport& at(qsizetype index) const { return *items_[index]; }
    const TonwickReport& first() const { return *items_.first(); }
    const TonwickReport& front() const { return *items_.first(); }
    const TonwickReport& last() const { return *items_.last(); }
    const Shared& shared(qsizetype index) const { return items_[index]; }
    const_iterator begin() const { return const_iterator(items_.cbegin()); }
    const_iterator end() const { return const_iterator(items_.cend()); }

    // The place of the report with this identity, or -1.
    qsizetype indexOf(const QString& id) const;
    // The place of the first report equal to this one, or -1.
    qsizetype indexOf(const TonwickReport& report) const;
    bool contains(const QString& id) const { return indexOf(id) >= 0; }
    // The places of the reports with these identities, ascending.
    std::vector<qsizetype> indicesOf(const QSet<QString>& ids) const;
    // The very same report at both places, known equal without comparing it.
    bool sharesReport(qsizetype index, const ReportList& other, qsizetype otherIndex) const {
        return items_[index] == other.items_[otherIndex];
    }
    bool isSharedWith(const ReportList& other) const { return items_.isSharedWith(other.items_); }

    void append(TonwickReport report);
    void append(Shared report);
    void prepend(TonwickReport report);
    void replace(qsizetype index, TonwickReport report);
    void reserve(qsizetype size);
    // Removes the reports with these identities; returns how many.
    qsizetype remove(const QSet<QString>& ids);

    // A copy of every report, for the callers that keep reports as values.
    QList<TonwickReport> toList() const;

    // Report by report, by value.
    bool operator==(const ReportList& other) const;
    bool operator==(const QList<TonwickReport>& other) const;

private:
    QList<Shared> items_;
    // The hash of each report's identity, in list order.
    QList<std::size_t> idHashes_;
};

} // namespace tonwick
