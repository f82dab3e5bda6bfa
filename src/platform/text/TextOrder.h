#pragma once
// The two text orders and the search containment test shared by the reports, the library and the interface.
// Plain order: Unicode scalar values, independent of the locale. Localised standard order: the user's
// current locale, case-insensitive, runs of digits compared by their numeric value. Containment ignores
// case and diacritics.

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <compare>
#include <memory>
#include <optional>
#include <vector>

namespace tonwick {

// Ascending Unicode scalar values (code point order, not UTF-16 unit order).
std::strong_ordering compareScalarOrder(QStringView a, QStringView b);
inline bool scalarOrderLess(QStringView a, QStringView b) {
    return compareScalarOrder(a, b) < 0;
}

// Unicode canonical equivalence: composed and decomposed forms of the same text are equal.
bool canonicallyEquivalent(QStringView a, QStringView b);

// The collation keys of many texts in one buffer, made by one LocalizedStandardOrder: comparing two keys
// gives the order of their texts, without a collation at hand.
class LocalizedSortKeys {
public:
    std::size_t size() const { return ends_.size(); }
    // Negative, zero or positive as the text of key a sorts before, with or after that of key b.
    int compare(std::size_t a, std::size_t b) const;
    // Adds a copy of another buffer's key, made by an order of the same locale.
    void appendCopy(const LocalizedSortKeys& other, std::size_t key);

private:
    friend class LocalizedStandardOrder;
    std::vector<unsigned char> bytes_;
    std::vector<std::size_t> ends_;
};

// How the key of an empty text sorts: as the collation orders it (equal to a text of ignorable characters
// only, such as a soft hyphen), or before every other text, as LocalizedStandardOrder::compare orders it.
enum class EmptyTextKey { collated, first };

// A collation for one locale, made once and reused for many comparisons on one thread. Outside the C/POSIX
// locale it is set up as QCollator sets up its collation in numeric, case-insensitive mode, so that both
// order alike; it is its own so that its keys can be written into one buffer. The C/POSIX locale takes the
// language-neutral root collation, so that numbers still compare by value there (Qt's collator compares
// code points there and ignores its options).
class LocalizedStandardOrder {
public:
    explicit LocalizedStandardOrder(const QLocale& locale = QLocale());
    ~LocalizedStandardOrder();
    LocalizedStandardOrder(LocalizedStandardOrder&&) noexcept;
    LocalizedStandardOrder& operator=(LocalizedStandardOrder&&) noexcept;

    const QLocale& locale() const { return locale_; }

    // Negative, zero or positive as a sorts before, with or after b. Outside the C locale an empty text
    // sorts before every other one, as QCollator::compare has it.
    int compare(QStringView a, QStringView b) const;
    bool operator()(QStringView a, QStringView b) const { return compare(a, b) < 0; }
    // Adds the key of a text; keys compare only with keys of the same order.
    void appendSortKey(QStringView text, LocalizedSortKeys& keys, EmptyTextKey empty) const;

private:
    struct Collation;
    QLocale locale_;
    std::unique_ptr<Collation> collation_;
};

// Compares in the current default locale, following later changes of it; safe to call on any thread.
int localizedStandardCompare(QStringView a, QStringView b);

// The form in which texts are compared for containment: case-folded, decomposed, combining marks removed.
QString foldForContainment(QStringView text);
// The same, appended to `folded`.
void appendFoldedForContainment(QStringView text, QString& folded);

// Whether term occurs in text, ignoring case and diacritics. Callers testing many terms against one text
// fold both once and compare the folded forms with QString::contains.
bool localizedStandardContains(QStringView text, QStringView term);

} // namespace tonwick
