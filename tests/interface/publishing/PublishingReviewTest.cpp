/*
 * Drives the publishing sheet through its widgets and checks both what it shows and what it hands
 * on. A test stores a key or leaves the store empty, opens the sheet with all reports and the
 * ready ones among them, then clicks and types on widgets found by object name. Key checks go to a
 * scripted local server, so an answer is queued before the key is submitted, and the event loop
 * then runs until the state settles. Reports the sheet opens and keys it passes to publishing land
 * in two vectors that the tests inspect.
 */
#include "interface/publishing/PublishingReview.h"

#include "PublishingViewFixtures.h"
#include "interface/common/BusyIndicator.h"
#include "interface/common/DetailStyle.h"
#include "support/SampleReports.h"
#include "support/Screenshot.h"
#include "support/WidgetParts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tonwick {
namespace {

using test::makeReport;
using test::publishingKey;
using test::settles;

class PublishingReviewTest : public ::testing::Test {
protected:
    // Shows a fresh sheet and returns once its start-up key check is over, so a test can look at
    // the key block and the button straight away. With no ready reports the second half of the
    // condition holds at once, and the wait doesn't depend on the check.
    void open(QList<TonwickReport> reports, QList<TonwickReport> ready) {
        sheet = std::make_unique<PublishingReview>(std::move(reports), std::move(ready),
                                                   services.reviewSetup(opened, published));
        sheet->show();
        ASSERT_TRUE(
            settles([&] { return !sheet->state().checkingKey() || sheet->state().ready().isEmpty(); }));
        // The wait above may return without running the event loop if its condition already holds,
        // so pending layout and show events are delivered here before a test measures anything.
        QCoreApplication::processEvents();
    }

    template <typename T> T* part(const char* name) const { return test::part<T>(sheet.get(), name); }
    // Judges visibility relative to the sheet, so a widget counts as shown when neither it nor a
    // parent below the sheet is hidden, whether or not the sheet itself is on screen.
    bool shows(const char* name) const { return part<QWidget>(name)->isVisibleTo(sheet.get()); }
    // List rows share one object name, so this collects every match, where part() is used for a
    // single widget.
    QList<QWidget*> rows(const char* name) const {
        QList<QWidget*> found;
        for (QWidget* row : sheet->findChildren<QWidget*>(QString::fromLatin1(name)))
            found << row;
        return found;
    }

