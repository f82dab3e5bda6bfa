// The window's derived report list against derivations made straight from the reports: its sorts against a
// stable sort by the collator's own keys and the reports' sort keys, its search against containment in each
// field, and what it carries over a change (search texts, album identities, albums) against what a new index
// makes.

#include "interface/catalogue/ReportListIndex.h"
#include "interface/catalogue/CatalogueWindowState.h"
#include "platform/text/TextOrder.h"
#include "reports/ReportStorage.h"
#include "support/EnglishLocale.h"
#include "support/ModelFixture.h"
#include "support/QtPrinters.h"
#include "support/SampleReports.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

// Fixture specs name only the fields a case is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tonwick {
namespace {

using ReportListIndexTest = test::EnglishLocaleTest;

// Needs only operator<, and two values of which neither is less count as a tie. 3 against 5 gives
// -1, 5 against 3 gives 1, and 0 leaves the decision to the next key of the order.
template <typename T> int compareValues(const T& a, const T& b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

// ordersToTry() tries each of these alone in both directions and draws its random orders from
// them. A new sort key needs an entry here and a case in compareByKey() to get orders of its own.
constexpr TrackSortKey allKeys[] = {TrackSortKey::title, TrackSortKey::album,    TrackSortKey::format,
                                    TrackSortKey::plr,   TrackSortKey::psr,      TrackSortKey::dr,
                                    TrackSortKey::disc,  TrackSortKey::analyzed, TrackSortKey::track};

// The result is for ascending order; referenceOrder() applies the direction. Texts go through the
// collator, the other keys through the report's own sort values, so only text order depends on the
// locale.
int compareByKey(const QCollator& collator, const TonwickReport& a, const TonwickReport& b,
                 TrackSortKey key) {
    // The sort keys are made anew at each comparison. That is slow, but it leaves the reference
    // free of stored keys that could belong to another list or locale.
    const auto texts = [&](const QString& x, const QString& y) {
        return collator.sortKey(x).compare(collator.sortKey(y));
    };
    switch (key) {
    case TrackSortKey::title:
        return texts(a.metadata.title, b.metadata.title);
    case TrackSortKey::album:
        return texts(a.metadata.album, b.metadata.album);
    case TrackSortKey::format:
        return texts(a.measurement.codec, b.measurement.codec);
    case TrackSortKey::plr:
        return compareValues(a.plrSortValue(), b.plrSortValue());
    case TrackSortKey::psr:
        return compareValues(a.psrSortValue(), b.psrSortValue());
    case TrackSortKey::dr:
        return compareValues(a.drSortValue(), b.drSortValue());
    case TrackSortKey::analyzed:
        return compareValues(a.analyzedSortValue(), b.analyzedSortValue());
    case TrackSortKey::disc:
        return compareValues(a.discSortValue(), b.discSortValue());
    case TrackSortKey::track:
        return compareValues(a.trackSortValue(), b.trackSortValue());
    }
    // The switch has no default, so the compiler can warn of a key without a case. Such a key
    // would end here and count as a tie.
    return 0;
}

// The rows sorted stably by the order, texts by the numeric, case-insensitive collator's keys.
std::vector<qsizetype> referenceOrder(const ReportList& reports, std::vector<qsizetype> rows,
                                      const TrackOrder& order) {
    // A collator made without a locale takes the default one, so making it in each call lets a
    // QLocale::setDefault() between two calls take effect.
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(rows.begin(), rows.end(), [&](qsizetype a, qsizetype b) {
        // The first key that tells two reports apart decides. With title before disc, two reports
        // of the same title are ordered by disc, and the disc is not looked at when the titles
        // differ.
        for (const SortComparator<TrackSortKey>& comparator : order) {
            const int result = compareByKey(collator, reports[a], reports[b], comparator.key);
            // The direction turns round only a real difference. Reversing an ascending result
            // instead would also reverse the tied rows.
            if (result != 0)
                return comparator.direction == SortDirection::ascending ? result < 0 : result > 0;
        }
        // A tie in every key is "not less" both ways round, so the stable sort leaves the two rows
        // in the order they had in `rows`.
        return false;
    });
    return rows;
}

// Reports whose keys tie, repeat, differ only in case or accents, hold digits or nothing, or are missing.
QList<TonwickReport> trickyReports() {
    // The lists have 11, 6, 5 and 5 entries and are walked with the same i, so values repeat in
    // changing company: report 0 is "Track 2" on "Live 2", report 11 is "Track 2" on "live 2".
    const QString titles[] = {"Track 2", "track 10",   "Track 02", "",           "\u00AD", "\u00C9cho",
                              "echo",    "E\u0301cho", "Zebra",    "\u00C4rlig", "Track 2"};
    const QString albums[] = {"Live 2", "Live 10", "", "Sinfon\u00EDa", "sinfonia", "live 2"};
    const QString codecs[] = {"DSD64", "dsd128", "FLAC", "flac", "AAC"};
    const QString artists[] = {"Beyonc\u00E9", "beyonce", "Artist", "", "Dvo\u0159\u00E1k"};
    QList<TonwickReport> reports;
    for (int i = 0; i < 48; ++i) {
        // A few values per field make many ties. Absent and small values both occur: report 4 has
        // track number 0, report 5 has no track number.
        TonwickReport report = test::makeReport({
            .seed = QString("r%1").arg(i),
            .title = titles[i % std::size(titles)],
            .artist = artists[i % std::size(artists)],
            .album = albums[i % std::size(albums)],
            .trackNumber = i % 5 == 0 ? std::nullopt : std::optional<qint64>(i % 4),
            .discNumber = i % 7 == 0 ? std::nullopt : std::optional<qint64>(1 + i % 2),
            .measuredAt = i % 6 == 0 ? std::nullopt : std::optional<double>(780000000 + i % 4),
            .codec = codecs[i % std::size(codecs)],
            .albumArtist = i % 11 == 0 ? std::optional<QString>("  ") : std::nullopt,
        });
        // The periods 9, 8 and 10 let measurements drop out singly and together: report 9 lacks
        // only its dynamics, while report 0 lacks dynamics and loudness and has the low peak as
        // well.
        if (i % 9 == 0)
            report.measurement.trackDynamics.reset();
        if (i % 8 == 0)
            report.measurement.truePeak = -40; // below the loudness: PLR 0
        if (i % 10 == 0)
            report.measurement.integratedLoudness.reset();
        reports.append(report);
    }
    return reports;
}

// Each row number is the report's index in the list, from 0 to size - 1; an empty list gives no
// rows.
std::vector<qsizetype> allRows(const ReportList& reports) {
    std::vector<qsizetype> rows(static_cast<std::size_t>(reports.size()));
    std::iota(rows.begin(), rows.end(), qsizetype{0});
    return rows;
}

// Every field of every album, in list order.
void expectSameAlbums(const QList<ReportAlbum>& carried, const QList<ReportAlbum>& fresh) {
    // Guards the access to fresh[i] below. A failed ASSERT leaves only this function, so the
    // calling test goes on with its next check.
    ASSERT_EQ(carried.size(), fresh.size());
    for (qsizetype i = 0; i < carried.size(); ++i) {
        const ReportAlbum& a = carried[i];
        const ReportAlbum& b = fresh[i];
        EXPECT_TRUE(a.id == b.id) << i << " " << a.title.toStdString() << " / " << b.title.toStdString();
        EXPECT_EQ(std::tie(a.title, a.artist, a.count, a.completeCount, a.duration, a.formats,
                           a.recordingFormats, a.years, a.catalogNumbers),
                  std::tie(b.title, b.artist, b.count, b.completeCount, b.duration, b.formats,
                           b.recordingFormats, b.years, b.catalogNumbers))
            << i;
        // Compared exactly, without a tolerance: an album carried over has to hold the very values
        // that one made afresh gets.
        EXPECT_TRUE(a.lastAnalyzed == b.lastAnalyzed && a.plr == b.plr && a.psr == b.psr && a.dr == b.dr &&
                    a.loudness == b.loudness && a.loudnessRange == b.loudnessRange && a.peak == b.peak)
            << i;
    }
}

// 170 orders: the two defaults, 9 keys in 2 directions each, and 150 random ones. None is empty,
// which expectReferenceOrders() needs for the first key in its message.
std::vector<TrackOrder> ordersToTry() {
    std::vector<TrackOrder> orders{defaultTrackOrder(), defaultAlbumOrder()};
    for (TrackSortKey key : allKeys)
        for (SortDirection direction : {SortDirection::ascending, SortDirection::descending})
            orders.push_back({{key, direction}});
    // The fixed seed gives the same orders in each run, so a failure can be repeated.
    std::mt19937 random(11);
    for (int i = 0; i < 150; ++i) {
        TrackOrder order;
        const int length = 2 + static_cast<int>(random() % 2);
        // One order may draw the same key twice; the later one then never decides, as it ties
        // whenever the first does. The braces make the key's draw come before the direction's,
        // which keeps the sequence the same with any compiler.
        for (int k = 0; k < length; ++k)
            order.append({allKeys[random() % std::size(allKeys)],
                          random() % 2 ? SortDirection::ascending : SortDirection::descending});
        orders.push_back(order);
    }
    return orders;
}

// The reference reads the default locale at the time of the call, so the caller sets the locale
// first; `locale` is only text for the message.
void expectReferenceOrders(ReportListIndex& index, const char* locale) {
    const ReportList& reports = index.reports();
    // Rows 0, 2, 4 and so on: a part of the list, where a row's place in `rows` is not its index
    // in the reports. Mixing up the two would go unnoticed with allRows() alone.
    std::vector<qsizetype> everyOther;
    for (qsizetype i = 0; i < reports.size(); i += 2)
        everyOther.push_back(i);
    for (const TrackOrder& order : ordersToTry()) {
        for (const std::vector<qsizetype>& rows : {allRows(reports), everyOther}) {
            EXPECT_EQ(sortedReportIndices(index, rows, order), referenceOrder(reports, rows, order))
                << locale << ", first key " << static_cast<int>(order.first().key) << " of " << order.size();
        }
    }
}

TEST_F(ReportListIndexTest, SortsAsTheReportsOwnKeysSortThem) {
    ReportListIndex index;
    index.use(trickyReports());
    expectReferenceOrders(index, "en_US");
    // Swedish puts "Ä" after "Z": the text keys are made again in the new locale.
    QLocale::setDefault(QLocale("sv_SE"));
    // There is no use() in between: the same index, which has just sorted in English, has to
    // notice the new locale by itself.
    expectReferenceOrders(index, "sv_SE");
}

// Both rounds put an index through the old list and then the changed one, and compare it with an
// index that has only seen the changed one.
TEST_F(ReportListIndexTest, AChangedListGetsWhatANewIndexWouldMake) {
    const ReportList reports = trickyReports();
    // The list after a change shares every unchanged report with the list before it.
    ReportList changed;
    // A report at the front moves the ones after it: old report 0 is now at 1, and 14 is at 16
    // after the second insertion. Anything carried over by position instead of by report would end
    // up at the wrong one.
    changed.append(test::makeReport({.seed = "new", .title = "Track 3", .album = "Live 2"}));
    for (qsizetype i = 0; i < reports.size(); ++i) {
        if (i == 14)
            changed.append(test::makeReport({.seed = "between", .title = "Zebra 2"}));
        // Two separate removals. With the two insertions they bring the size back to 48, so the
        // size alone doesn't show that the list has changed.
        if (i == 20 || i == 31)
            continue;
        TonwickReport edited = reports[i];
        if (i == 3)
            edited.metadata.title = "Changed";
        else if (i == 5)
            edited.metadata.album = "Live 3";
        else if (i == 7)
            edited.measurement.codec = "ALAC";
        else if (i == 9)
            edited.albumArtist = "Someone";
        else if (i == 13)
            edited.source =
                PublishedInspection::Source::cd; // no artist: a disc key enters its album identity
        // Only a report that differs from its old self goes in as a new object; the untouched ones
        // are passed on as the shared object.
        if (edited == reports[i])
            changed.append(reports.shared(i));
        else
            changed.append(std::move(edited));
    }
    // The second time the locale changes with the list: no collation key is carried over.
    for (const bool newLocale : {false, true}) {
        QLocale::setDefault(QLocale("en_US"));
        ReportListIndex carried;
        carried.use(reports);
        // The results are dropped. These calls, with the two after them, make `carried` work on
        // the old list in English first, so that it has something to carry over.
        for (TrackSortKey key : {TrackSortKey::title, TrackSortKey::album, TrackSortKey::format})
            sortedReportIndices(carried, allRows(reports), {{key, SortDirection::ascending}});
        carried.searchText(0);
        carried.albums(ReportSource::files);
        if (newLocale)
            QLocale::setDefault(QLocale("sv_SE"));
        // The locale is set before this call, so in the second round the index meets the new list
        // and the new locale together.
        carried.use(changed);
        ReportListIndex fresh;
        fresh.use(changed);
        // `carried` was asked for the albums of the files before the change, but for those of all
        // sources only now, so both a repeated and a first request are compared.
        expectSameAlbums(carried.albums(ReportSource::files), fresh.albums(ReportSource::files));
        expectSameAlbums(carried.albums(ReportSource::all), fresh.albums(ReportSource::all));
        for (qsizetype i = 0; i < changed.size(); ++i)
            EXPECT_EQ(carried.searchText(i).toString(), fresh.searchText(i).toString()) << i;
        EXPECT_TRUE(carried.albumIDs() == fresh.albumIDs());
        expectReferenceOrders(carried, newLocale ? "sv_SE" : "en_US");
    }
}

TEST_F(ReportListIndexTest, ALargeListsSearchTextsAndAlbumsAreTheSameFreshOrCarriedOver) {
    // Large enough to be folded in several ranges at once.
    const QList<TonwickReport> tricky = trickyReports();
    ReportList reports;
    for (qsizetype i = 0; i < 20000; ++i) {
        TonwickReport report = tricky[i % tricky.size()];
        // Without ids of their own the copies of one report would share an id, and the removal by
        // id below would take out all of them.
        report.id = QString("large %1").arg(i);
        reports.append(report);
    }
    // The edits go into this copy; `reports` stays as it is, as the list that `carried` sees
    // first.
    ReportList changed = reports;
    TonwickReport edited = changed[7000];
    edited.metadata.title = "Changed";
    changed.replace(7000, edited);
    edited = changed[15001];
    edited.metadata.artist = "\u00C9mile";
    changed.replace(15001, edited);
    // One report, then a run of reports longer than the side-by-side walk reaches, as an album removal.
    QSet<QString> removed{changed[12000].id};
    // 200 neighbours, which with the single one leaves 19799 reports. Old report 12001 moves to
    // 12000 and old report 16200 to 15999.
    for (qsizetype i = 16000; i < 16200; ++i)
        removed.insert(changed[i].id);
    changed.remove(removed);
    ReportListIndex carried;
    carried.use(reports);
    carried.searchText(0);
    carried.albums(ReportSource::all);
    carried.use(changed);
    ReportListIndex fresh;
    fresh.use(changed);
    expectSameAlbums(carried.albums(ReportSource::all), fresh.albums(ReportSource::all));
    for (qsizetype i = 0; i < changed.size(); ++i) {
        // The expected text is built here from the fields: each is folded alone, then joined by
        // line feeds. These keep a term from matching across two fields, as "ab" and "cd" become
        // "ab\ncd", which doesn't contain "bc".
        QStringList folded;
        for (QStringView field : searchFields(changed[i]))
            folded.append(foldForContainment(field));
        const QString expected = folded.join(u'\n');
        // An ASSERT, so that the first wrong text ends the test instead of thousands of them being
        // reported.
        ASSERT_EQ(fresh.searchText(i).toString(), expected) << i;
        ASSERT_EQ(carried.searchText(i).toString(), expected) << i;
    }
}

TEST_F(ReportListIndexTest, SearchFindsTheReportsWithEveryTermInOneOfTheirFields) {
    const QList<TonwickReport> reports = trickyReports();
    test::ModelFixture loaded(reports);
    CatalogueWindowState state(*loaded.model);
    const char* const queries[] = {"track",   "2",   "\u00E9cho", "ECHO",        "sinfon",
                                   "live 10", "dsd", "\u00E9",    "beyonce dsd", "dvorak",
                                   "\u0301",  "zz",  "o\u0301",   "2 10"};
    for (const char* query : queries) {
        state.setQuery(QString::fromUtf8(query));
        QStringList found;
        const CatalogueContent content = state.catalogueContent();
        for (qsizetype row = 0; row < content.rowCount(); ++row)
            found.append(content.row(row).id);
        QStringList expected;
        // The terms are independent: each has to be in some field, but two terms may be in
        // different fields. Without terms every report would match.
        const QStringList terms = searchTerms(QString::fromUtf8(query));
        for (const TonwickReport& report : loaded.model->reports()) {
            const std::array<QStringView, 5> fields = searchFields(report);
            const bool matches = std::all_of(terms.begin(), terms.end(), [&](const QString& term) {
                return std::any_of(fields.begin(), fields.end(),
                                   [&](QStringView field) { return localizedStandardContains(field, term); });
            });
            if (matches)
                expected.append(report.id);
        }
        // Only which reports are found matters here, not their order. Sorted lists, unlike sets,
        // still show a report that was found twice.
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected) << query;
    }
}

TEST_F(ReportListIndexTest, ALargeListIsSearchedInRangesWithTheMatchesInTheGivenOrder) {
    // Large enough to be searched in several ranges at once.
    const QList<TonwickReport> tricky = trickyReports();
    test::ModelFixture loaded;
    // Written straight into the folder: saving each one safely would take far longer than the search.
    QDir().mkpath(loaded.storage.directory.toLocalFile());
    for (qsizetype i = 0; i < 33000; ++i) {
        TonwickReport report = tricky[i % tricky.size()];
        report.id = QString("large %1").arg(i);
        // The number makes the repeated titles distinct and gives the numeric queries something to
        // find.
        report.metadata.title += QString(" %1").arg(i);
        QFile file(loaded.storage.directory.toLocalFile() + "/" + ReportStorage::reportFileName(report.id));
        // The file is closed, and its content written out, when `file` goes out of scope at the
        // end of each round, so the folder is complete before load().
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(report.toJson().dump()));
    }
    loaded.load();
    // The indices and fields below stand for the loaded list, so a file that was not read has to
    // show here first.
    ASSERT_EQ(loaded.model->reports().size(), 33000);
    CatalogueWindowState state(*loaded.model);
    std::vector<qsizetype> indices;
    std::vector<QStringList> foldedFields;
    // From the last report to the first, so that matches returned in list order instead of the
    // given order would fail. foldedFields[k] belongs to the report indices[k].
    for (qsizetype i = loaded.model->reports().size() - 1; i >= 0; --i) {
        indices.push_back(i);
        QStringList folded;
        for (QStringView field : searchFields(loaded.model->reports()[i]))
            folded.append(foldForContainment(field));
        foldedFields.push_back(folded);
    }
    for (const char* query : {"1", "\u00E9cho 7", "track 3999", "zz"}) {
        state.setQuery(QString::fromUtf8(query));
        QStringList terms;
        // Terms and fields are folded the same way, so a plain contains() is enough for the
        // comparison.
        for (const QString& term : searchTerms(state.query()))
            terms.append(foldForContainment(term));
        std::vector<qsizetype> expected;
        for (std::size_t i = 0; i < indices.size(); ++i) {
            const QStringList& fields = foldedFields[i];
            if (std::all_of(terms.begin(), terms.end(), [&](const QString& term) {
                    return std::any_of(fields.begin(), fields.end(),
                                       [&](const QString& field) { return field.contains(term); });
                }))
                expected.push_back(indices[i]);
        }
        // The vectors are compared with their order: the matches of several ranges have to be put
        // together as `indices` had them.
        EXPECT_EQ(state.matchingReports(indices), expected) << query;
    }
}

} // namespace
} // namespace tonwick
