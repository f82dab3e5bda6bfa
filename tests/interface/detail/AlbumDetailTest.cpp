/*
 * Checks the texts, metrics and facts derived from a ReportAlbum, then the AlbumDetail widget that
 * displays them. Tests start from the complete album made by fullAlbum() and change the fields
 * they are about, so an expected value they don't set comes from there. Widget tests find labels
 * and buttons by object name, type or text; an optional part that has no value is expected to be
 * absent, not merely hidden.
 */
#include "interface/detail/AlbumDetail.h"

#include "interface/common/DetailStyle.h"
#include "interface/detail/AnalysisDateText.h"
#include "support/Screenshot.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

class AlbumDetailTest : public ::testing::Test {
protected:
    // The default locale is global to the process and decides separators and date format in the
    // expected strings. TearDown() puts the C locale back, also after a test that switches to
    // another one, so that later tests don't inherit it.
    void SetUp() override { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

// The last three arguments are all doubles, so swapping two of them compiles without complaint:
// the order is minimum, maximum, average.
ReportAlbum::Measurements summary(int count, double minimum, double maximum, double average) {
    return {count, minimum, maximum, average};
}

// Twelve tracks, every measurement present.
ReportAlbum fullAlbum() {
    // completeCount equals count, so there is no completion text by default. Years, catalogue
    // numbers and the analysis time stay unset, which leaves the format as the only fact.
    ReportAlbum album;
    album.title = QStringLiteral("Harbour Lights");
    album.artist = QStringLiteral("The Lanterns");
    album.count = 12;
    album.completeCount = 12;
    album.duration = 2712.4;
    album.recordingFormats = {QStringLiteral("FLAC · 16-bit · 44.1 kHz · Stereo")};
    album.plr = summary(12, 8, 12, 9.84);
    album.psr = summary(12, 6.26, 9, 7);
    album.dr = summary(12, 7, 10, 8.5);
    album.loudness = summary(12, -11.04, -8.96, -10);
    album.loudnessRange = summary(12, 3, 8, 5.55);
    album.peak = summary(12, -1.2, -0.14, -0.5);
    return album;
}

TEST_F(AlbumDetailTest, DurationText) {
    // Seconds are rounded to the nearest whole one before being split into fields: 65.5 becomes
    // 66, shown as 1:06, and 3599.5 becomes 3600, which rolls over to 1:00:00 instead of showing
    // 60 minutes. The hours field appears from 3600 seconds on.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0.4, "0:00"},       {5, "0:05"},       {65.5, "1:06"},      {3599.4, "59:59"},
        {3599.5, "1:00:00"}, {3661, "1:01:01"}, {36000, "10:00:00"}, {600, "10:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(albumDurationText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

TEST_F(AlbumDetailTest, SummaryAndCompletionTexts) {
    // A null completion stands for no text at all, expected when all reports are complete. A
    // duration of 0 drops the time together with its separator. Singular or plural follows the
    // total, so "0 of 1 track reports complete" keeps the singular.
    const struct {
        int count, complete;
        double duration;
        const char* summary;
        const char* completion;
    } cases[] = {
        {1, 1, 0, "1 analyzed track", nullptr},
        {1, 0, 185, "1 analyzed track · 3:05", "0 of 1 track reports complete"},
        {12, 11, 2712.4, "12 analyzed tracks · 45:12", "11 of 12 track reports complete"},
        {1234, 1000, 0, "1,234 analyzed tracks", "1,000 of 1,234 track reports complete"},
    };
    for (const auto& c : cases) {
        ReportAlbum album = fullAlbum();
        album.count = c.count;
        album.completeCount = c.complete;
        album.duration = c.duration;
        EXPECT_EQ(albumSummaryText(album), QString::fromUtf8(c.summary));
        EXPECT_EQ(albumCompletionText(album),
                  c.completion ? std::optional(QString::fromUtf8(c.completion)) : std::nullopt);
    }
}

TEST_F(AlbumDetailTest, LoudnessSpan) {
    // The ends are compared as displayed, not as stored: -9.04 and -8.96 both read -9.0, so a
    // single figure is shown instead of a span between equal numbers.
    const struct {
        std::optional<double> minimum, maximum;
        const char* text;
    } cases[] = {
        {-11.04, -8.96, "-11.0 to -9.0"},
        {-9.04, -8.96, "-9.0"},
        {-9.0, -9.0, "-9.0"},
        {std::nullopt, std::nullopt, "—"},
    };
    for (const auto& c : cases) {
        ReportAlbum album = fullAlbum();
        album.loudness.minimum = c.minimum;
        album.loudness.maximum = c.maximum;
        EXPECT_EQ(loudnessSpanText(album), QString::fromUtf8(c.text));
    }
    // Only the decimal separator follows the locale; the word between the two figures stays the
    // same.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(loudnessSpanText(fullAlbum()), QStringLiteral("-11,0 to -9,0"));
}

TEST_F(AlbumDetailTest, MetricsWithCoverage) {
    ReportAlbum album = fullAlbum();
    album.count = 5;
    // A metric carries a coverage note only when fewer tracks were measured than the album holds.
    // Here just the peak falls short, with 3 of 5.
    album.plr = summary(5, 8, 12, 9.84);
    album.psr = summary(5, 6.26, 9, 7);
    album.dr = summary(5, 7, 10, 8.5);
    album.loudness = summary(5, -11.04, -8.96, -10);
    album.loudnessRange = summary(5, 3, 8, 5.55);
    album.peak = summary(3, -1.2, -0.14, -0.5);
    auto metrics = albumMetrics(album);
    // The position in the list is part of what is checked. Each metric takes its own statistic:
    // PLR the average, PSR the minimum, true peak the maximum, and the loudness span both ends.
    EXPECT_EQ(metrics[0], (ReportMetric{"Average PLR", "9.8", "dB", {}}));
    EXPECT_EQ(metrics[1], (ReportMetric{"Lowest PSR", "6.3", "dB", {}}));
    EXPECT_EQ(metrics[2], (ReportMetric{"Average Classic DR", "8.5", "", {}}));
    EXPECT_EQ(metrics[3],
              (ReportMetric{"Highest True Peak", "-0.1", "dBTP", QStringLiteral("3 of 5 tracks")}));
    EXPECT_EQ(metrics[4], (ReportMetric{"Track Loudness Range", "-11.0 to -9.0", "LUFS", {}}));
    // 5.55 has no exact binary form and is stored slightly below that value, so one decimal gives
    // 5.5, not 5.6.
    EXPECT_EQ(metrics[5], (ReportMetric{"Average LRA", "5.5", "LU", {}}));

    // Default measurements have a count of zero and no values. The dash takes the place of the
    // number, and the unit stays in the metric but is not to be shown.
    album.peak = ReportAlbum::Measurements{};
    metrics = albumMetrics(album);
    EXPECT_EQ(metrics[3], (ReportMetric{"Highest True Peak", "—", "dBTP", QStringLiteral("0 of 5 tracks")}));
    EXPECT_FALSE(metrics[3].showsUnit());

    album.count = 1200;
    album.plr.count = 1100;
    EXPECT_EQ(albumMetrics(album)[0].coverage, QStringLiteral("1,100 of 1,200 tracks"));
}

TEST_F(AlbumDetailTest, Facts) {
    ReportAlbum album = fullAlbum();
    EXPECT_EQ(albumFacts(album), (QList<AlbumFact>{{"Format", "FLAC · 16-bit · 44.1 kHz · Stereo"}}));

    album.years = {1999};
    album.catalogNumbers = {QStringLiteral("CAT-1")};
    EXPECT_EQ(albumFacts(album)[0], (AlbumFact{"Year", "1999"}));
    EXPECT_EQ(albumFacts(album)[1], (AlbumFact{"Catalogue Number", "CAT-1"}));

    // With several values the year and format labels turn plural, while the catalogue label does
    // not change. Years are written without digit grouping, so 12345 has no comma, unlike the
    // track counts. Formats are joined by line breaks, the other lists by commas.
    album.years = {1999, 2005, 12345};
    album.catalogNumbers = {QStringLiteral("CAT-1"), QStringLiteral("CAT-2")};
    album.recordingFormats << QStringLiteral("FLAC · 24-bit · 96 kHz · Stereo");
    // The seconds count from the start of 2001: 365 days and one hour later is 1:00 on January 1,
    // 2002.
    album.lastAnalyzed = Timestamp{86400.0 * 365 + 3600};
    EXPECT_EQ(
        albumFacts(album),
        (QList<AlbumFact>{{"Years", "1999, 2005, 12345"},
                          {"Catalogue Number", "CAT-1, CAT-2"},
                          {"Formats", "FLAC · 16-bit · 44.1 kHz · Stereo\nFLAC · 24-bit · 96 kHz · Stereo"},
                          {"Last Analyzed", analysisDateText(*album.lastAnalyzed).value()}}));
    // The exact spacing before the day period varies with the locale data.
    EXPECT_TRUE(
        analysisDateText(*album.lastAnalyzed).value().startsWith(QStringLiteral("Jan 1, 2002, 1:00")));

    ReportAlbum bare = fullAlbum();
    bare.recordingFormats.clear();
    EXPECT_TRUE(albumFacts(bare).isEmpty());
}

// Searches the whole widget tree, not just direct children, and leaves out labels without text.
QStringList labelTexts(const QWidget& widget) {
    QStringList texts;
    for (auto* label : widget.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

TEST_F(AlbumDetailTest, ShowTracksOnlyWithAnAction) {
    int opened = 0;
    AlbumDetail withAction(fullAlbum(), [&] { ++opened; });
    auto* show = withAction.findChild<QPushButton*>(QStringLiteral("showTracks"));
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->text(), QStringLiteral("Show Tracks"));
    show->click();
    EXPECT_EQ(opened, 1);

    AlbumDetail withoutAction(fullAlbum());
    // Without an action the button is not created at all.
    EXPECT_EQ(withoutAction.findChild<QPushButton*>(QStringLiteral("showTracks")), nullptr);
    EXPECT_TRUE(labelTexts(withoutAction).contains(QStringLiteral("Album Overview")));
}

TEST_F(AlbumDetailTest, HeaderLines) {
    ReportAlbum album = fullAlbum();
    album.title = QStringLiteral("Tracks Without an Album");
    album.artist.clear();
    album.completeCount = 11;
    AlbumDetail detail(album);
    EXPECT_EQ(detail.findChild<QLabel*>(QStringLiteral("title"))->text(),
              QStringLiteral("Tracks Without an Album"));
    EXPECT_EQ(detail.findChild<QLabel*>(QStringLiteral("artist")), nullptr);
    EXPECT_EQ(detail.findChild<QLabel*>(QStringLiteral("summary"))->text(),
              QStringLiteral("12 analyzed tracks · 45:12"));
    EXPECT_EQ(detail.findChild<QLabel*>(QStringLiteral("completion"))->text(),
              QStringLiteral("11 of 12 track reports complete"));

    AlbumDetail complete(fullAlbum());
    EXPECT_EQ(complete.findChild<QLabel*>(QStringLiteral("artist"))->text(), QStringLiteral("The Lanterns"));
    EXPECT_EQ(complete.findChild<QLabel*>(QStringLiteral("completion")), nullptr);
    // One card for each of the six entries that albumMetrics() returns.
    EXPECT_EQ(complete.findChildren<ReportMetricCard*>().size(), 6);
}

TEST_F(AlbumDetailTest, NewSummaryRedrawsOnlyWhenItsValuesDiffer) {
    AlbumDetail detail(fullAlbum());
    // A QPointer turns null once its widget is destroyed, so it can show both that the page was
    // kept and, later, that the old one was deleted.
    const QPointer<QWidget> page = detail.widget();
    detail.setAlbum(fullAlbum());
    EXPECT_EQ(detail.widget(), page.data());
    ReportAlbum changed = fullAlbum();
    changed.completeCount = 11;
    detail.setAlbum(changed);
    EXPECT_NE(detail.widget(), page.data());
    // The replaced page is deleted through a deferred delete event, which has to be delivered
    // explicitly here because the test runs no event loop that would do so.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(detail.findChild<QLabel*>(QStringLiteral("completion"))->text(),
              QStringLiteral("11 of 12 track reports complete"));
}

TEST_F(AlbumDetailTest, ManyCatalogueNumbersWrapInsideThePane) {
    ReportAlbum album = fullAlbum();
    // Produces HL-0001 to HL-0040, padded with zeros to four digits, enough to need several lines
    // in a pane 580 wide.
    for (int number = 1; number <= 40; ++number)
        album.catalogNumbers << QStringLiteral("HL-%1").arg(number, 4, 10, QLatin1Char('0'));
    AlbumDetail detail(album);
    detail.resize(580, 760);
    detail.show();
    QCoreApplication::processEvents();
    test::saveScreenshot(detail, QStringLiteral("album-detail-many-catalogue-numbers"));

    QLabel* numbers = nullptr;
    // The numbers are joined into one text, so the label that begins with the first number holds
    // all forty.
    for (auto* label : detail.findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("HL-0001")))
            numbers = label;
    ASSERT_NE(numbers, nullptr);
    const QWidget* viewport = detail.viewport();
    // The page may not be wider than the viewport, or the pane would have to scroll sideways. The
    // label's right edge is checked in viewport coordinates as well.
    EXPECT_LE(detail.widget()->width(), viewport->width());
    EXPECT_LE(numbers->mapTo(viewport, QPoint(numbers->width(), 0)).x(), viewport->width());
    EXPECT_TRUE(numbers->wordWrap());
    // A wrapped label needs more height as it gets narrower; anything below heightForWidth() would
    // cut off its last lines.
    EXPECT_GE(numbers->height(), numbers->heightForWidth(numbers->width()));
}

TEST_F(AlbumDetailTest, DrawsItsScreenshot) {
    ReportAlbum album = fullAlbum();
    // Values are chosen so that the optional parts appear in the picture: the completion line,
    // several years and formats, the analysis date, the button, and a peak measured on 11 of 12
    // tracks.
    album.completeCount = 11;
    album.years = {1999, 2005};
    album.catalogNumbers = {QStringLiteral("HL-001"), QStringLiteral("HL-001X")};
    album.recordingFormats << QStringLiteral("FLAC · 24-bit · 96 kHz · Stereo");
    album.lastAnalyzed = Timestamp{86400.0 * 9000};
    album.peak.count = 11;
    AlbumDetail detail(album, [] {});
    detail.resize(640, 760);
    detail.show();
    test::saveScreenshot(detail, QStringLiteral("album-detail"));
}

} // namespace
} // namespace tonwick