    // Declared before the sheet and so destroyed after it: the server and key store outlive the
    // sheet that uses them.
    test::PublishingServices services;
    std::unique_ptr<PublishingReview> sheet;
    // The callbacks from reviewSetup() hold references to these two vectors and append to them, so
    // a test reads the results here directly.
    std::vector<TonwickReport> opened;
    std::vector<QString> published;
};

// No key is stored here either, yet the sheet doesn't ask for one, because there is nothing to
// publish.
TEST_F(PublishingReviewTest, AnEmptyLibraryOffersNothing) {
    open({}, {});
    EXPECT_EQ(sheet->size(), QSize(560, 440));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(part<QAbstractButton>("readySegment")->text(), "Ready · 0");
    EXPECT_EQ(part<QAbstractButton>("incompleteSegment")->text(), "Missing Measurements · 0");
    EXPECT_TRUE(shows("emptyList"));
    EXPECT_EQ(part<QLabel>("emptyList")->text(), "No reports are ready to publish.");
    EXPECT_FALSE(shows("keyBlock"));
    EXPECT_FALSE(shows("keyActivity"));
    EXPECT_FALSE(shows("statusCounts"));
    EXPECT_EQ(part<QPushButton>("publishButton")->text(), "Publish 0 Reports");
    EXPECT_FALSE(part<QPushButton>("publishButton")->isEnabled());
    // Both segments use the same placeholder label, so only its text changes with the segment.
    part<QAbstractButton>("incompleteSegment")->click();
    EXPECT_EQ(part<QLabel>("emptyList")->text(), "No reports are missing measurements.");
    test::saveScreenshot(*sheet, "publishing-review-empty");
}

// Follows one key from the empty field through a rejection to a confirmed second try, all on the
// same sheet.
TEST_F(PublishingReviewTest, WithoutAStoredKeyTheSheetAsksForOne) {
    TonwickReport privateOne = makeReport({.seed = "private"});
    privateOne.isPrivate = true;
    TonwickReport publishedOne = makeReport({.seed = "published"});
    publishedOne.publicID = QStringLiteral("abc");
    const QList<TonwickReport> ready{
        makeReport({.seed = "one", .title = "Morning Light", .artist = "Ada Vale"}),
        makeReport({.seed = "two", .title = "Untitled", .artist = "", .album = ""}),
        makeReport({.seed = "three", .title = "Harbour", .artist = ""})};
    // Five reports go in and three are ready. The private one accounts for "1 local only" and the
    // one with a public ID for "1 already published".
    open(ready + QList<TonwickReport>{privateOne, publishedOne}, ready);
    EXPECT_EQ(sheet->size(), QSize(560, 510));
    EXPECT_EQ(rows("readyRow").size(), 3);
    EXPECT_TRUE(shows("keyBlock"));
    EXPECT_EQ(part<QLineEdit>("publishReviewKey")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(part<QLineEdit>("publishReviewKey")->placeholderText(), "Paste your publishing key");
    EXPECT_EQ(part<QPushButton>("publishButton")->text(), "Connect && Publish"); // "&&" shows as "&"
    // The button stays disabled while the field is empty; typing the key below enables it.
    EXPECT_FALSE(part<QPushButton>("publishButton")->isEnabled());
    EXPECT_TRUE(shows("statusCounts"));
    EXPECT_EQ(part<SymbolLabel>("localOnlyCount")->text(), "1 local only");
    EXPECT_EQ(part<SymbolLabel>("alreadyPublishedCount")->text(), "1 already published");
    test::saveScreenshot(*sheet, "publishing-review-key");

    // A key the service rejects: the reason under the field, the key kept.
    services.server.enqueue(test::ScriptedAnswer::respond(401));
    QTest::keyClicks(part<QLineEdit>("publishReviewKey"), publishingKey);
    EXPECT_TRUE(part<QPushButton>("publishButton")->isEnabled());
    QTest::keyClick(part<QLineEdit>("publishReviewKey"), Qt::Key_Return);
    // The field is locked within the key press itself, before the wait below runs the event loop.
    EXPECT_FALSE(part<QLineEdit>("publishReviewKey")->isEnabled());
    ASSERT_TRUE(settles([&] { return !sheet->state().connecting(); }));
    EXPECT_TRUE(shows("keyIssue"));
    EXPECT_EQ(part<SymbolLabel>("keyIssue")->text(), "Tonwick rejected the publishing key.");
    // Comparing inside EXPECT_TRUE makes a failure print only true or false, not the key.
    EXPECT_TRUE(part<QLineEdit>("publishReviewKey")->text() == publishingKey);
    EXPECT_TRUE(published.empty());
    test::saveScreenshot(*sheet, "publishing-review-rejected");

    // A confirmed key goes to the publish action.
    services.server.enqueue(test::authorized());
    // Nothing is retyped: the click submits the key that the rejection left in the field, and this
    // time the queued answer confirms it.
    part<QPushButton>("publishButton")->click();
    ASSERT_TRUE(settles([&] { return !sheet->state().connecting(); }));
    ASSERT_EQ(published.size(), 1u);
    EXPECT_TRUE(published[0] == publishingKey);
    EXPECT_FALSE(shows("keyIssue"));
    // Once the key has been handed on, the field no longer holds it.
    EXPECT_EQ(part<QLineEdit>("publishReviewKey")->text(), "");
}

// The field is disabled while its key is checked, and Qt moves the focus off a disabled widget.
// The sheet therefore has to put it back when the check fails.
TEST_F(PublishingReviewTest, AfterAFailedCheckTheKeyboardIsBackInTheKeyField) {
    const QList<TonwickReport> ready{makeReport({.seed = "one"})};
    open(ready, ready);
    sheet->activateWindow();
    // QApplication::focusWidget() only reports a widget in the active window, so the focus checks
    // below mean nothing until the sheet is active.
    ASSERT_TRUE(settles([&] { return QApplication::activeWindow() == sheet.get(); }));
    QLineEdit* field = part<QLineEdit>("publishReviewKey");
    field->setFocus();
    services.server.enqueue(test::ScriptedAnswer::respond(401));
    QTest::keyClicks(field, publishingKey);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(settles([&] { return !sheet->state().connecting(); }));
    ASSERT_TRUE(sheet->state().keyIssue());
    // The user corrects the key where it was typed; a space goes into the field, not to the Close button.
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(field->text(), publishingKey + " ");
}

// With a key in the store the sheet skips the key block, and the button names the number of
// reports instead of asking to connect.
TEST_F(PublishingReviewTest, AStoredKeyPublishesAndIncompleteRowsOpenTheirReport) {
    services.storeLocalKey();
    TonwickReport incomplete = makeReport({.seed = "incomplete", .title = "Night Drive"});
    // Removing one measurement is enough to make the report incomplete, and it is the one named in
    // the row below.
    incomplete.measurement.spectrum.reset();
    const QList<TonwickReport> ready{makeReport({.seed = "one", .title = "Morning Light"})};
    open(ready + QList<TonwickReport>{incomplete}, ready);
    EXPECT_EQ(sheet->size(), QSize(560, 440));
    EXPECT_FALSE(shows("keyBlock"));
    EXPECT_FALSE(shows("keyActivity"));
    EXPECT_EQ(part<QPushButton>("publishButton")->text(), "Publish 1 Report");
    EXPECT_TRUE(part<QPushButton>("publishButton")->isEnabled());
    test::saveScreenshot(*sheet, "publishing-review-ready");

    part<QAbstractButton>("incompleteSegment")->click();
    QCoreApplication::processEvents();
    const QList<QWidget*> incompleteRows = rows("incompleteRow");
    ASSERT_EQ(incompleteRows.size(), 1);
    // rows() returns plain widgets. The cast is unchecked and relies on incomplete rows being
    // buttons, which click() needs.
    auto* row = static_cast<QAbstractButton*>(incompleteRows[0]);
    EXPECT_EQ(test::part<QLabel>(row, "missingMeasurements")->text(), "Frequency spectrum");
    EXPECT_EQ(row->accessibleDescription(), "Open this report in the catalogue");
    test::saveScreenshot(*sheet, "publishing-review-incomplete");
    row->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], incomplete);

