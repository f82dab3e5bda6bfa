/*
 * Checks how a report's track details are edited, first through static rules that need no widget
 * and then through a live sheet over a test library. The widget tests share one path: the
 * fixture's report goes into a ModelFixture, a sheet is built on its model, fields are changed by
 * object name, and the outcome is read from the sheet, the model and the stored report. Saving
 * continues as model work after the sheet has closed, so a test waits until the model is idle
 * before it reads a saved report back.
 */
#include "interface/EditReportSheet.h"

#include "support/AudioFixtures.h"
#include "support/ModelFixture.h"
#include "support/Screenshot.h"
#include "support/WidgetParts.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

using test::HeldWorkUnit;

// Two functions answer different questions about the same text: wholeNumber only parses, while
// canSave also wants a year from 1000 to 9999. So "999" parses to 999 yet blocks saving, and an
// empty text has no number yet allows it, because the year is optional. The title is fixed to a
// good one, so only the year decides.
TEST(EditReportSheetRules, YearTexts) {
    const struct {
        const char* year;
        // Whether a sheet with a usable title can be saved with this year.
        bool enables;
        // The parsed number, present even when it is out of the range that can be saved. It is
        // nullopt for text that is not a whole number and for one too large for qint64, as in the
        // twenty-digit row.
        std::optional<qint64> saved;
    } cases[] = {
        {"", true, std::nullopt},
        {"1999", true, 1999},
        {"+1999", true, 1999},
        {"01999", true, 1999},
        {"1000", true, 1000},
        {"9999", true, 9999},
        {"0999", false, 999},
        {"999", false, 999},
        {"10000", false, 10000},
        {"-1999", false, -1999},
        {" 1999", false, std::nullopt},
        {"1999 ", false, std::nullopt},
        {"19 99", false, std::nullopt},
        {"19a9", false, std::nullopt},
        {"+", false, std::nullopt},
        {"١٩٩٩", false, std::nullopt},
        {"99999999999999999999", false, std::nullopt},
    };
    for (const auto& c : cases) {
        // The row with Arabic digits is UTF-8 and would reach the rules as other characters if it
        // were read as Latin-1.
        const QString year = QString::fromUtf8(c.year);
        EXPECT_EQ(EditReportSheet::canSave(QStringLiteral("Title"), year), c.enables) << c.year;
        EXPECT_EQ(EditReportSheet::wholeNumber(year), c.saved) << c.year;
    }
}

// A title counts as blank when nothing but white space is in it, so tab and newline do not help
// but " x " passes. The year stays empty, which is allowed, so only the title can block saving.
TEST(EditReportSheetRules, TitleMustNotBeBlank) {
    EXPECT_FALSE(EditReportSheet::canSave(QStringLiteral(" \t\n "), QString()));
    EXPECT_FALSE(EditReportSheet::canSave(QString(), QString()));
    EXPECT_TRUE(EditReportSheet::canSave(QStringLiteral(" x "), QString()));
}

// Title, year and catalogue numbers are cleaned, while artist and album keep their surrounding
// spaces. The draft's year and number differ from the texts passed in, which shows that the texts
// win.
TEST(EditReportSheetRules, NormalisedDraft) {
    // The members are filled by position: 3 is the track number, 2 the disc number and 1980 the
    // year.
    PublishedInspection::Metadata draft{
        QStringLiteral("  Title \n"), QStringLiteral(" Artist "), QStringLiteral(" Album "), 3, 2, 1980,
        {QStringLiteral("OLD")}};
    const auto saved =
        EditReportSheet::normalized(draft, QStringLiteral("+2001"), QStringLiteral(" A-1 ,, , B 2 ,"));
    EXPECT_EQ(saved.title, QStringLiteral("Title"));
    EXPECT_EQ(saved.artist, QStringLiteral(" Artist "));
    EXPECT_EQ(saved.album, QStringLiteral(" Album "));
    EXPECT_EQ(saved.trackNumber, 3);
    EXPECT_EQ(saved.discNumber, 2);
    EXPECT_EQ(saved.year, 2001);
    // The text splits at its commas into " A-1 ", "", " ", " B 2 " and "". Trimming and dropping
    // the empty pieces leaves two numbers, and the space inside "B 2" stays.
    EXPECT_EQ(saved.catalogNumbers, (QStringList{QStringLiteral("A-1"), QStringLiteral("B 2")}));
    // The draft still holds "OLD", so an empty list shows that a blank text clears the numbers
    // instead of falling back to them.
    for (const char* empty : {"", " , ,, "})
        EXPECT_TRUE(
            EditReportSheet::normalized(draft, QString(), QString::fromUtf8(empty)).catalogNumbers.isEmpty());
    // In the same way an empty year text clears the draft's 1980.
    EXPECT_EQ(EditReportSheet::normalized(draft, QString(), QString()).year, std::nullopt);
}

// Gives each test its own report, which the test may alter before it builds the library and the
// sheet from it.
class EditReportSheetTest : public ::testing::Test {
protected:
    TonwickReport report =
        test::makeReport({.seed = "edited", .catalogNumbers = {"CAT-1", "CAT-2"}, .measuredAt = 1000});
};

