#include "platform/text/TextOrder.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace tonwick {
namespace {

// Reorders UTF-16 units so that comparing them gives code point order: surrogates move above U+E000–U+FFFF.
char16_t codePointOrderUnit(char16_t unit) {
    if (unit >= 0xD800)
        return unit >= 0xE000 ? char16_t(unit - 0x800) : char16_t(unit + 0x2000);
    return unit;
}

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Runs an ICU string transformation, growing the buffer once when the first guess is too small.
template <typename Transform> std::u16string transformed(const std::u16string& source, Transform transform) {
    std::u16string result(source.size() + source.size() / 2 + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = transform(source, result, status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.assign(static_cast<size_t>(length), u'\0');
        status = U_ZERO_ERROR;
        length = transform(source, result, status);
    }
    if (U_FAILURE(status))
        throw std::runtime_error(u_errorName(status));
    result.resize(static_cast<size_t>(length));
    return result;
}

// Case-folded, decomposed and stripped of combining marks by the Unicode data.
QString foldThroughUnicodeData(QStringView text) {
    const std::u16string source(text.utf16(), static_cast<size_t>(text.size()));
    const std::u16string folded =
        transformed(source, [](const std::u16string& in, std::u16string& out, UErrorCode& status) {
            return u_strFoldCase(out.data(), static_cast<int32_t>(out.size()), in.data(),
                                 static_cast<int32_t>(in.size()), U_FOLD_CASE_DEFAULT, &status);
        });
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status))
        throw std::runtime_error(u_errorName(status));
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
        U16_NEXT(decomposed.data(), i, length, codePoint);
        const int8_t type = u_charType(codePoint);
        if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK)
            continue;
        result.append(QStringView(decomposed.data() + start, i - start));
    }
    return result;
}

// Units below U+0370: Latin, IPA, spacing modifiers and the combining diacritics. A text made of them alone
// folds unit by unit: case folding maps each code point on its own, and the only characters that the
// canonical decomposition reorders are combining marks, which folding drops wherever they stand.
constexpr char16_t latinUnits = 0x370;

struct LatinFold {
    std::array<char16_t, 4> units{};
    // How many units the fold has; none when it has more than fit, and texts holding it fold the long way.
    std::optional<std::uint8_t> length;
};

const std::array<LatinFold, latinUnits>& latinFolds() {
    static const std::array<LatinFold, latinUnits> folds = [] {
        std::array<LatinFold, latinUnits> made;
        for (char16_t unit = 0; unit < latinUnits; ++unit) {
            const QString fold = foldThroughUnicodeData(QStringView(&unit, 1));
            LatinFold& entry = made[unit];
            if (static_cast<std::size_t>(fold.size()) > entry.units.size())
                continue;
            std::copy(fold.utf16(), fold.utf16() + fold.size(), entry.units.begin());
            entry.length = static_cast<std::uint8_t>(fold.size());
        }
        return made;
    }();
    return folds;
}

// Appends the fold of a text of units below latinUnits; false, leaving `folded` as it was, when one of them
// has no short fold.
bool appendLatinFold(QStringView text, QString& folded) {
    const std::array<LatinFold, latinUnits>& folds = latinFolds();
    const qsizetype start = folded.size();
    folded.resize(start + text.size() * 4);
    char16_t* out = reinterpret_cast<char16_t*>(folded.data()) + start;
    for (QChar c : text) {
        const LatinFold& fold = folds[c.unicode()];
        if (!fold.length) {
            folded.truncate(start);
            return false;
        }
        out = std::copy_n(fold.units.begin(), *fold.length, out);
    }
    folded.truncate(out - reinterpret_cast<const char16_t*>(folded.constData()));
    return true;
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
    return a.size() <=> b.size();
}

bool canonicallyEquivalent(QStringView a, QStringView b) {
    if (a == b)
        return true;
    if (isAscii(a) && isAscii(b))
        return false;
    return a.toString().normalized(QString::NormalizationForm_D) ==
           b.toString().normalized(QString::NormalizationForm_D);
}

struct LocalizedStandardOrder::Collation {
    UCollator* collator = nullptr;
    // QCollator::compare puts an empty text first before it asks its collation.
    bool emptyFirst = false;
    ~Collation() {
        if (collator)
            ucol_close(collator);
    }
};

namespace {

void setAttribute(UCollator* collator, UColAttribute attribute, UColAttributeValue value) {
    UErrorCode status = U_ZERO_ERROR;
    ucol_setAttribute(collator, attribute, value, &status);
    if (U_FAILURE(status))
        throw std::runtime_error(u_errorName(status));
}

} // namespace