    part<QPushButton>("publishButton")->click();
    // There is no wait here: publishing is asked for within the click. The stored key is passed on
    // without asking the service, hence the empty request list below.
    ASSERT_EQ(published.size(), 1u);
    EXPECT_TRUE(services.server.requests().isEmpty());
}

// The part of the row that the list shows, and a child's area, both in the row's coordinates.
QRect visibleArea(const QWidget* row) {
    // The row sits in the list's content widget, and that widget's parent is the viewport; another
    // layer between them would make this pick the wrong widget. If the first row is scrolled up by
    // 30 pixels, the viewport's corner maps to (0, 30) in the row, so the top 30 pixels of the row
    // fall outside the result.
    const QWidget* viewport = row->parentWidget()->parentWidget();
    return QRect(row->mapFrom(viewport, QPoint(0, 0)), viewport->size());
}
// Using the row's coordinates here too lets the result be compared directly with visibleArea() and
// with other children of the row.
QRect areaInRow(const QWidget* child, const QWidget* row) {
    return QRect(child->mapTo(row, QPoint(0, 0)), child->size());
}
// Whether the label shows all of its text inside the list: wrapped when it needs more than one line.
bool showsWholeText(const QLabel* label, const QWidget* row) {
    // A label cut off by the edge of the list fails here, however well its text fits the label.
    if (!visibleArea(row).contains(areaInRow(label, row)))
        return false;
    // A wrapping label is judged by height: if its text needs 48 pixels at the current width, a
    // height of 32 fails. A single-line label is judged by width against its size hint.
    return label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                             : label->width() >= label->sizeHint().width();
}