TEST_F(EditReportSheetTest, OpensWithTheReportsDetails) {
    // A missing year has to appear as an empty field, not as a zero.
    report.metadata.year.reset();
    test::ModelFixture library({report});
    EditReportSheet sheet(*library.model, report);
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(test::part<QLineEdit>(sheet, "titleField")->text(), QStringLiteral("edited"));
    EXPECT_EQ(test::part<QLineEdit>(sheet, "artistField")->text(), QStringLiteral("Artist"));
    EXPECT_EQ(test::part<QLineEdit>(sheet, "albumField")->text(), QStringLiteral("Album"));
    EXPECT_EQ(test::part<QLineEdit>(sheet, "yearField")->text(), QString());
    EXPECT_EQ(test::part<QLineEdit>(sheet, "catalogNumbersField")->text(), QStringLiteral("CAT-1, CAT-2"));
    EXPECT_TRUE(test::part<QPushButton>(sheet, "saveButton")->isEnabled());
    test::part<QLineEdit>(sheet, "titleField")->setText(QStringLiteral("   "));
    EXPECT_FALSE(test::part<QPushButton>(sheet, "saveButton")->isEnabled());
    test::part<QLineEdit>(sheet, "titleField")->setText(QStringLiteral("T"));
    // The title is valid again by now, so the year alone disables the button.
    test::part<QLineEdit>(sheet, "yearField")->setText(QStringLiteral("999"));
    EXPECT_FALSE(test::part<QPushButton>(sheet, "saveButton")->isEnabled());
    test::part<QLineEdit>(sheet, "yearField")->setText(QStringLiteral("1999"));
    EXPECT_TRUE(test::part<QPushButton>(sheet, "saveButton")->isEnabled());
}

