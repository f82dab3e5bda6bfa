/*
 * Builds detail pages over models loaded with altered sample reports and checks what a user would
 * meet: label texts, menu entries, metric cards, the spectrum or its replacement label, and which
 * commands are enabled. Widgets are found by object name or type, so those names form a contract
 * between the page and the tests. A report is altered before its model fixture is built, because
 * the model gets its own copy there. Commands are observed through the callbacks, the opened URLs
 * or the model's issue. A held work unit makes the model busy for exactly as long as the unit
 * lives.
 */
#include "interface/detail/ReportDetail.h"

#include "interface/OpenedUrls.h"
#include "interface/catalogue/StatusArea.h"
#include "interface/common/DetailStyle.h"
#include "interface/detail/ReportMetric.h"
#include "interface/detail/SpectrumView.h"
#include "publishing/CatalogueAddress.h"
#include "support/ModelFixture.h"
#include "support/Screenshot.h"
#include "support/WidgetParts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

using test::HeldWorkUnit;

// Shared setup for the page tests. The expected strings contain formatted numbers, so the locale
// is fixed before a test body creates a widget.
class ReportDetailTest : public ::testing::Test {
protected:
    // With the default locale pinned, text such as "44.1 kHz" or "-14.0" keeps its decimal point
    // on a machine set to a language that writes a comma.
    void SetUp() override { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    // This sets the C locale and does not bring back the one that was active before SetUp(). Later
    // tests in the same process start from C.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // A file that exists for the length of the test.
    QUrl existingFile(const QString& name) {
        // The content is five bytes of plain text, so callers can rely on the file's existence and
        // path but not on it being decodable audio.
        const QString folder = test::freshTestFolder(QStringLiteral("files"));
        QFile file(folder + "/" + name);
        // The ASSERT macros return void and cannot be used in a function that returns a value. A
        // failed open is therefore recorded as a failure and the function carries on.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("audio");
        // The QFile closes when it goes out of scope here, which flushes the bytes before the
        // caller uses the URL.
        return QUrl::fromLocalFile(file.fileName());
    }
};

// Counts how often the page calls its callbacks. The lambdas point back at this object, so it must
// outlive the page; the tests declare it before the ReportDetail for that reason.
struct Counted {
    int editing = 0, removing = 0, reanalyzing = 0, locating = 0;