// The longest possible list of missing names is the hardest case for the row's layout, since the
// chevron has to keep its place beside it.
TEST_F(PublishingReviewTest, AReportMissingEveryMeasurementShowsThemAllBesideItsChevron) {
    services.storeLocalKey();
    TonwickReport bare = makeReport({.seed = "bare", .title = "Silence"});
    bare.measurement.trackDynamics.reset();
    bare.measurement.integratedLoudness.reset();
    bare.measurement.loudnessRange.reset();
    bare.measurement.truePeak.reset();
    bare.measurement.spectrum.reset();
    open({bare}, {});
    part<QAbstractButton>("incompleteSegment")->click();
    QCoreApplication::processEvents();
    const QList<QWidget*> incompleteRows = rows("incompleteRow");
    ASSERT_EQ(incompleteRows.size(), 1);
    QWidget* row = incompleteRows[0];
    auto* missing = test::part<QLabel>(row, "missingMeasurements");
    // Six separators mean seven names, so the five cleared fields yield more names than there are
    // fields.
    ASSERT_EQ(missing->text().count(" · "), 6);
    test::saveScreenshot(*sheet, "publishing-review-missing-everything");

    // The names wrap rather than run on under the chevron and out of the list.
    EXPECT_TRUE(showsWholeText(missing, row));
    const QRect chevron = areaInRow(test::part<QLabel>(row, "chevron"), row);
    EXPECT_TRUE(visibleArea(row).contains(chevron));
    // Both areas can lie inside the list and still overlap, so that is checked separately.
    EXPECT_FALSE(areaInRow(missing, row).intersects(chevron));
}

// Return inside a dialog can press its default button even when another widget has the focus. Here
// that would publish reports while the user is only moving through the list.
TEST_F(PublishingReviewTest, ReturnOnARowOrASegmentPublishesNothing) {
    services.storeLocalKey();
    TonwickReport incomplete = makeReport({.seed = "incomplete", .title = "Night Drive"});
    incomplete.measurement.spectrum.reset();
    const QList<TonwickReport> ready{makeReport({.seed = "one", .title = "Morning Light"})};
    open(ready + QList<TonwickReport>{incomplete}, ready);
    sheet->activateWindow();
    ASSERT_TRUE(settles([&] { return QApplication::activeWindow() == sheet.get(); }));
    // The button must be enabled, or the key presses below would publish nothing for the wrong
    // reason.
    ASSERT_TRUE(part<QPushButton>("publishButton")->isEnabled());

    // Return on the segments or on a report row that the keyboard reached publishes nothing.
    part<QAbstractButton>("incompleteSegment")->click();
    QCoreApplication::processEvents();
    const QList<QWidget*> incompleteRows = rows("incompleteRow");
    ASSERT_EQ(incompleteRows.size(), 1);
    // The cast gives both entries the same pointer type, which the braced list needs.
    for (QWidget* focused :
         {static_cast<QWidget*>(part<QAbstractButton>("incompleteSegment")), incompleteRows[0]}) {
        focused->setFocus();
        // Without this the key could go to a widget that never took the focus, and the test would
        // pass without testing anything.
        ASSERT_EQ(QApplication::focusWidget(), focused);
        QTest::keyClick(focused, Qt::Key_Return);
        QTest::keyClick(focused, Qt::Key_Enter);
    }
    EXPECT_TRUE(published.empty());
    EXPECT_TRUE(sheet->isVisible());

    // The counter-check: a deliberate press on the same sheet does publish, exactly once, so the
    // empty list above wasn't due to a sheet unable to publish.
    part<QPushButton>("publishButton")->setFocus();
    QTest::keyClick(part<QPushButton>("publishButton"), Qt::Key_Space);
    EXPECT_EQ(published.size(), 1u);
}

