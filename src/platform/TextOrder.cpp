/*
 * Orders and matches texts in three ways: by code point, by a locale's collation, and by
 * containment on folded forms. Collation runs on a QCollator, or on an ICU collator for the C
 * locale; the constructor picks one, and comparisons and sort keys then follow it.
 * localizedStandardCompare keeps one such order per thread. Folding has a short route for ASCII
 * and otherwise passes through ICU case folding, decomposition and the removal of marks. ICU
 * failures while constructing or folding become std::runtime_error.
 */
#include "platform/TextOrder.h"

#include <QCollator>

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace tonwick {
namespace {

// Reorders UTF-16 units so that comparing them gives code point order: surrogates move above U+E000–U+FFFF.
char16_t codePointOrderUnit(char16_t unit) {
    // U+1F600 starts with the unit D83D, which is below FFFD although U+FFFD is the lower code
    // point. Here D83D becomes F83D and FFFD becomes F7FD, which restores the order.
    if (unit >= 0xD800)
        return unit >= 0xE000 ? char16_t(unit - 0x800) : char16_t(unit + 0x2000);
    return unit;
}

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

QString foldAscii(QStringView text) {
    QString folded(text.size(), Qt::Uninitialized);
    QChar* out = folded.data();
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        *out++ = QChar(unit >= 'A' && unit <= 'Z' ? char16_t(unit + ('a' - 'A')) : unit);
    }
    return folded;
}

// Runs an ICU string transformation, growing the buffer once when the first guess is too small.
template <typename Transform> std::u16string transformed(const std::u16string& source, Transform transform) {
    std::u16string result(source.size() + source.size() / 2 + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = transform(source, result, status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow ICU returns the full length it needs, so the second buffer fits. The status
        // has to be cleared first, because ICU functions do nothing when it already holds a
        // failure.
        result.assign(static_cast<size_t>(length), u'\0');
        status = U_ZERO_ERROR;
        length = transform(source, result, status);
    }
    // The exactly sized buffer has no room for a closing zero; ICU reports that as a warning,
    // which U_FAILURE does not count.
    if (U_FAILURE(status))
        throw std::runtime_error(u_errorName(status));
    result.resize(static_cast<size_t>(length));
    return result;
}

} // namespace

std::strong_ordering compareScalarOrder(QStringView a, QStringView b) {
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t* left = a.utf16();
    const char16_t* right = b.utf16();
    for (qsizetype i = 0; i < common; ++i) {
        if (left[i] != right[i])
            return codePointOrderUnit(left[i]) <=> codePointOrderUnit(right[i]);
    }
    // With no difference in the common part the shorter text sorts first: "ab" before "abc".
    return a.size() <=> b.size();
}

bool canonicallyEquivalent(QStringView a, QStringView b) {
    if (a == b)
        return true;
    // ASCII text has no decompositions, so two ASCII texts that differ cannot be equivalent and
    // need no normalising.
    if (isAscii(a) && isAscii(b))
        return false;
    return a.toString().normalized(QString::NormalizationForm_D) ==
           b.toString().normalized(QString::NormalizationForm_D);
}

// Construction sets one of the two: root for the C locale, collator for others. The methods choose
// by whether root is null. This struct owns root and closes it.
struct LocalizedStandardOrder::Collation {
    std::optional<QCollator> collator;
    UCollator* root = nullptr;
    ~Collation() {
        if (root)
            ucol_close(root);
    }
};

LocalizedStandardOrder::LocalizedStandardOrder(const QLocale& locale)
    : locale_(locale)
    , collation_(std::make_unique<Collation>()) {
    if (locale.language() == QLocale::C) {
        // Qt's collator compares code points in the C locale and ignores its options there.
        UErrorCode status = U_ZERO_ERROR;
        // Each of these calls does nothing once status holds a failure, so the single check after
        // the last covers all three.
        collation_->root = ucol_open("", &status);
        ucol_setAttribute(collation_->root, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        // Secondary strength counts accents but not case: "a" equals "A" and differs from "á".
        ucol_setAttribute(collation_->root, UCOL_STRENGTH, UCOL_SECONDARY, &status);
        if (U_FAILURE(status))
            throw std::runtime_error(u_errorName(status));
    } else {
        QCollator& collator = collation_->collator.emplace(locale);
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
    }
}

// Defaulted here rather than in the header because destroying the unique_ptr needs the complete
// Collation.
LocalizedStandardOrder::~LocalizedStandardOrder() = default;
// A moved-from order has no Collation left, so compare and sortKey must not be called on it until
// it is assigned again.
LocalizedStandardOrder::LocalizedStandardOrder(LocalizedStandardOrder&&) noexcept = default;
LocalizedStandardOrder& LocalizedStandardOrder::operator=(LocalizedStandardOrder&&) noexcept = default;

int LocalizedStandardOrder::compare(QStringView a, QStringView b) const {
    if (collation_->root) {
        const UCollationResult result =
            ucol_strcoll(collation_->root, a.utf16(), static_cast<int32_t>(a.size()), b.utf16(),
                         static_cast<int32_t>(b.size()));
        return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
    }
    return collation_->collator->compare(a, b);
}

LocalizedSortKey LocalizedStandardOrder::sortKey(QStringView text) const {
    LocalizedSortKey key;
    if (collation_->root) {
        const int32_t length = static_cast<int32_t>(text.size());
        // A first guess: ten units get 56 bytes. ucol_getSortKey returns the size it needs even
        // when that exceeds the buffer, so a longer key costs one more call. The final resize cuts
        // the key to that size, closing zero byte included.
        key.rootKey_.resize(length * 4 + 16);
        int32_t needed =
            ucol_getSortKey(collation_->root, text.utf16(), length,
                            reinterpret_cast<uint8_t*>(key.rootKey_.data()), key.rootKey_.size());
        if (needed > key.rootKey_.size()) {
            key.rootKey_.resize(needed);
            needed = ucol_getSortKey(collation_->root, text.utf16(), length,
                                     reinterpret_cast<uint8_t*>(key.rootKey_.data()), key.rootKey_.size());
        }
        key.rootKey_.resize(needed);
    } else {
        key.collatorKey_.emplace(collation_->collator->sortKey(text.toString()));
    }
    return key;
}

int LocalizedSortKey::compare(const LocalizedSortKey& other) const {
    // sortKey fills either the collator key or the root bytes, so two keys of one order take the
    // same branch.
    if (collatorKey_ && other.collatorKey_)
        return collatorKey_->compare(*other.collatorKey_);
    // Root keys end with a zero byte, so their byte order is the collation order.
    const int result = rootKey_.compare(other.rootKey_);
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

int localizedStandardCompare(QStringView a, QStringView b) {
    // Collators are costly to make and not shareable between threads: one per thread, remade when the
    // default locale changes.
    thread_local std::optional<LocalizedStandardOrder> order;
    const QLocale current;
    if (!order || order->locale() != current)
        order.emplace(current);
    return order->compare(a, b);
}

QString foldForContainment(QStringView text) {
    // ASCII has no marks to remove and only A to Z to fold, so the short route gives the same text
    // as the long one.
    if (isAscii(text))
        return foldAscii(text);
    const std::u16string source(text.utf16(), static_cast<size_t>(text.size()));
    // Folding can lengthen a text, as when "ß" becomes "ss", so the result's length is taken from
    // ICU and not from the source.
    const std::u16string folded =
        transformed(source, [](const std::u16string& in, std::u16string& out, UErrorCode& status) {
            return u_strFoldCase(out.data(), static_cast<int32_t>(out.size()), in.data(),
                                 static_cast<int32_t>(in.size()), U_FOLD_CASE_DEFAULT, &status);
        });
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status))
        throw std::runtime_error(u_errorName(status));
    // Decomposition splits "é" into "e" and U+0301, which lets the loop below drop the accent:
    // "Café" ends as "cafe".
    const std::u16string decomposed =
        transformed(folded, [nfd](const std::u16string& in, std::u16string& out, UErrorCode& status) {
            return unorm2_normalize(nfd, in.data(), static_cast<int32_t>(in.size()), out.data(),
                                    static_cast<int32_t>(out.size()), &status);
        });
    QString result;
    result.reserve(static_cast<qsizetype>(decomposed.size()));
    const int32_t length = static_cast<int32_t>(decomposed.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 codePoint;
        // Moves i past one or two units, which is why the loop has no increment; start to i then
        // spans a whole code point and surrogate pairs stay together.
        U16_NEXT(decomposed.data(), i, length, codePoint);
        const int8_t type = u_charType(codePoint);
        if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK)
            continue;
        result.append(QStringView(decomposed.data() + start, i - start));
    }
    return result;
}

bool localizedStandardContains(QStringView text, QStringView term) {
    // Both sides are folded, so "CAFÉ au lait" contains "café" and "cafe" alike. An empty term, or
    // one made of marks alone, folds to nothing and is found in every text.
    return foldForContainment(text).contains(foldForContainment(term));
}

} // namespace tonwick
