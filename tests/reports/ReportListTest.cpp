// The shared report list: its look-ups by identity stay right through every kind of change, and a copy keeps
// the reports it had while the original changes.

#include "reports/ReportList.h"
#include "support/SampleReports.h"

#include <gtest/gtest.h>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tonwick {
namespace {

// Every report built from one seed gets the same identity, so a test can call this again to obtain
// a probe without keeping the first value.
TonwickReport report(const QString& seed) {
    return test::makeReport({.seed = seed});
}

// What indexOf and indicesOf answer, against a search of the values in order.
void expectLookUpsMatch(const ReportList& list, const QStringList& probes) {
    // The linear search stops at the first match, so an identity held twice is expected at its
    // lower index, and an absent one at -1.
    for (const QString& id : probes) {
        qsizetype expected = -1;
        for (qsizetype i = 0; i < list.size() && expected < 0; ++i)
            if (list[i].id == id)
                expected = i;
        EXPECT_EQ(list.indexOf(id), expected) << id.toStdString();
    }
    // The indices are gathered in list order, so indicesOf must answer in ascending order and
    // leave out probes that are not listed.
    const QSet<QString> all(probes.begin(), probes.end());
    std::vector<qsizetype> expected;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (all.contains(list[i].id))
            expected.push_back(i);
    EXPECT_EQ(list.indicesOf(all), expected);
}

TEST(ReportList, FindsEachReportByIdentityThroughEveryChange) {
    QStringList seeds;
    for (int i = 0; i < 40; ++i)
        seeds.append(QString("r%1").arg(i));
    ReportList list;
    for (const QString& seed : seeds)
        list.append(report(seed));
    QStringList probes;
    for (const QString& seed : seeds)
        probes.append(report(seed).id);
    probes.append(report("absent").id);
    expectLookUpsMatch(list, probes);

    // Prepending moves each earlier report up by one, so an index remembered from before would now
    // be wrong.
    list.prepend(report("first"));
    probes.append(report("first").id);
    expectLookUpsMatch(list, probes);

    TonwickReport replacement = report("replacement");
    // Index 10 now holds "r9", whose identity stays among the probes and must answer -1 from here
    // on.
    list.replace(10, replacement);
    probes.append(replacement.id);
    expectLookUpsMatch(list, probes);

    // Of the 41 reports this takes both ends and the neighbours 5 and 6. The unlisted identity
    // adds nothing to the count, so four go and 37 stay.
    const QSet<QString> removed{list[0].id, list[5].id, list[6].id, list[list.size() - 1].id, "not listed"};
    EXPECT_EQ(list.remove(removed), 4);
    EXPECT_EQ(list.size(), 37);
    expectLookUpsMatch(list, probes);
    EXPECT_EQ(list.remove({"not listed"}), 0);
}

TEST(ReportList, ACopyKeepsItsReportsAndSharesTheUnchangedOnes) {
    ReportList list{report("a"), report("b"), report("c")};
    const ReportList copy = list;
    EXPECT_TRUE(copy.isSharedWith(list));
    TonwickReport edited = list[1];
    edited.metadata.title = "Edited";
    // The edited report keeps its identity, so only its value changes.
    list.replace(1, edited);
    list.remove({list[2].id});

    ASSERT_EQ(copy.size(), 3);
    EXPECT_EQ(copy[1].metadata.title, report("b").metadata.title);
    EXPECT_EQ(copy[2], report("c"));
    // Only the replaced slot stops sharing; the untouched first report is still one object in both
    // lists.
    EXPECT_TRUE(list.sharesReport(0, copy, 0));
    EXPECT_FALSE(list.sharesReport(1, copy, 1));
    EXPECT_EQ(list, (QList<TonwickReport>{report("a"), edited}));
    EXPECT_FALSE(list == copy);
}

} // namespace
} // namespace tonwick