    // The lambdas are matched to the members of Actions by position: editing, removing,
    // reanalyzing, locating. If those members are reordered, this list must follow, or the
    // counters no longer match the commands.
    ReportDetail::Actions actions() {
        return {[this] { ++editing; }, [this] { ++removing; }, [this] { ++reanalyzing; },
                [this] { ++locating; }};
    }
};

// Returns the entries in menu order with a dash for a separator, so that one list comparison also
// checks where the separator stands. It reads the menu as last built and does not trigger
// aboutToShow.
QStringList menuTitles(const ReportDetail& detail) {
    QStringList titles;
    for (QAction* action : test::part<QMenu>(detail, "actionsMenu")->actions())
        titles << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return titles;
}

// Finds the first entry whose text matches exactly, including the ellipsis character. Null means
// the entry is absent, which several tests assert. Look the action up again after anything that
// may rebuild the menu rather than keeping the pointer.
QAction* menuAction(const ReportDetail& detail, const QString& title) {
    for (QAction* action : test::part<QMenu>(detail, "actionsMenu")->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

QString labelText(const QWidget& parent, const char* name) {
    if (auto* label = parent.findChild<QLabel*>(QString::fromLatin1(name)))
        return label->text();
    if (auto* symbol = parent.findChild<SymbolLabel*>(QString::fromLatin1(name)))
        return symbol->text();
    return QStringLiteral("<none>");
}

// The cards come in the order in which findChildren walks the object tree. An index such as
// cards[0] therefore depends on the order in which the page adds the cards, not on their position
// on screen.
QList<ReportMetric> shownCards(const ReportDetail& detail) {
    QList<ReportMetric> cards;
    for (auto* card : detail.findChildren<ReportMetricCard*>())
        cards << card->metric();
    return cards;
}

// Works on its own copy and drops two measurements. The page then names three as missing, because
// PLR is the true peak minus the loudness and cannot be computed without the peak.
TonwickReport incomplete(TonwickReport report) {
    report.measurement.truePeak.reset();
    report.measurement.spectrum.reset();
    return report;
}

// The reference case: nothing is missing, the original file exists, and the report is neither
// private nor published. Optional parts must be absent altogether, so they are looked up as
// widgets and not as empty texts.
TEST_F(ReportDetailTest, CompleteReportShowsHeaderCardsAndSpectrum) {
    TonwickReport report =
        test::makeReport({.seed = "complete", .catalogNumbers = {"CAT-1", "CAT-2"}, .measuredAt = 1000});
    // The file has to exist on disk for the menu to offer to show it.
    report.originalFile = existingFile(QStringLiteral("complete.flac"));
    test::ModelFixture library({report});
    Counted counted;
    ReportDetail detail(*library.model, report.id, counted.actions());

    EXPECT_EQ(labelText(detail, "sourceBadge"), QStringLiteral("Audio File"));
    EXPECT_EQ(labelText(detail, "title"), QStringLiteral("complete"));
    EXPECT_EQ(labelText(detail, "credits"), QStringLiteral("Artist · Album"));
    EXPECT_EQ(labelText(detail, "format"), QStringLiteral("FLAC · 16-bit · 44.1 kHz · Stereo"));
    EXPECT_EQ(detail.findChild<QWidget*>(QStringLiteral("missingMeasurements")), nullptr);
    EXPECT_EQ(detail.findChild<QWidget*>(QStringLiteral("private")), nullptr);
    EXPECT_EQ(detail.findChild<QWidget*>(QStringLiteral("publicReportLink")), nullptr);
    // The whole list is compared, so an added, lost or moved entry fails here. "Locate Original
    // File…" does not appear, since the report lacks no measurement and its file is present.
    EXPECT_EQ(menuTitles(detail), (QStringList{QStringLiteral("Edit Track Details…"),
                                               QStringLiteral("Show Audio File in File Manager"),
                                               QStringLiteral("—"), QStringLiteral("Remove Local Report…")}));
    const QList<ReportMetric> cards = shownCards(detail);
    // This must stop the test when it fails, because the next checks index into the list.
    ASSERT_EQ(cards.size(), 6);
    EXPECT_EQ(
        cards[0],
        (ReportMetric{QStringLiteral("Dynamics"), QStringLiteral("8.5"), QStringLiteral("dB PLR"), {}}));
    // The classic DR value carries its prefix in the value itself, "DR8", and so has an empty
    // unit.
    EXPECT_EQ(cards[2], (ReportMetric{QStringLiteral("Classic DR"), QStringLiteral("DR8"), QString(), {}}));
    EXPECT_NE(detail.findChild<SpectrumView*>(), nullptr);
    EXPECT_EQ(detail.findChild<QWidget*>(QStringLiteral("noSpectrum")), nullptr);
    // The line with the analysis date exists because measuredAt was set; another test clears it
    // and expects the line to go.
    ASSERT_NE(detail.findChild<QWidget*>(QStringLiteral("analyzed")), nullptr);

    // Triggering the actions directly runs their callbacks without opening the menu. A count of
    // exactly one also catches a callback connected twice.
    menuAction(detail, QStringLiteral("Edit Track Details…"))->trigger();
    menuAction(detail, QStringLiteral("Remove Local Report…"))->trigger();
    EXPECT_EQ(counted.editing, 1);
    EXPECT_EQ(counted.removing, 1);
}

// Checks the metric list without a page, then the titles and units that give the positions in that
// list their meaning.
TEST_F(ReportDetailTest, MeasurementCards) {
    // Dynamics is the true peak minus the loudness: -0.3 - -14.0 gives 13.7. In the second case
    // -20.0 - -14.0 would be -6.0, which is shown as 0.0, so negative results are clamped. If
    // either operand is absent the card shows a dash. The 5.5 is the loudness range of the sample
    // report, which no case changes.
    const struct {
        std::optional<double> truePeak, loudness;
        // Holds the minimum PSR first and the classic DR second. Either can be absent without the
        // other, and the whole struct can be absent too, which blanks both cards.
        std::optional<AudioAuthenticity::TrackDynamics> dynamics;
        QStringList values;
    } cases[] = {
        {-0.3,
         -14.0,
         AudioAuthenticity::TrackDynamics{9.04, 12},
         {"13.7", "9.0", "DR12", "-14.0", "5.5", "-0.3"}},
        {-20.0,
         -14.0,
         AudioAuthenticity::TrackDynamics{std::nullopt, 12},
         {"0.0", "—", "DR12", "-14.0", "5.5", "-20.0"}},
        {std::nullopt,
         -14.0,
         AudioAuthenticity::TrackDynamics{6.0, std::nullopt},
         {"—", "6.0", "—", "-14.0", "5.5", "—"}},
        {-1.0, std::nullopt, std::nullopt, {"—", "—", "—", "—", "5.5", "-1.0"}},
    };
    // The report goes straight into reportMetrics(), so these combinations reach the formatting
    // without being stored and loaded first.
    for (const auto& c : cases) {
        TonwickReport report =
            test::makeReport({.seed = "cards", .catalogNumbers = {"CAT-1", "CAT-2"}, .measuredAt = 1000});
        report.measurement.truePeak = c.truePeak;
        report.measurement.integratedLoudness = c.loudness;
        report.measurement.trackDynamics = c.dynamics;
        QStringList values;
        for (const ReportMetric& metric : reportMetrics(report))
            values << metric.value;
        EXPECT_EQ(values, c.values);
    }
    // The cases above compare values by position only. This part pins which metric stands at which
    // position, so a swap of two cards cannot go unnoticed.
    const auto metrics = reportMetrics(
        test::makeReport({.seed = "units", .catalogNumbers = {"CAT-1", "CAT-2"}, .measuredAt = 1000}));
    QStringList titles, units;
    // The comma operator joins both appends into the single statement that the loop repeats.
    for (const ReportMetric& metric : metrics)
        titles << metric.title, units << metric.unit;
    EXPECT_EQ(titles, (QStringList{"Dynamics", "Minimum PSR", "Classic DR", "Integrated Loudness",
                                   "Loudness Range", "True Peak"}));
    EXPECT_EQ(units, (QStringList{"dB PLR", "dB", "", "LUFS", "LU", "dBTP"}));
}

// A CD track has no file to analyze again, so the page explains what to do with the disc instead
// of offering a button.
TEST_F(ReportDetailTest, IncompleteCDReportHintsAtTheDisc) {
    TonwickReport report = incomplete(
        test::makeReport({.seed = "cd", .catalogNumbers = {"CAT-1", "CAT-2"}, .measuredAt = 1000}));
    // The source decides both the badge and the hint; the missing measurements alone would lead to
    // the wording for files.
    report.source = PublishedInspection::Source::cd;
    report.originalFile.reset();
    test::ModelFixture library({report});
    ReportDetail detail(*library.model, report.id, {});
    EXPECT_EQ(labelText(detail, "sourceBadge"), QStringLiteral("Audio CD"));
    // PLR is listed although only the true peak and the spectrum were removed, because it is
    // derived from the true peak.
    EXPECT_EQ(labelText(detail, "missingNames"), QStringLiteral("PLR · True peak · Frequency spectrum"));
    EXPECT_EQ(labelText(detail, "missingHint"),
              QStringLiteral("Insert the original disc and choose Analyze Audio CD."));
    // This covers push buttons of any name, so adding one to this page for another purpose would
    // also fail here.
    EXPECT_TRUE(detail.findChildren<QPushButton*>().isEmpty());
    // Locating a file makes no sense for a disc, so the entry is left out rather than disabled.
    EXPECT_EQ(menuAction(detail, QStringLiteral("Locate Original File…")), nullptr);
    EXPECT_EQ(labelText(detail, "noSpectrum"),
              QStringLiteral("No frequency spectrum is available for this track."));
}

// Follows one page while its file disappears. The menu notices when it is about to show, while the
// body of the page changes over at refresh().
TEST_F(ReportDetailTest, IncompleteFileReportOffersAnalyzeAgainUntilTheFileIsGone) {
    TonwickReport report = incomplete(
        test::makeReport({.seed = "file", .catalogNumbers = {"CAT-1", "CAT-2"}, .measuredAt = 1000}));
    report.originalFile = existingFile(QStringLiteral("file.flac"));
    test::ModelFixture library({report});
    Counted counted;
    ReportDetail detail(*library.model, report.id, counted.actions());
    auto* again = detail.findChild<QPushButton*>(QStringLiteral("analyzeAgain"));
    ASSERT_NE(again, nullptr);
    again->click();
    EXPECT_EQ(counted.reanalyzing, 1);
    // An incomplete report with a readable file gets both entries: the file can be shown, and
    // another one can still be chosen.
    EXPECT_NE(menuAction(detail, QStringLiteral("Show Audio File in File Manager")), nullptr);
    EXPECT_NE(menuAction(detail, QStringLiteral("Locate Original File…")), nullptr);

    ASSERT_TRUE(QFile::remove(report.originalFile->toLocalFile()));
    // Emitting the signal stands in for the user opening the menu, without a popup on screen. The
    // entries must be brought up to date at this moment, since nothing tells the page that the
    // file was deleted.
    emit test::part<QMenu>(detail, "actionsMenu")->aboutToShow();
    EXPECT_EQ(menuAction(detail, QStringLiteral("Show Audio File in File Manager")), nullptr);
    detail.refresh();
    // The search runs right after refresh(), so the old button must already have left the page's
    // object tree, even if its deletion is deferred.
    EXPECT_EQ(detail.findChild<QPushButton*>(QStringLiteral("analyzeAgain")), nullptr);
    EXPECT_EQ(labelText(detail, "missingHint"),
              QStringLiteral("Choose the original audio file to complete this report."));
    auto* locate = detail.findChild<QPushButton*>(QStringLiteral("locateOriginal"));
    ASSERT_NE(locate, nullptr);
    locate->click();
    menuAction(detail, QStringLiteral("Locate Original File…"))->trigger();
    // The button and the menu entry share one callback, so one click and one trigger add up to
    // two.
    EXPECT_EQ(counted.locating, 2);
}

// Work commands follow the busy state of the model, while editing and removing stay available. Two
// pages are needed because analyzeAgain and locateOriginal belong to different file states.
TEST_F(ReportDetailTest, WorkCommandsAreDisabledWhileBusy) {
    TonwickReport readable = incomplete(
        test::makeReport({.seed = "readable", .catalogNumbers = {"CAT-1", "CAT-2"}, .measuredAt = 1000}));
    readable.originalFile = existingFile(QStringLiteral("readable.flac"));
    // No file is created for this report, so its page offers locateOriginal where the other offers
    // analyzeAgain.
    TonwickReport gone = incomplete(
        test::makeReport({.seed = "gone", .catalogNumbers = {"CAT-1", "CAT-2"}, .measuredAt = 1000}));
    test::ModelFixture library({readable, gone});
    // Both pages exist before the work starts. They must therefore react to the model's change and
    // not merely read the busy state when they are built.
    ReportDetail withFile(*library.model, readable.id, {});
    ReportDetail withoutFile(*library.model, gone.id, {});
    // A missing widget counts as not enabled. The EXPECT_TRUE checks after the block are what
    // prove that the buttons are really there.
    const auto enabled = [](QWidget* widget) { return widget && widget->isEnabled(); };

    {
        // The unit ends with the inner scope, so the checks after the closing brace see an idle
        // model again.
        HeldWorkUnit unit(*library.model);
        // The buttons are searched for anew each time, because a change of the busy state redraws
        // the page and replaces them.
        EXPECT_FALSE(enabled(withFile.findChild<QPushButton*>(QStringLiteral("analyzeAgain"))));
        EXPECT_FALSE(enabled(withoutFile.findChild<QPushButton*>(QStringLiteral("locateOriginal"))));
        for (const ReportDetail* detail : {&withFile, &withoutFile}) {
            EXPECT_FALSE(menuAction(*detail, QStringLiteral("Locate Original File…"))->isEnabled());
            EXPECT_TRUE(menuAction(*detail, QStringLiteral("Edit Track Details…"))->isEnabled());
            EXPECT_TRUE(menuAction(*detail, QStringLiteral("Remove Local Report…"))->isEnabled());
        }
    }
    // No refresh() is called here; the end of the work alone has to enable the commands.
    EXPECT_TRUE(enabled(withFile.findChild<QPushButton*>(QStringLiteral("analyzeAgain"))));
    EXPECT_TRUE(enabled(withoutFile.findChild<QPushButton*>(QStringLiteral("locateOriginal"))));
    EXPECT_TRUE(menuAction(withoutFile, QStringLiteral("Locate Original File…"))->isEnabled());
}

// The callback makes the model busy, which redraws the page while the clicked button is still
// delivering its signal. Deleting the button on the spot would destroy an object whose click() is
// still running.
TEST_F(ReportDetailTest, ClickThatStartsWorkRedrawsThePageSafely) {
    TonwickReport report = incomplete(
        test::makeReport({.seed = "click", .catalogNumbers = {"CAT-1", "CAT-2"}, .measuredAt = 1000}));
    report.originalFile = existingFile(QStringLiteral("click.flac"));
    test::ModelFixture library({report});
    // Declared after the library and before the page, so destruction runs page, unit, library. The
    // unit refers to the model and must end before the model goes.
    std::unique_ptr<HeldWorkUnit> unit;
    ReportDetail::Actions actions;
    actions.reanalyzing = [&] { unit = std::make_unique<HeldWorkUnit>(*library.model); };
    ReportDetail detail(*library.model, report.id, actions);
    // QPointer turns null when the button is destroyed, which lets the test observe the deletion
    // without touching freed memory.
    const QPointer<QPushButton> clicked = detail.findChild<QPushButton*>(QStringLiteral("analyzeAgain"));
    ASSERT_TRUE(clicked);
    clicked->click();
    auto* redrawn = detail.findChild<QPushButton*>(QStringLiteral("analyzeAgain"));
    ASSERT_NE(redrawn, nullptr);
    EXPECT_NE(redrawn, clicked.data());
    // The unit is still held, so the replacement button must be drawn disabled at once.
    EXPECT_FALSE(redrawn->isEnabled());
    // Deletions requested with deleteLater() wait for the event loop, which does not run in this
    // test. A null receiver delivers the waiting ones for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The replaced button must really be gone by now, or old buttons would pile up with each
    // redraw.
    EXPECT_TRUE(clicked.isNull());
}

using test::OpenedUrls;

TEST_F(ReportDetailTest, ShowAudioFileRevealsTheOriginalFile) {
    TonwickReport report =
        test::makeReport({.seed = "reveal", .catalogNumbers = {"CAT-1", "CAT-2"}, .measuredAt = 1000});
    report.originalFile = existingFile(QStringLiteral("reveal.flac"));
    test::ModelFixture library({report});
    ReportDetail detail(*library.model, report.id, {});
    // Has to exist before the action is triggered, since it collects the URLs that are opened from
    // then on.
    OpenedUrls opened;
    // Without a file manager on the bus the containing folder opens.
    menuAction(detail, QStringLiteral("Show Audio File in File Manager"))->trigger();
    // The result may arrive after trigger() has returned, so the test polls for it instead of
    // checking at once.
    ASSERT_TRUE(test::waitUntil([&] { return !opened.urls.isEmpty(); }, 10000));
    // RemoveFilename alone leaves a slash at the end. Together the two flags turn
    // ".../files/reveal.flac" into ".../files".
    EXPECT_EQ(opened.urls.first(),
              report.originalFile->adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash));
}

// Without a file manager on the bus nor anything that opens folders, the failure shows in the status area.
TEST_F(ReportDetailTest, ShowAudioFileSaysSoInTheStatusAreaWhenTheFileCannotBeShown) {
    TonwickReport report = test::makeReport({.seed = "reveal"});
    report.originalFile = existingFile(QStringLiteral("reveal.flac"));
    test::ModelFixture library({report});
    ReportDetail detail(*library.model, report.id, {});
    // Created before the failure happens, so it has to pick up the issue by following the model.
    StatusArea status(*library.model);
    menuAction(detail, QStringLiteral("Show Audio File in File Manager"))->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return library.model->issue().has_value(); }, 10000));
    EXPECT_EQ(*library.model->issue(), QStringLiteral("The audio file couldn’t be shown in File Manager."));
    EXPECT_EQ(status.shown(), StatusArea::Shown::issue);
    // Comparing with the model's own text makes sure that the status area shows the message
    // unaltered.
    EXPECT_EQ(test::part<QLabel>(status, "messageLabel")->text(), *library.model->issue());
    // The widget is not in a layout here, so it gets a fixed width and its own preferred height
    // for the picture.
    status.resize(800, status.sizeHint().height());
    test::saveScreenshot(status, QStringLiteral("status-reveal-failed"));
}