LocalizedStandardOrder::LocalizedStandardOrder(const QLocale& locale)
    : locale_(locale)
    , collation_(std::make_unique<Collation>()) {
    const bool cLocale = locale.language() == QLocale::C;
    const QByteArray name = cLocale ? QByteArray() : locale.bcp47Name().toLatin1().replace('-', '_');
    UErrorCode status = U_ZERO_ERROR;
    collation_->collator = ucol_open(name.constData(), &status);
    if (U_FAILURE(status))
        throw std::runtime_error(u_errorName(status));
    UCollator* collator = collation_->collator;
    if (cLocale) {
        setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON);
        setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY);
    } else {
        setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON);
        setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY);
        setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON);
        setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE);
        collation_->emptyFirst = true;
    }
}

LocalizedStandardOrder::~LocalizedStandardOrder() = default;
LocalizedStandardOrder::LocalizedStandardOrder(LocalizedStandardOrder&&) noexcept = default;
LocalizedStandardOrder& LocalizedStandardOrder::operator=(LocalizedStandardOrder&&) noexcept = default;

int LocalizedStandardOrder::compare(QStringView a, QStringView b) const {
    if (collation_->emptyFirst && (a.isEmpty() || b.isEmpty()))
        return a.isEmpty() ? (b.isEmpty() ? 0 : -1) : 1;
    const UCollationResult result =
        ucol_strcoll(collation_->collator, a.utf16(), static_cast<int32_t>(a.size()), b.utf16(),
                     static_cast<int32_t>(b.size()));
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

void LocalizedStandardOrder::appendSortKey(QStringView text, LocalizedSortKeys& keys,
                                           EmptyTextKey empty) const {
    std::vector<unsigned char>& bytes = keys.bytes_;
    const std::size_t start = bytes.size();
    // No collation key is empty, so an empty key sorts before all of them.
    if (!(text.isEmpty() && empty == EmptyTextKey::first && collation_->emptyFirst)) {
        const auto length = static_cast<int32_t>(text.size());
        std::size_t room = 16 + static_cast<std::size_t>(length) + static_cast<std::size_t>(length) / 4;
        bytes.resize(start + room);
        auto needed = static_cast<std::size_t>(ucol_getSortKey(
            collation_->collator, text.utf16(), length, bytes.data() + start, static_cast<int32_t>(room)));
        if (needed > room) {
            room = needed;
            bytes.resize(start + room);
            needed =
                static_cast<std::size_t>(ucol_getSortKey(collation_->collator, text.utf16(), length,
                                                         bytes.data() + start, static_cast<int32_t>(room)));
        }
        bytes.resize(start + needed);
    }
    keys.ends_.push_back(bytes.size());
}

void LocalizedSortKeys::appendCopy(const LocalizedSortKeys& other, std::size_t key) {
    const std::size_t start = key == 0 ? 0 : other.ends_[key - 1];
    bytes_.insert(bytes_.end(), other.bytes_.begin() + static_cast<std::ptrdiff_t>(start),
                  other.bytes_.begin() + static_cast<std::ptrdiff_t>(other.ends_[key]));
    ends_.push_back(bytes_.size());
}

int LocalizedSortKeys::compare(std::size_t a, std::size_t b) const {
    const std::size_t aStart = a == 0 ? 0 : ends_[a - 1];
    const std::size_t bStart = b == 0 ? 0 : ends_[b - 1];
    const std::size_t aLength = ends_[a] - aStart;
    const std::size_t bLength = ends_[b] - bStart;
    // The terminating zero byte of a key makes its byte order the collation order.
    if (const int bytes =
            std::memcmp(bytes_.data() + aStart, bytes_.data() + bStart, std::min(aLength, bLength)))
        return bytes < 0 ? -1 : 1;
    return aLength < bLength ? -1 : aLength > bLength ? 1 : 0;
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
    QString folded;
    appendFoldedForContainment(text, folded);
    return folded;
}

void appendFoldedForContainment(QStringView text, QString& folded) {
    const qsizetype start = folded.size();
    // ASCII, the usual case, is lowered in one pass without a branch per unit; any other unit sets a bit
    // above 0x7F, and the text is then folded again below.
    folded.resize(start + text.size());
    char16_t* out = reinterpret_cast<char16_t*>(folded.data()) + start;
    const char16_t* in = text.utf16();
    char16_t seen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = in[i];
        seen |= unit;
        out[i] = static_cast<char16_t>(unit + (static_cast<unsigned>(unit - u'A') < 26u ? u'a' - u'A' : 0));
    }
    if (seen < 0x80)
        return;
    folded.truncate(start);
    const bool latin =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < latinUnits; });
    if (!latin || !appendLatinFold(text, folded))
        folded += foldThroughUnicodeData(text);
}

bool localizedStandardContains(QStringView text, QStringView term) {
    return foldForContainment(text).contains(foldForContainment(term));
}

} // namespace tonwick