// One ready and one incomplete report carry the same long texts, so both kinds of row are held to
// the same layout rule.
TEST_F(PublishingReviewTest, LongTitlesAndNamesWrapInsideTheList) {
    services.storeLocalKey();
    const QString longTitle = QStringLiteral(
        "An Extremely Long Track Title That Goes On And On Without Any Sign Of Stopping Anytime Soon");
    const QString longArtist = QStringLiteral(
        "An Artist With A Very Long Name Too, And Then Some More Words, And Then Even More Of Them");
    TonwickReport incomplete = makeReport({.seed = "incomplete", .title = longTitle, .artist = longArtist});
    incomplete.measurement.spectrum.reset();
    const QList<TonwickReport> ready{makeReport({.seed = "ready", .title = longTitle, .artist = longArtist})};
    open(ready + QList<TonwickReport>{incomplete}, ready);
    // Finds the labels by their text. The artist's label only has to begin with the name, which
    // leaves room for more text after it.
    const auto texts = [&](QWidget* row) {
        QList<QLabel*> labels;
        for (QLabel* label : row->findChildren<QLabel*>())
            if (label->text() == longTitle || label->text().startsWith(longArtist))
                labels << label;
        return labels;
    };
    for (const char* segment : {"readySegment", "incompleteSegment"}) {
        SCOPED_TRACE(segment);
        part<QAbstractButton>(segment)->click();
        QCoreApplication::processEvents();
        // Building a std::string compares the characters of the segment name rather than two
        // pointers.
        const QList<QWidget*> shown =
            rows(segment == std::string("readySegment") ? "readyRow" : "incompleteRow");
        ASSERT_EQ(shown.size(), 1);
        const QList<QLabel*> labels = texts(shown[0]);
        // One title and one artist label are expected. Without this check an empty list would skip
        // the loop below and pass.
        ASSERT_EQ(labels.size(), 2);
        for (const QLabel* label : labels)
            EXPECT_TRUE(showsWholeText(label, shown[0])) << label->text().toStdString();
    }
    test::saveScreenshot(*sheet, "publishing-review-long-titles");
}

TEST_F(PublishingReviewTest, WhileAKeyIsCheckedTheFieldWaitsAndClosingCancelsTheCheck) {
    const QList<TonwickReport> ready{makeReport({.seed = "one", .title = "Morning Light"})};
    open(ready, ready);
    // The server takes the request and gives no answer, which holds the sheet in its checking
    // state for as long as the test needs.
    services.server.enqueue(test::ScriptedAnswer::silence());
    QTest::keyClicks(part<QLineEdit>("publishReviewKey"), publishingKey);
    QTest::keyClick(part<QLineEdit>("publishReviewKey"), Qt::Key_Return);
    // Waits until the request has really arrived, so that closing has something to cancel.
    ASSERT_TRUE(settles([&] { return services.server.requests().size() == 1; }));
    EXPECT_FALSE(part<QLineEdit>("publishReviewKey")->isEnabled());
    EXPECT_FALSE(part<QPushButton>("publishButton")->isEnabled());
    EXPECT_TRUE(shows("keyActivity"));
    EXPECT_EQ(part<BusyIndicator>("keyActivity")->accessibleName(), "Checking publishing key");
    test::saveScreenshot(*sheet, "publishing-review-checking");

    part<QPushButton>("closeButton")->click();
    EXPECT_FALSE(sheet->state().connecting());
    // The state changes at once, but the connection ends through the event loop. Its closing shows
    // that the request itself was dropped, not just ignored.
    ASSERT_TRUE(settles([&] { return services.server.openConnections() == 0; }));
    // Cancelling is not a failure: it leaves no issue, publishes nothing and saves no key.
    EXPECT_FALSE(sheet->state().keyIssue());
    EXPECT_TRUE(published.empty());
    EXPECT_FALSE(services.hasLocalKey());
}

TEST_F(PublishingReviewTest, CloseAndEscapeDismissTheSheet) {
    open({}, {});
    part<QPushButton>("closeButton")->click();
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_FALSE(sheet->isVisible());
    // Closing only hides the sheet, so the same one can be shown again to try Escape.
    sheet->show();
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(published.empty());
}

} // namespace
} // namespace tonwick
