/*
 * Formats a date through ICU in the locale that QLocale uses, with Qt's own short format as the
 * fallback.
 */
#include "interface/detail/AnalysisDateText.h"

#include "reports/MeasurementFormat.h"

#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace tonwick {

std::optional<QString> analysisDateText(Timestamp date) {
    if (!isShowableDate(date))
        return std::nullopt;
    const QByteArray name = QLocale().bcp47Name().toUtf8();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(name.constData(), status);
    // An unusable language tag leads to ICU's root locale, not to a failure.
    if (U_FAILURE(status))
        locale = icu::Locale::getRoot();
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    if (!format)
        return QLocale().toString(date.toDateTime().toLocalTime(), QLocale::ShortFormat);
    icu::UnicodeString text;
    // ICU counts in milliseconds since 1970, Timestamp in seconds.
    format->format(date.unixSeconds() * 1000.0, text);
    // Both strings are UTF-16; the length is passed because the buffer need not end in a null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace tonwick
