/*
 * Turns a report's date and DR value into cell text and paints the two-line title cell. Dates go
 * through one formatter per thread, built from ICU's pattern for the current locale and reused
 * until the locale's name changes. The row height and the painting add up the same fonts, padding
 * and spacing separately, so a change to one must be made in the other.
 */
#include "interface/catalogue/ReportTableCells.h"

#include "interface/common/DetailStyle.h"
#include "reports/MeasurementFormat.h"

#include <QApplication>
#include <QLocale>
#include <QPainter>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace tonwick {
namespace {

constexpr int verticalPadding = 3;
constexpr int horizontalPadding = 4;

// A formatter for the current locale's "day, short month, two-digit year", remade when the locale changes.
class ShortDateFormat {
public:
    QString format(Timestamp date) {
        const QString name = QLocale().bcp47Name();
        if (!formatter_ || name != localeName_)
            make(name);
        // Without a formatter Qt writes the date in this fixed order. As formatter_ is still null,
        // the next call tries make again.
        if (!formatter_)
            return QLocale().toString(date.toDateTime().toLocalTime().date(), QStringLiteral("d MMM yy"));
        icu::UnicodeString text;
        // ICU takes milliseconds since 1970, so 86400 seconds become 86400000.
        formatter_->format(date.unixSeconds() * 1000.0, text);
        // The buffer holds UTF-16 units and need not end in a null, so its length is passed along.
        return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
    }

private:
    void make(const QString& name) {
        localeName_ = name;
        // Dropped before anything can fail, so that an early return below never leaves the
        // previous locale's formatter in use under the new name.
        formatter_.reset();
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray tag = name.toUtf8();
        icu::Locale locale = icu::Locale::forLanguageTag(tag.constData(), status);
        if (U_FAILURE(status)) {
            // ICU functions do nothing when handed a failed status, so it is cleared before the
            // root locale stands in.
            status = U_ZERO_ERROR;
            locale = icu::Locale::getRoot();
        }
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status))
            return;
        // The skeleton only names the fields wanted; the generator returns them in the locale's
        // own order and with its punctuation.
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"dMMMyy"), status);
        if (U_FAILURE(status))
            return;
        auto formatter = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_SUCCESS(status))
            formatter_ = std::move(formatter);
    }

    QString localeName_;
    std::unique_ptr<icu::SimpleDateFormat> formatter_;
};

QFont titleFont() {
    QFont font = QApplication::font();
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

QString tableDateText(std::optional<Timestamp> date) {
    if (!date || !isShowableDate(*date))
        return QStringLiteral("—");
    // Kept between calls because building the pattern is costly, and one per thread because format
    // changes the object.
    thread_local ShortDateFormat format;
    return format.format(*date);
}

QString classicDRText(std::optional<int> classicDR) {
    return classicDR ? QStringLiteral("DR%1").arg(*classicDR) : QStringLiteral("—");
}

TitleArtistDelegate::TitleArtistDelegate(int spacing, QObject* parent)
    : QStyledItemDelegate(parent)
    , spacing_(spacing) {}

int TitleArtistDelegate::rowHeight() const {
    // With a title font 16 high, a caption font 13 high and a spacing of 2 this gives 6 + 16 + 2 +
    // 13 = 37.
    return verticalPadding * 2 + QFontMetrics(titleFont()).height() + spacing_ +
           QFontMetrics(textFont(TextStyle::caption)).height();
}

QSize TitleArtistDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    // Only the width comes from the base class; the height is that of two lines even for a cell
    // without a subtitle, so rows stay equal.
    return {base.width(), rowHeight()};
}

void TitleArtistDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The style paints the background and selection of an empty cell; the two lines of text are
    // then drawn over it by hand.
    background.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    const QColor primary = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor secondary = primary;
    secondary.setAlphaF(selected ? 0.8 : 0.6);

    const QString title = index.data(Qt::DisplayRole).toString();
    const QString subtitle = index.data(SubtitleRole).toString();
    const QFont first = titleFont();
    const QFont second = textFont(TextStyle::caption);
    const QFontMetrics firstMetrics(first);
    const QFontMetrics secondMetrics(second);
    const QRect area =
        option.rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    // A lone title is centred in the row: 16 high in an area of 31, it starts (31 - 16) / 2 = 7
    // below the area's top. With both lines the block fills the area and starts at its top.
    const int height = firstMetrics.height() + (subtitle.isEmpty() ? 0 : spacing_ + secondMetrics.height());
    int top = area.top() + (area.height() - height) / 2;

    painter->save();
    painter->setFont(first);
    painter->setPen(primary);
    painter->drawText(QRect(area.left(), top, area.width(), firstMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      firstMetrics.elidedText(title, Qt::ElideRight, area.width()));
    if (!subtitle.isEmpty()) {
        top += firstMetrics.height() + spacing_;
        painter->setFont(second);
        painter->setPen(secondary);
        painter->drawText(QRect(area.left(), top, area.width(), secondMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          secondMetrics.elidedText(subtitle, Qt::ElideRight, area.width()));
    }
    painter->restore();
}

} // namespace tonwick