TEST_F(EditReportSheetTest, ReturnSavesTheEditToTheReportFile) {
    // A public ID is set only so that the test can see the save remove it.
    report.publicID = QStringLiteral("published");
    test::ModelFixture library({report});
    EditReportSheet sheet(*library.model, report);
    sheet.open();
    // The spy has to be connected before the key press, because the sheet closes during it.
    QSignalSpy accepted(&sheet, &QDialog::accepted);
    test::part<QLineEdit>(sheet, "titleField")->setText(QStringLiteral("  New Title  "));
    test::part<QLineEdit>(sheet, "artistField")->setText(QStringLiteral(" New Artist "));
    test::part<QLineEdit>(sheet, "yearField")->setText(QStringLiteral("01987"));
    test::part<QLineEdit>(sheet, "catalogNumbersField")->setText(QStringLiteral("X-9 , ,Y-8"));
    // The key goes to a text field, not to the button, so Return has to save from where the user
    // types.
    QTest::keyClick(test::part<QLineEdit>(sheet, "yearField"), Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_FALSE(sheet.isVisible());
    ASSERT_TRUE(test::waitUntilIdle(*library.model));
    EXPECT_EQ(library.model->status(), QStringLiteral("Track details saved."));
    const TonwickReport stored = library.storedReport(report.id);
    EXPECT_EQ(stored.metadata.title, QStringLiteral("New Title"));
    EXPECT_EQ(stored.metadata.artist, QStringLiteral(" New Artist "));
    EXPECT_EQ(stored.metadata.year, 1987);
    EXPECT_EQ(stored.metadata.trackNumber, report.metadata.trackNumber);
    EXPECT_EQ(stored.metadata.catalogNumbers, (QStringList{QStringLiteral("X-9"), QStringLiteral("Y-8")}));
    EXPECT_EQ(stored.publicID, std::nullopt);
    // The list in memory must agree with what was written to storage.
    EXPECT_EQ(library.model->reports().first().metadata, stored.metadata);
}

TEST_F(EditReportSheetTest, ReturnDoesNothingWhileSaveIsDisabled) {
    test::ModelFixture library({report});
    EditReportSheet sheet(*library.model, report);
    sheet.open();
    // QDialog emits finished for acceptance and rejection alike, so a count of zero rules out
    // both.
    QSignalSpy finished(&sheet, &QDialog::finished);
    test::part<QLineEdit>(sheet, "yearField")->setText(QStringLiteral("10000"));
    QTest::keyClick(test::part<QLineEdit>(sheet, "yearField"), Qt::Key_Return);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(sheet.isVisible());
}

TEST_F(EditReportSheetTest, EscapeCancelsWithoutSaving) {
    test::ModelFixture library({report});
    EditReportSheet sheet(*library.model, report);
    sheet.open();
    QSignalSpy rejected(&sheet, &QDialog::rejected);
    test::part<QLineEdit>(sheet, "titleField")->setText(QStringLiteral("Changed"));
    QTest::keyClick(test::part<QLineEdit>(sheet, "titleField"), Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
    // An idle model right after Escape shows that no save was started, so the stored title can be
    // read without waiting.
    EXPECT_FALSE(library.model->isBusy());
    EXPECT_EQ(library.storedReport(report.id).metadata.title, QStringLiteral("edited"));
}

// Saving without a change accepts the sheet but starts no work: the model stays idle and the
// status stays empty instead of reporting saved details.
TEST_F(EditReportSheetTest, UnchangedDetailsCloseTheSheetAndSaveNothing) {
    test::ModelFixture library({report});
    EditReportSheet sheet(*library.model, report);
    sheet.open();
    QSignalSpy accepted(&sheet, &QDialog::accepted);
    test::part<QPushButton>(sheet, "saveButton")->click();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_FALSE(library.model->isBusy());
    EXPECT_EQ(library.model->status(), QString());
}

TEST_F(EditReportSheetTest, EditsWaitWhileTheModelIsBusy) {
    test::ModelFixture library({report});
    EditReportSheet sheet(*library.model, report);
    sheet.open();
    // The model is busy for as long as this object lives. Holding it by pointer lets the test end
    // the work at a chosen moment.
    auto unit = std::make_unique<HeldWorkUnit>(*library.model);
    test::part<QLineEdit>(sheet, "titleField")->setText(QStringLiteral("Kept"));
    EXPECT_FALSE(test::part<QPushButton>(sheet, "saveButton")->isEnabled());
    QTest::keyClick(test::part<QLineEdit>(sheet, "titleField"), Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());
    unit.reset();
    // No field was touched since the work ended, so the sheet must have noticed the idle model by
    // itself.
    EXPECT_TRUE(test::part<QPushButton>(sheet, "saveButton")->isEnabled());
    EXPECT_EQ(test::part<QLineEdit>(sheet, "titleField")->text(), QStringLiteral("Kept"));
    QTest::keyClick(test::part<QLineEdit>(sheet, "titleField"), Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    ASSERT_TRUE(test::waitUntilIdle(*library.model));
    EXPECT_EQ(library.storedReport(report.id).metadata.title, QStringLiteral("Kept"));
}

// The report changes in the library while the sheet is open. Saving the copy the sheet was opened
// with would throw the new measurement away.
TEST_F(EditReportSheetTest, SavesOntoTheReportAsTheLibraryHoldsItNow) {
    const QString file = test::freshTestFolder() + "/track.flac";
    test::makeAudioFixture(file, test::lavfi(QStringLiteral("sine=frequency=1000:duration=1")) +
                                     QStringList{"-c:a", "flac"});
    QFile audio(file);
    ASSERT_TRUE(audio.open(QIODevice::ReadOnly));
    // The report's ID and fingerprint are the SHA-256 of the file's bytes, so they belong to this
    // very audio file.
    report.id =
        QString::fromLatin1(QCryptographicHash::hash(audio.readAll(), QCryptographicHash::Sha256).toHex());
    report.measurement.fingerprint = report.id;
    report.originalFile = QUrl::fromLocalFile(file);
    // The true peak is removed so that its return proves the new analysis has reached the library.
    report.measurement.truePeak.reset();
    test::ModelFixture library({report});
    EditReportSheet sheet(*library.model, report);
    sheet.open();
    // The report is analysed again while the sheet is open.
    library.model->reanalyze(report, std::nullopt);
    ASSERT_TRUE(library.model->isBusy());
    ASSERT_TRUE(test::waitUntilIdle(*library.model, 60000));
    ASSERT_TRUE(library.model->reports().first().measurement.truePeak.has_value())
        << library.model->issue().value_or(library.model->status()).toStdString();
    test::part<QLineEdit>(sheet, "artistField")->setText(QStringLiteral("Edited Artist"));
    test::part<QPushButton>(sheet, "saveButton")->click();
    ASSERT_TRUE(test::waitUntilIdle(*library.model));
    const TonwickReport stored = library.storedReport(report.id);
    EXPECT_EQ(stored.metadata.artist, QStringLiteral("Edited Artist"));
    EXPECT_TRUE(stored.measurement.truePeak.has_value());
}

TEST_F(EditReportSheetTest, RemovedReportIsNotWrittenBack) {
    test::ModelFixture library({report});
    EditReportSheet sheet(*library.model, report);
    sheet.open();
    library.model->queueRemoval({report.id});
    ASSERT_TRUE(test::waitUntilIdle(*library.model));
    ASSERT_TRUE(library.model->reports().isEmpty());
    // The title is changed because unchanged details would close the sheet without trying to save.
    test::part<QLineEdit>(sheet, "titleField")->setText(QStringLiteral("Too late"));
    test::part<QPushButton>(sheet, "saveButton")->click();
    EXPECT_FALSE(sheet.isVisible());
    ASSERT_TRUE(test::waitUntilIdle(*library.model));
    EXPECT_TRUE(library.model->reports().isEmpty());
    // An empty list alone would not reveal a report file written again, so the disk is checked
    // too.
    EXPECT_FALSE(QFile::exists(library.storage.directory.toLocalFile() + "/" +
                               ReportStorage::reportFileName(report.id)));
}

TEST_F(EditReportSheetTest, DrawsItsScreenshot) {
    test::ModelFixture library({report});
    EditReportSheet sheet(*library.model, report);
    sheet.show();
    test::saveScreenshot(sheet, QStringLiteral("edit-report-sheet"));
}

} // namespace
} // namespace tonwick