TEST_F(ReportDetailTest, ValuesTheFormattersCannotShowAreAbsent) {
    // Finite as stored, yet their PLR overflows, and the date lies far beyond any calendar.
    TonwickReport report = test::makeReport({.seed = "extreme", .measuredAt = 1.7e308});
    // 1.7e308 - -1.7e308 is 3.4e308, beyond the largest double of about 1.8e308, so the difference
    // becomes infinite although both operands are finite. The card must then show a dash.
    report.measurement.truePeak = 1.7e308;
    report.measurement.integratedLoudness = -1.7e308;
    test::ModelFixture library({report});
    ReportDetail detail(*library.model, report.id, {});
    EXPECT_EQ(shownCards(detail)[0].value, QStringLiteral("—"));
    // A date that cannot be formatted removes the line, just as a missing date does.
    EXPECT_EQ(detail.findChild<QWidget*>(QStringLiteral("analyzed")), nullptr);
}

// One report is both private and published, so the page has to show the two marks side by side.
TEST_F(ReportDetailTest, PrivateAndPublishedReports) {
    TonwickReport report =
        test::makeReport({.seed = "published", .catalogNumbers = {"CAT-1", "CAT-2"}, .measuredAt = 1000});
    report.isPrivate = true;
    // The space, "&" and "=" are deliberate. Put into the query unescaped, the ID would be cut at
    // the "&" and "c=d" would be read as a second item.
    report.publicID = QStringLiteral("a b&c=d");
    // With the artist empty the credits are just "Album", without a leftover separator.
    report.metadata.artist.clear();
    report.measurement.measuredAt.reset();
    test::ModelFixture library({report});
    ReportDetail detail(*library.model, report.id, {});
    EXPECT_EQ(labelText(detail, "private"), QStringLiteral("Local only · Test folder"));
    EXPECT_EQ(labelText(detail, "credits"), QStringLiteral("Album"));
    EXPECT_EQ(detail.findChild<QWidget*>(QStringLiteral("analyzed")), nullptr);
    auto* link = detail.findChild<QToolButton*>(QStringLiteral("publicReportLink"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->toolTip(), QStringLiteral("Open this track on Tonwick"));
    const QUrl url = link->property("url").toUrl();
    EXPECT_EQ(url.adjusted(QUrl::RemoveQuery), defaultBaseURL());
    EXPECT_EQ(url.path(), QStringLiteral("/tonwick"));
    // Decoding has to give back the exact ID, and the count of one below shows that no part of it
    // leaked into another query item.
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("track"), QUrl::FullyDecoded), *report.publicID);
    EXPECT_EQ(QUrlQuery(url).queryItems().size(), 1);
}

