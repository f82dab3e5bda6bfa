#include "cd/RetryAfter.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace tonwick {
namespace {

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

bool isCWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::optional<double> parseRetryAfter(const QByteArray& value) {
    // A zero byte would end the C string early and let a prefix pass for the whole value.
    if (value.isEmpty() || isCWhiteSpace(value.front()) || value.contains('\0'))
        return std::nullopt;
    char* end = nullptr;
    const double seconds = strtod_l(value.constData(), &end, cLocale());
    if (end != value.constData() + value.size())
        return std::nullopt;
    return seconds;
}

} // namespace tonwick
