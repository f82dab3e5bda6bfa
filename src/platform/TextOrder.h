#pragma once
// The two text orders and the search containment test shared by the reports, the library and the interface.
// Plain order: Unicode scalar values, independent of the locale. Localised standard order: the user's
// current locale, case-insensitive, runs of digits compared by their numeric value. Containment ignores
// case and diacritics.

#include <QByteArray>
#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <compare>
#include <memory>
#include <optional>

namespace tonwick {

// Ascending Unicode scalar values (code point order, not UTF-16 unit order).
std::strong_ordering compareScalarOrder(QStringView a, QStringView b);
inline bool scalarOrderLess(QStringView a, QStringView b) {
    return compareScalarOrder(a, b) < 0;
}

// Unicode canonical equivalence: composed and decomposed forms of the same text are equal.
bool canonicallyEquivalent(QStringView a, QStringView b);

// A text prepared for many comparisons in one LocalizedStandardOrder: comparing two keys gives the same
// answer as comparing their texts, faster.
class LocalizedSortKey {
public:
    int compare(const LocalizedSortKey& other) const;

private:
    friend class LocalizedStandardOrder;
    std::optional<QCollatorSortKey> collatorKey_;
    QByteArray rootKey_;
};

// A collation for one locale, made once and reused for many comparisons on one thread. The C/POSIX locale
// takes the language-neutral root collation, so that numbers still compare by value there.
class LocalizedStandardOrder {
public:
    explicit LocalizedStandardOrder(const QLocale& locale = QLocale());
    ~LocalizedStandardOrder();
    LocalizedStandardOrder(LocalizedStandardOrder&&) noexcept;
    LocalizedStandardOrder& operator=(LocalizedStandardOrder&&) noexcept;

    const QLocale& locale() const { return locale_; }

    // Negative, zero or positive as a sorts before, with or after b.
    int compare(QStringView a, QStringView b) const;
    bool operator()(QStringView a, QStringView b) const { return compare(a, b) < 0; }
    // The key of a text for sorting many texts; keys compare only with keys of the same order.
    LocalizedSortKey sortKey(QStringView text) const;

private:
    struct Collation;
    QLocale locale_;
    std::unique_ptr<Collation> collation_;
};

// Compares in the current default locale, following later changes of it; safe to call on any thread.
int localizedStandardCompare(QStringView a, QStringView b);

// The form in which texts are compared for containment: case-folded, decomposed, combining marks removed.
QString foldForContainment(QStringView text);

// Whether term occurs in text, ignoring case and diacritics. Callers testing many terms against one text
// fold both once and compare the folded forms with QString::contains.
bool localizedStandardContains(QStringView text, QStringView term);

} // namespace tonwick