TEST_F(ReportDetailTest, NoCreditsLineWithoutArtistAndAlbum) {
    TonwickReport report =
        test::makeReport({.seed = "anonymous", .catalogNumbers = {"CAT-1", "CAT-2"}, .measuredAt = 1000});
    report.metadata.artist.clear();
    report.metadata.album.clear();
    test::ModelFixture library({report});
    ReportDetail detail(*library.model, report.id, {});
    // The line is not created at all when it would be empty, hence the marker and not an empty
    // string.
    EXPECT_EQ(labelText(detail, "credits"), QStringLiteral("<none>"));
}

TEST_F(ReportDetailTest, SpectrumWithoutBandsShowsTheNoSpectrumLabel) {
    // The storage reads no spectrum whose band count does not follow from its Nyquist frequency, so a stored
    // spectrum without bands has a Nyquist frequency below one band.
    for (const AudioAuthenticity::Spectrum& spectrum :
         {AudioAuthenticity::Spectrum{{}, 0, std::nullopt}, AudioAuthenticity::Spectrum{{}, 60, std::nullopt},
          AudioAuthenticity::Spectrum{{}, 249, std::nullopt}}) {
        TonwickReport report =
            test::makeReport({.seed = "spectrum", .catalogNumbers = {"CAT-1", "CAT-2"}, .measuredAt = 1000});
        // The report does have a spectrum, but one without bands. The page must treat it like a
        // missing one.
        report.measurement.spectrum = spectrum;
        test::ModelFixture library({report});
        ReportDetail detail(*library.model, report.id, {});
        // The Nyquist frequency is printed on failure to tell which of the three cases broke.
        EXPECT_EQ(detail.findChild<SpectrumView*>(), nullptr) << spectrum.nyquist;
        EXPECT_EQ(labelText(detail, "noSpectrum"),
                  QStringLiteral("No frequency spectrum is available for this track."));
    }
}

