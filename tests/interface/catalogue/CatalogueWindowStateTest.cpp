/*
 * Checks the rules behind the catalogue window without creating a widget. Most tests load a
 * ModelFixture, build a CatalogueWindowState on its model, change the query, source, view or
 * opened album, and read the result from catalogueContent(). The state also reacts to the model
 * and writes its selection, so the fixture is declared first and outlives the state. The remaining
 * tests call the sorting, parsing and text functions directly, one of them comparing album sorting
 * with a plain reference sort.
 */
#include "support/ModelFixture.h"

#include "interface/catalogue/CatalogueWindowState.h"
#include "platform/text/TextOrder.h"
#include "support/TestEnvironment.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <random>

// Fixture specs name only the fields a case is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tonwick {
namespace {

using test::ReportSpec;

using test::makeReport;

using Source = PublishedInspection::Source;

class CatalogueWindowStateTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The default locale belongs to the whole process. TearDown sets it to C, whatever it was
    // before, so the English setting does not leak into tests that run later.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

// Gives the titles in the order of the rows, so comparing two lists checks content and sorting
// together.
QStringList titles(const CatalogueContent& content) {
    QStringList shown;
    for (qsizetype i = 0; i < content.rowCount(); ++i)
        shown.append(content.row(i).metadata.title);
    return shown;
}

// Derives an album's ID from a throwaway report with the same artist and album. The seed plays no
// part in the match, but the default artist must equal the one makeReport uses, or the ID names no
// loaded album.
ReportAlbum::ID albumOf(const QString& album, const QString& artist = QStringLiteral("Artist")) {
    return ReportAlbum::albumID(makeReport({.seed = "x", .artist = artist, .album = album}));
}

TEST_F(CatalogueWindowStateTest, RawValuesRoundTripAndRejectOtherTexts) {
    for (ReportSource source : {ReportSource::all, ReportSource::files, ReportSource::discs})
        EXPECT_EQ(reportSourceFromRawValue(rawValue(source)), source);
    EXPECT_EQ(rawValue(ReportSource::discs), "Audio CD");
    // The raw value is the text shown to users, such as "Audio CD", so the lower-case "files" is
    // not accepted for ReportSource::files.
    EXPECT_EQ(reportSourceFromRawValue("files"), std::nullopt);
    EXPECT_EQ(catalogueViewFromRawValue("Albums"), CatalogueView::albums);
    // The whole text must match: "Album" lacks the last letter of "Albums" and is rejected.
    EXPECT_EQ(catalogueViewFromRawValue("Album"), std::nullopt);
}

TEST_F(CatalogueWindowStateTest, SearchTermsSplitAtEveryWhiteSpace) {
    EXPECT_EQ(searchTerms("  brahms   op. 98 "), QStringList({"brahms", "op.", "98"}));
    // The no-break space and the em space separate terms as well, and a text of nothing but white
    // space yields an empty list, not a list with an empty term.
    EXPECT_EQ(searchTerms(" \t\n\u00a0\u2003"), QStringList());
    EXPECT_EQ(searchTerms("a\tb\nc"), QStringList({"a", "b", "c"}));
}

TEST_F(CatalogueWindowStateTest, SearchMatchesEveryTermIgnoringCaseAndDiacritics) {
    struct Case {
        const char* query;
        ReportSpec report;
        bool matches;
    };
    // Each term may be found in a different field and in any order, but none may be missing.
    // "brahms op. 98" finds "brahms" in the artist and the rest in the title, while "brahms op.
    // 99" fails because no field holds "99". A query without terms matches everything.
    const Case cases[] = {
        {"", {.seed = "a"}, true},
        {"   ", {.seed = "a"}, true},
        {"beyonce", {.seed = "a", .artist = "Beyoncé"}, true},
        {"BEYONCÉ", {.seed = "a", .artist = "beyonce"}, true},
        {"FLAC", {.seed = "a", .codec = "flac"}, true},
        {"  brahms   op. 98 ", {.seed = "a", .title = "Symphony No. 4, Op. 98", .artist = "Brahms"}, true},
        {"98 brahms op.", {.seed = "a", .title = "Symphony No. 4, Op. 98", .artist = "Brahms"}, true},
        {"brahms op. 99", {.seed = "a", .title = "Symphony No. 4, Op. 98", .artist = "Brahms"}, false},
        {"kind", {.seed = "a", .album = "Kind of Blue"}, true},
        {"miles", {.seed = "a", .artist = "", .albumArtist = "  Miles Davis "}, true},
        // An album artist of only spaces is searched as the track artist.
        {"coltrane", {.seed = "a", .artist = "John Coltrane", .albumArtist = "   "}, true},
        {"nothing", {.seed = "a"}, false},
    };
    for (const Case& c : cases) {
        // Each case gets its own model with a single report, so the row count is 1 for a match and
        // 0 otherwise.
        test::ModelFixture loaded({makeReport(c.report)});
        CatalogueWindowState state(*loaded.model);
        state.setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(state.catalogueContent().rowCount(), c.matches ? 1 : 0) << c.query;
    }
}

TEST_F(CatalogueWindowStateTest, SourceFilterKeepsReportsOfItsKind) {
    // Both reports lie in the same album, which the album summary below relies on. They have no
    // title of their own and are listed under their seeds.
    test::ModelFixture loaded(
        {makeReport({.seed = "file", .album = "Shared"}),
         makeReport({.seed = "disc", .album = "Shared", .trackNumber = 1, .source = Source::cd})});
    CatalogueWindowState state(*loaded.model);
    const std::pair<ReportSource, QStringList> cases[] = {{ReportSource::all, {"file", "disc"}},
                                                          {ReportSource::files, {"file"}},
                                                          {ReportSource::discs, {"disc"}}};
    for (const auto& [source, expected] : cases) {
        state.setSource(source);
        // Both lists are sorted before the comparison, so this test says nothing about row order.
        QStringList shown = titles(state.catalogueContent());
        shown.sort();
        QStringList sortedExpected = expected;
        sortedExpected.sort();
        EXPECT_EQ(shown, sortedExpected) << rawValue(source).toStdString();
    }
    // The album summary counts only the reports of the source.
    state.setCatalogueView(CatalogueView::albums);
    state.setSource(ReportSource::files);
    const CatalogueContent content = state.catalogueContent();
    ASSERT_EQ(content.albums.size(), 1);
    // The album holds two reports, one from a file and one from a disc, so the files source leaves
    // a count of 1.
    EXPECT_EQ(content.albums.first().count, 1);
}

TEST_F(CatalogueWindowStateTest, AlbumListIsChosenBySearchButSummarisesEveryReportOfTheSource) {
    QList<TonwickReport> reports;
    // Only the seventh title contains the search word. The album is therefore found through one
    // track, yet its summary must still count all 10.
    for (int i = 1; i <= 10; ++i)
        reports.append(makeReport({.seed = QString("t%1").arg(i),
                                   .title = i == 7 ? "Needle" : QString("Hay %1").arg(i),
                                   .album = "Big"}));
    reports.append(makeReport({.seed = "other", .album = "Other"}));
    test::ModelFixture loaded(reports);
    CatalogueWindowState state(*loaded.model);
    state.setCatalogueView(CatalogueView::albums);
    state.setQuery("needle");
    const CatalogueContent content = state.catalogueContent();
    EXPECT_TRUE(content.showsAlbumList);
    ASSERT_EQ(content.albums.size(), 1);
    EXPECT_EQ(content.albums.first().title, "Big");
    EXPECT_EQ(content.albums.first().count, 10);
    EXPECT_EQ(content.count, 1);
    // Being the one listed album is not enough for the detail pane; it also has to be selected,
    // and nothing is selected here.
    EXPECT_FALSE(content.detailAlbum);
}

TEST_F(CatalogueWindowStateTest, DetailAlbumNeedsExactlyOneSelectedListedAlbum) {
    test::ModelFixture loaded(
        {makeReport({.seed = "a", .album = "A"}), makeReport({.seed = "b", .album = "B"})});
    CatalogueWindowState state(*loaded.model);
    state.setCatalogueView(CatalogueView::albums);
    state.setSelectedAlbums({albumOf("A")});
    ASSERT_TRUE(state.catalogueContent().detailAlbum);
    EXPECT_EQ(state.catalogueContent().detailAlbum->title, "A");
    state.setSelectedAlbums({albumOf("A"), albumOf("B")});
    EXPECT_FALSE(state.catalogueContent().detailAlbum);
    state.setSelectedAlbums({albumOf("A")});
    // The selection stays as it is, but the search takes the album off the list, and a selected
    // album that is not listed gives no detail.
    state.setQuery("zzz");
    EXPECT_FALSE(state.catalogueContent().detailAlbum);
}

TEST_F(CatalogueWindowStateTest, OpenedAlbumListsItsTracksByDiscTrackAndTitle) {
    // A missing disc number counts as disc 1: "B" and "Track 10" have none and still stand between
    // "A" and "Zeta", which do. Within a disc the track numbers compare as numbers, 2 before 10,
    // the two tracks numbered 2 fall back to their titles, and "Zeta" without a number comes after
    // the numbered ones.
    test::ModelFixture loaded({
        makeReport({.seed = "unnumbered",
                    .title = "Zeta",
                    .album = "Set",
                    .trackNumber = std::nullopt,
                    .discNumber = 1}),
        makeReport(
            {.seed = "d2t1", .title = "Second disc", .album = "Set", .trackNumber = 1, .discNumber = 2}),
        makeReport({.seed = "d1t2b", .title = "B", .album = "Set", .trackNumber = 2}),
        makeReport({.seed = "d1t2a", .title = "A", .album = "Set", .trackNumber = 2, .discNumber = 1}),
        makeReport({.seed = "d1t10", .title = "Track 10", .album = "Set", .trackNumber = 10}),
        makeReport({.seed = "elsewhere", .album = "Other", .trackNumber = 1}),
    });
    CatalogueWindowState state(*loaded.model);
    state.setCatalogueView(CatalogueView::albums);
    // The selection and both orders are set to something else first, so that what openAlbum resets
    // becomes visible. The descending title order of the tracks view must not affect the opened
    // album.
    loaded.model->setSelection({loaded.model->reports().first().id});
    state.setOrder({{TrackSortKey::title, SortDirection::descending}});
    state.setAlbumOrder({{TrackSortKey::title, SortDirection::descending}});
    state.openAlbum(albumOf("Set"));

    EXPECT_EQ(state.albumOrder(), defaultAlbumOrder());
    EXPECT_TRUE(loaded.model->selection().isEmpty());
    EXPECT_EQ(state.selectedAlbums(), QSet<ReportAlbum::ID>({albumOf("Set")}));
    const CatalogueContent content = state.catalogueContent();
    EXPECT_FALSE(content.showsAlbumList);
    EXPECT_EQ(titles(content), QStringList({"A", "B", "Track 10", "Zeta", "Second disc"}));
    ASSERT_TRUE(content.detailAlbum);
    // Five of the six reports belong to the opened album; the sixth is in "Other".
    EXPECT_EQ(content.detailAlbum->count, 5);
    EXPECT_EQ(content.count, 5);
    // In the tracks view a value left in openedAlbum is ignored.
    state.setCatalogueView(CatalogueView::tracks);
    EXPECT_FALSE(state.catalogueContent().openedAlbum);
}

TEST_F(CatalogueWindowStateTest, DefaultTrackOrderIsNewestFirstWithUndatedLast) {
    // Times are in seconds, written as days times 86400. The newest is 30 days in, the older one 1
    // day, and the report without a time follows both.
    test::ModelFixture loaded({makeReport({.seed = "old", .measuredAt = 1 * 86400.0}),
                               makeReport({.seed = "undated", .measuredAt = {}}),
                               makeReport({.seed = "new", .measuredAt = 30 * 86400.0})});
    CatalogueWindowState state(*loaded.model);
    EXPECT_EQ(titles(state.catalogueContent()), QStringList({"new", "old", "undated"}));
}

TEST_F(CatalogueWindowStateTest, HeaderClicksPutTheColumnFirstOrReverseIt) {
    using C = SortComparator<TrackSortKey>;
    constexpr auto up = SortDirection::ascending;
    constexpr auto down = SortDirection::descending;
    struct Case {
        TrackOrder before;
        TrackSortKey clicked;
        TrackOrder after;
    };
    // Clicking the column that already leads reverses it. Clicking another one puts it in front,
    // ascending, and the rest keep their order and direction behind it. The clicked column's
    // earlier entry is dropped, so no key appears twice: title up, analyzed down becomes analyzed
    // up, title up after a click on analyzed.
    const Case cases[] = {
        {defaultTrackOrder(), TrackSortKey::analyzed, {C{TrackSortKey::analyzed, up}}},
        {{C{TrackSortKey::analyzed, up}}, TrackSortKey::analyzed, {C{TrackSortKey::analyzed, down}}},
        {defaultTrackOrder(),
         TrackSortKey::title,
         {C{TrackSortKey::title, up}, C{TrackSortKey::analyzed, down}}},
        {{C{TrackSortKey::title, up}, C{TrackSortKey::analyzed, down}},
         TrackSortKey::analyzed,
         {C{TrackSortKey::analyzed, up}, C{TrackSortKey::title, up}}},
        {defaultAlbumOrder(),
         TrackSortKey::title,
         {C{TrackSortKey::title, up}, C{TrackSortKey::disc, up}, C{TrackSortKey::track, up}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orderAfterHeaderClick(c.before, c.clicked), c.after);
}

TEST_F(CatalogueWindowStateTest, ColumnKeysSortTextsNumericallyAndMissingValuesFirst) {
    // This report loses its dynamics and its integrated loudness below, so it has no PLR, PSR or
    // DR to sort by.
    ReportSpec noDynamics{.seed = "none", .title = "Track 10", .codec = "DSD128"};
    TonwickReport missing = makeReport(noDynamics);
    missing.measurement.trackDynamics.reset();
    missing.measurement.integratedLoudness.reset();
    TonwickReport quiet = makeReport({.seed = "quiet", .title = "track 2", .codec = "dsd64"});
    quiet.measurement.truePeak = -20; // below the loudness: PLR 0
    quiet.measurement.trackDynamics = AudioAuthenticity::TrackDynamics{3.0, 0};
    TonwickReport loud = makeReport({.seed = "loud", .title = "Track 1", .codec = "FLAC"});
    const QList<TonwickReport> reports{missing, quiet, loud};
    ReportListIndex derived;
    // The index must be given the reports before sorting, and it has to be the same list, since
    // the results are positions that are looked up in reports.
    derived.use(reports);
    const std::vector<qsizetype> all{0, 1, 2};
    const auto sortedTitles = [&](TrackSortKey key, SortDirection direction) {
        QStringList shown;
        for (qsizetype index : sortedReportIndices(derived, all, {{key, direction}}))
            shown.append(reports[index].metadata.title);
        return shown;
    };
    // Case is ignored and digits compare by value, so "track 2" stands before "Track 10".
    EXPECT_EQ(sortedTitles(TrackSortKey::title, SortDirection::ascending),
              QStringList({"Track 1", "track 2", "Track 10"}));
    // The formats order as dsd64, DSD128, FLAC: 64 is less than 128, although the character 1
    // comes before 6.
    EXPECT_EQ(sortedTitles(TrackSortKey::format, SortDirection::ascending),
              QStringList({"track 2", "Track 10", "Track 1"}));
    // A missing value ranks below a real zero: "Track 10" has no PLR and precedes "track 2", whose
    // PLR is 0.
    EXPECT_EQ(sortedTitles(TrackSortKey::plr, SortDirection::ascending),
              QStringList({"Track 10", "track 2", "Track 1"}));
    EXPECT_EQ(sortedTitles(TrackSortKey::psr, SortDirection::ascending),
              QStringList({"Track 10", "track 2", "Track 1"}));
    // Descending reverses the whole column, so the report without a value moves to the end.
    EXPECT_EQ(sortedTitles(TrackSortKey::dr, SortDirection::descending),
              QStringList({"Track 1", "track 2", "Track 10"}));
}

TEST_F(CatalogueWindowStateTest, AlbumTableSortsAsTheLocalizedComparisonOrdersItsTexts) {
    // These texts are close or equal under localized comparison: numbers with and without a
    // leading zero, accented and plain letters, different case, and an empty artist beside a lone
    // soft hyphen, which Unicode collation ignores.
    const QString titles[] = {"Live 2", "live 10", "Live 02", "\u00C9cho", "echo", "Zebra", "\u00C4rlig"};
    const QString artists[] = {"", "\u00AD", "Beyonc\u00E9", "beyonce", "B"};
    QList<TonwickReport> reports;
    // Seven titles and five artists share no common factor, so the 30 steps produce 30 different
    // pairs. Times, codecs and dynamics repeat with short periods or are absent, which creates
    // many ties for the later sort keys to settle.
    for (int i = 0; i < 30; ++i) {
        TonwickReport report =
            makeReport({.seed = QString("a%1").arg(i),
                        .artist = artists[i % std::size(artists)],
                        .album = titles[i % std::size(titles)],
                        .measuredAt = i % 4 == 0 ? std::nullopt : std::optional<double>(780000000 + i % 3),
                        .codec = i % 3 == 0 ? "DSD64" : "dsd128"});
        if (i % 5 == 0)
            report.measurement.trackDynamics.reset();
        reports.append(report);
    }
    const QList<ReportAlbum> albums = ReportAlbum::albums(reports);
    const AlbumSortKey keys[] = {AlbumSortKey::title,     AlbumSortKey::artist,      AlbumSortKey::count,
                                 AlbumSortKey::formats,   AlbumSortKey::averagePLR,  AlbumSortKey::minimumPSR,
                                 AlbumSortKey::averageDR, AlbumSortKey::lastAnalyzed};
    const LocalizedStandardOrder text;
    // Compares two albums by one key and returns a negative number, zero or a positive number.
    // Zero passes the decision on to the next key.
    const auto compare = [&](const ReportAlbum& a, const ReportAlbum& b, AlbumSortKey key) {
        const auto values = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
        switch (key) {
        case AlbumSortKey::title:
            return text.compare(a.title, b.title);
        case AlbumSortKey::artist:
            return text.compare(a.artist, b.artist);
        case AlbumSortKey::formats:
            return text.compare(a.formats, b.formats);
        case AlbumSortKey::count:
            return values(a.count, b.count);
        case AlbumSortKey::averagePLR:
            return values(a.averagePLRSortValue(), b.averagePLRSortValue());
        case AlbumSortKey::minimumPSR:
            return values(a.minimumPSRSortValue(), b.minimumPSRSortValue());
        case AlbumSortKey::averageDR:
            return values(a.averageDRSortValue(), b.averageDRSortValue());
        case AlbumSortKey::lastAnalyzed:
            return values(a.lastAnalyzedSortValue(), b.lastAnalyzedSortValue());
        }
        // Each of the eight keys drawn in this test returns from the switch, so none of them gets
        // here.
        return 0;
    };
    // The fixed seed makes each run try the same orders. Using the generator's raw output with a
    // remainder keeps them the same across standard libraries, whose distributions may differ.
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        AlbumOrder order;
        // The orders have one to three keys: round 0 uses one, round 1 two, round 2 three, and
        // then it starts over. A key may be drawn twice; the second entry then has no effect,
        // because albums that tie on a key tie in both directions.
        for (int k = 0; k < 1 + round % 3; ++k)
            order.append({keys[random() % std::size(keys)],
                          random() % 2 ? SortDirection::ascending : SortDirection::descending});
        QList<ReportAlbum> expected = albums;
        // The first key that tells two albums apart decides. If none does, the stable sort keeps
        // their order from albums, and a descending direction does not reverse such ties.
        std::stable_sort(expected.begin(), expected.end(), [&](const ReportAlbum& a, const ReportAlbum& b) {
            for (const SortComparator<AlbumSortKey>& comparator : order)
                if (const int result = compare(a, b, comparator.key))
                    return comparator.direction == SortDirection::ascending ? result < 0 : result > 0;
            return false;
        });
        const QList<ReportAlbum> sorted = sortedAlbums(albums, order);
        ASSERT_EQ(sorted.size(), expected.size());
        // Compares IDs position by position, so sortedAlbums must also leave tied albums in their
        // input order.
        for (qsizetype i = 0; i < sorted.size(); ++i)
            EXPECT_EQ(sorted[i].id, expected[i].id) << round << " at " << i;
    }
}

TEST_F(CatalogueWindowStateTest, ChangeRulesCloseTheAlbumAndEmptySelectionsOnlyOnRealChanges) {
    test::ModelFixture loaded(
        {makeReport({.seed = "a", .album = "A"}), makeReport({.seed = "b", .album = "B"})});
    TonwickModel& model = *loaded.model;
    CatalogueWindowState state(model);
    state.setCatalogueView(CatalogueView::albums);
    state.openAlbum(albumOf("A"));
    // Set after openAlbum, which empties the model's selection.
    model.setSelection({model.reports().first().id});

    state.setCatalogueView(CatalogueView::albums); // no change: nothing happens
    state.setSource(ReportSource::all);
    EXPECT_TRUE(state.openedAlbum());
    EXPECT_FALSE(model.selection().isEmpty());

    // Leaving the albums view closes the opened album but keeps both the album selection and the
    // track selection.
    state.setCatalogueView(CatalogueView::tracks);
    EXPECT_FALSE(state.openedAlbum());
    EXPECT_EQ(state.selectedAlbums().size(), 1); // the album list keeps its selection
    EXPECT_FALSE(model.selection().isEmpty());

    state.setCatalogueView(CatalogueView::albums);
    state.openAlbum(albumOf("B"));
    model.setSelection({model.reports().first().id});
    // A change of source goes further than a change of view: it closes the album and empties both
    // selections.
    state.setSource(ReportSource::files);
    EXPECT_FALSE(state.openedAlbum());
    EXPECT_TRUE(state.selectedAlbums().isEmpty());
    EXPECT_TRUE(model.selection().isEmpty());
}

TEST_F(CatalogueWindowStateTest, RemovingAnOpenedAlbumsLastReportClosesItAtTheListChange) {
    test::ModelFixture loaded({makeReport({.seed = "a1", .album = "A"}),
                               makeReport({.seed = "a2", .album = "A"}),
                               makeReport({.seed = "b", .album = "B"})});
    TonwickModel& model = *loaded.model;
    CatalogueWindowState state(model);
    state.setCatalogueView(CatalogueView::albums);
    state.openAlbum(albumOf("A"));
    // The ID follows from the seed, so rebuilding the report without its album still yields the ID
    // of the loaded one.
    const QString first = makeReport({.seed = "a1"}).id;
    const QString second = makeReport({.seed = "a2"}).id;

    model.queueRemoval({first});
    // Removal runs as queued work, so the test waits for the shorter list and for the model to be
    // idle before it looks at the state or queues the next removal.
    ASSERT_TRUE(test::waitUntil([&] { return model.reports().size() == 2 && !model.isBusy(); }));
    // The album still has its second report, so it stays open.
    EXPECT_TRUE(state.openedAlbum());
    model.queueRemoval({second});
    ASSERT_TRUE(test::waitUntil([&] { return model.reports().size() == 1 && !model.isBusy(); }));
    // Nothing was called on the state in between; it closed the album by following the model's
    // list.
    EXPECT_FALSE(state.openedAlbum());
}

TEST_F(CatalogueWindowStateTest, RemovalTextsNameOneTrackOrCountSeveral) {
    const TonwickReport one = makeReport({.seed = "a", .title = "Blue in Green"});
    EXPECT_EQ(removalTitle({one}), "Remove Local Report?");
    EXPECT_EQ(removalButtonTitle({one}), "Remove Report");
    EXPECT_EQ(removalMessage({one}),
              "Remove the analysis for “Blue in Green” from this computer? Audio files and "
              "published reports stay where they are.");
    // The same report repeated 1234 times is enough, since the wording for several reports depends
    // on their number.
    QList<TonwickReport> many;
    for (int i = 0; i < 1234; ++i)
        many.append(one);
    EXPECT_EQ(removalTitle(many), "Remove Local Reports?");
    // The count is written without a thousands separator, even though the default locale is US
    // English.
    EXPECT_EQ(removalButtonTitle(many), "Remove 1234 Reports");
    EXPECT_EQ(
        removalMessage(many),
        "Remove 1234 analyses from this computer? Audio files and published reports stay where they are.");
}

TEST_F(CatalogueWindowStateTest, RemovingAlbumsTakesTheSourcesReportsIncludingHiddenOnes) {
    test::ModelFixture loaded(
        {makeReport({.seed = "f1", .title = "Visible", .album = "Shared"}),
         makeReport({.seed = "f2", .title = "Hidden", .album = "Shared"}),
         makeReport({.seed = "cd", .album = "Shared", .trackNumber = 3, .source = Source::cd}),
         makeReport({.seed = "x", .album = "Else"})});
    CatalogueWindowState state(*loaded.model);
    state.setSource(ReportSource::files);
    state.setQuery("visible");
    // The source limits what is taken and the search does not: "Hidden" is included although the
    // query leaves it out of the list, while the disc report stays out. The reports are put up for
    // confirmation in removing().
    state.removeSelectedAlbums({albumOf("Shared")});
    ASSERT_TRUE(state.removing());
    QStringList removed;
    for (const TonwickReport& report : *state.removing())
        removed.append(report.metadata.title);
    removed.sort();
    EXPECT_EQ(removed, QStringList({"Hidden", "Visible"}));

    // Nothing to remove asks nothing.
    state.setRemoving(std::nullopt);
    // The album "Else" holds one file report, so under the disc source it has nothing to remove,
    // and the request stays unset.
    state.setSource(ReportSource::discs);
    state.removeSelectedAlbums({albumOf("Else")});
    EXPECT_FALSE(state.removing());
    state.removeSelectedAlbums({});
    EXPECT_FALSE(state.removing());
}

TEST_F(CatalogueWindowStateTest, ShownReviewedReportEndsSelectedInAllTracks) {
    test::ModelFixture loaded(
        {makeReport({.seed = "a", .album = "A"}),
         makeReport({.seed = "cd", .album = "A", .trackNumber = 1, .source = Source::cd})});
    CatalogueWindowState state(*loaded.model);
    // The state starts as far as possible from the expected end: the disc source, an opened album
    // and a query without matches would each keep the file report from being shown in the track
    // list.
    state.setSource(ReportSource::discs);
    state.setCatalogueView(CatalogueView::albums);
    state.openAlbum(albumOf("A"));
    state.setQuery("zzz");
    state.setConfirmPublishing(true);
    // Built again from the same seed, so its ID equals that of the loaded report and the selection
    // can be compared with it.
    const TonwickReport shown = makeReport({.seed = "a", .album = "A"});
    state.showReviewedReport(shown);
    EXPECT_FALSE(state.confirmPublishing());
    EXPECT_EQ(state.query(), "");
    EXPECT_EQ(state.source(), ReportSource::all);
    EXPECT_EQ(state.catalogueView(), CatalogueView::tracks);
    EXPECT_FALSE(state.openedAlbum());
    EXPECT_EQ(loaded.model->selection(), QSet<QString>({shown.id}));
}

TEST_F(CatalogueWindowStateTest, DropsPassLocalFilesAndAreRefusedWithoutOneOrWhileBusy) {
    test::ModelFixture loaded({makeReport({.seed = "a"})});
    TonwickModel& model = *loaded.model;
    CatalogueWindowState state(model);
    // Neither a web address nor a mail address is a local file, so the drop is refused and no work
    // starts.
    EXPECT_FALSE(state.handleDrop({QUrl("https://example.com/a.flac"), QUrl("mailto:a@b.c")}));
    EXPECT_FALSE(model.isBusy());
    state.updateDropTarget(true);
    EXPECT_TRUE(state.dropTarget());
    state.updateDropTarget(false);
    EXPECT_FALSE(state.dropTarget());

    // One local URL is enough for the drop to be accepted; the web address beside it does not
    // spoil it.
    EXPECT_TRUE(
        state.handleDrop({QUrl("https://example.com/"), QUrl::fromLocalFile(test::testRoot() + "/none")}));
    // No events are processed in between, so the search for files has already started when
    // handleDrop returns.
    ASSERT_TRUE(model.progress());
    EXPECT_EQ(model.progress()->action, "Finding audio files…");
    // While the model is busy the window does not offer itself as a drop target, and the local
    // folder dropped next is refused for the same reason.
    state.updateDropTarget(true);
    EXPECT_FALSE(state.dropTarget());
    EXPECT_FALSE(state.handleDrop({QUrl::fromLocalFile(test::testRoot())}));
    // Lets the search end before the state and the model are destroyed.
    ASSERT_TRUE(test::waitUntil([&] { return !model.isBusy(); }));
}

} // namespace
} // namespace tonwick