TEST_F(ReportDetailTest, SpectrumKeepsItsSelectionWhenTheReportIsRedrawn) {
    TonwickReport report =
        test::makeReport({.seed = "redrawn", .catalogNumbers = {"CAT-1", "CAT-2"}, .measuredAt = 1000});
    // 80 bands of 250 Hz reach exactly 20000 Hz. The band count has to fit the Nyquist frequency,
    // or the storage would not read the spectrum back.
    report.measurement.spectrum =
        AudioAuthenticity::Spectrum{std::vector<double>(80, -10.0), 20000, std::nullopt};
    test::ModelFixture library({report});
    ReportDetail detail(*library.model, report.id, {});
    detail.findChild<SpectrumView*>()->setSelected(50);
    { HeldWorkUnit unit(*library.model); }
    // The short work unit above has taken the model to busy and back, which redraws the page. The
    // view is looked up again because the earlier one may have been replaced.
    ASSERT_NE(detail.findChild<SpectrumView*>(), nullptr);
    // The selection belongs to the view, so the page has to carry it across the redraw; otherwise
    // band 50 would fall back to the default.
    EXPECT_EQ(detail.findChild<SpectrumView*>()->inspectedIndex(), 50);
}

TEST_F(ReportDetailTest, DrawsItsScreenshot) {
    TonwickReport report = test::makeReport(
        {.seed = "Screenshot Track", .catalogNumbers = {"CAT-1", "CAT-2"}, .measuredAt = 1000});
    report.metadata.title = QStringLiteral("Night Drive (Remastered)");
    report.metadata.artist = QStringLiteral("The Lanterns");
    report.metadata.album = QStringLiteral("Harbour Lights");
    // A rate of 96000 Hz gives the Nyquist frequency of 48000 Hz used for the spectrum below.
    report.measurement.sampleRate = 96000;
    report.measurement.bitDepth = QStringLiteral("24-bit");
    AudioAuthenticity::Spectrum spectrum{{}, 48000, 44100};
    // 48000 / 250 gives 192 bands. Band 88 starts at 22000 Hz and gets about -18 dB, while band 89
    // at 22250 Hz drops to about -122 dB. The cliff sits at 22050 Hz, half of the 44100 Hz source
    // rate, and the j % 7 term roughens the curve a little.
    for (int j = 0; j < 192; ++j)
        spectrum.decibels.push_back(j * 250.0 < 22050 ? -4 - 0.0015 * j * j - (j % 7) * 0.6
                                                      : -118 - 0.05 * j);
    report.measurement.spectrum = spectrum;
    report.measurement.assessedCutoff = true;
    report.publicID = QStringLiteral("tw-1234");
    test::ModelFixture library({report});
    ReportDetail detail(*library.model, report.id, {});
    detail.resize(760, 1000);
    detail.show();
    test::saveScreenshot(detail, QStringLiteral("report-detail"));

    TonwickReport cd = incomplete(test::makeReport(
        {.seed = "cd screenshot", .catalogNumbers = {"CAT-1", "CAT-2"}, .measuredAt = 1000}));
    cd.source = PublishedInspection::Source::cd;
    cd.originalFile.reset();
    cd.isPrivate = true;
    // The second page gets a model of its own, so neither report can influence the other picture.
    test::ModelFixture cdLibrary({cd});
    ReportDetail cdDetail(*cdLibrary.model, cd.id, {});
    cdDetail.resize(760, 700);
    cdDetail.show();
    test::saveScreenshot(cdDetail, QStringLiteral("report-detail-incomplete-cd"));
}

} // namespace
} // namespace tonwick
