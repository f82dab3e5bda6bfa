/*
 * Drives the disc chooser sheet through its own widgets and checks what it shows, what it passes
 * to its analyze callback and how it reports failures. Tests put discs on a DiscShelf, usually
 * call open() to wait for the first listing, then click, pick or press keys and read the result
 * from widgets found by object name. Lookups are answered by a scripted HTTP server, so an answer
 * is queued before the button is clicked. Listings and lookups finish asynchronously, which is why
 * state is polled with settles() before it is asserted.
 */
#include "interface/cd/DiscChooser.h"

#include "DiscChooserFixtures.h"
#include "interface/common/BusyIndicator.h"
#include "interface/common/ContentUnavailableView.h"
#include "interface/common/DetailStyle.h"
#include "interface/common/ElidingComboBox.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/WidgetParts.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace tonwick {
namespace {

using test::DiscShelf;
using test::FixtureRelease;
using test::ScriptedAnswer;
using test::settles;

// One drive holding a disc from the start.
class DriveWithDisc : public DiscEventSource {
public:
    // The handler runs before start() returns and is not kept, so this source reports its disc
    // once per start. A further mount attempt therefore has to come from somewhere else, such as
    // the Refresh button.
    void start(Handler handler) override { handler({"/dev/tonwick-test-drive", true}); }
};

// Members are destroyed in reverse order of declaration, so the sheet goes first. Its callback
// writes to analyzed and its services are built from shelf and server, so keep sheet declared
// last.
class DiscChooserTest : public ::testing::Test {
protected:
    // Shows the sheet and waits for its first listing.
    void open() { open(shelf.services(server)); }
    // A failed ASSERT in here returns from open() alone; the calling test carries on with its next
    // line.
    void open(DiscChooserServices services) {
        sheet = std::make_unique<DiscChooser>(
            [this](InspectorDiscSource disc, std::optional<AudioCDMetadata> edition) {
                // Nothing is analyzed here: the request is recorded, so a test can count the
                // requests and compare the disc and edition that were passed.
                analyzed.emplace_back(std::move(disc), std::move(edition));
            },
            std::move(services));
        // These two checks run before show(), so they pin down that the constructor itself starts
        // the first listing. isVisibleTo() is needed because isVisible() is false for every child
        // of a window that has not been shown.
        EXPECT_TRUE(sheet->state().refreshing());
        EXPECT_TRUE(part<QWidget>("searching")->isVisibleTo(sheet.get()));
        sheet->show();
        ASSERT_TRUE(settles([&] { return !sheet->state().refreshing(); }));
    }

    // Queues the answer first, so that it is ready when the click sends the request. The wait
    // relies on the click marking the lookup as running at once; if that happened later, the
    // condition could already hold before the lookup had begun.
    void lookUp(ScriptedAnswer answer) {
        server.enqueue(std::move(answer));
        part<QPushButton>("lookUpButton")->click();
        ASSERT_TRUE(settles([&] { return !sheet->state().lookupRunning(); }));
    }

    // QComboBox emits activated() only for a choice made by the user, not for setCurrentIndex().
    // Emitting it by hand makes the change look like a user's pick.
    void pick(QComboBox* picker, int index) {
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }

    template <typename T> T* part(const char* name) const { return test::part<T>(sheet.get(), name); }

    // Tells whether the widget would be visible with the sheet on screen, so the answer does not
    // depend on the sheet itself being shown.
    bool shows(QWidget* widget) const { return widget->isVisibleTo(sheet.get()); }

    // Number, title and duration of one track. A missing row gives an empty list, which fails a
    // comparison cleanly, but a test that indexes the result directly needs the row to exist.
    QStringList row(int index) const {
        const QTreeWidgetItem* item = part<QTreeWidget>("tracks")->topLevelItem(index);
        return item ? QStringList{item->text(0), item->text(1), item->text(2)} : QStringList{};
    }

    QStringList items(QComboBox* picker) const {
        QStringList texts;
        for (int index = 0; index < picker->count(); ++index)
            texts.append(picker->itemText(index));
        return texts;
    }

    DiscShelf shelf;
    test::ScriptedHttpServer server;
    std::vector<std::pair<InspectorDiscSource, std::optional<AudioCDMetadata>>> analyzed;
    std::unique_ptr<DiscChooser> sheet;
};

TEST_F(DiscChooserTest, SearchesUntilTheFirstListingArrives) {
    // Holding the queue keeps the first listing from arriving, so the searching state lasts
    // through all the checks and the screenshot until gate.release().
    test::QueueHold gate(discQueue());
    // Built directly rather than with open(), which waits for the very listing that is being held
    // back.
    DiscChooser chooser([](InspectorDiscSource, std::optional<AudioCDMetadata>) {}, shelf.services(server));
    chooser.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::part<QWidget>(chooser, "searching")->isVisible());
    EXPECT_GE(test::part<QWidget>(chooser, "searching")->height(), 125);
    EXPECT_FALSE(test::part<ContentUnavailableView>(chooser, "noDisc")->isVisible());
    EXPECT_FALSE(test::part<QPushButton>(chooser, "refreshButton")->isEnabled());
    EXPECT_FALSE(test::part<QPushButton>(chooser, "analyzeButton")->isEnabled());
    test::saveScreenshot(chooser, "disc-chooser-searching");
    gate.release();
    ASSERT_TRUE(settles([&] { return test::part<ContentUnavailableView>(chooser, "noDisc")->isVisible(); }));
    EXPECT_TRUE(test::part<QPushButton>(chooser, "refreshButton")->isEnabled());
}

TEST_F(DiscChooserTest, AMountFailureIsShownUnderTheEmptyStateAndRefreshTriesTheDriveAgain) {
    // The program path does not exist, so the mount step fails the same way on every machine and
    // no real drive is needed.
    DiscMounter mounter(std::make_unique<DriveWithDisc>(),
                        DiscMounts::Programs{"/nonexistent/tonwick-cddafs"});
    // Attached before the sheet opens, so it also counts the failure of the first attempt. The
    // refresh adds one more, hence the size of 2 awaited below.
    QSignalSpy failed(&mounter, &DiscMounter::stepFailed);
    DiscChooserServices services = shelf.services(server);
    services.mounter = &mounter;
    open(std::move(services));
    QLabel* failure = part<QLabel>("mountFailure");
    ASSERT_TRUE(settles([&] { return shows(failure); }));

    EXPECT_TRUE(shows(part<ContentUnavailableView>("noDisc")));
    EXPECT_TRUE(failure->text().contains("/nonexistent/tonwick-cddafs")) << failure->text().toStdString();
    // The tool tip repeats the whole message, so it can still be read in full if the line is cut
    // short.
    EXPECT_EQ(failure->text(), failure->toolTip());
    test::saveScreenshot(*sheet, "disc-chooser-mount-failure");

    part<QPushButton>("refreshButton")->click();
    ASSERT_TRUE(settles([&] { return failed.size() == 2; }));
    // The failure line is part of the empty state, which the refresh's listing hides until it arrives.
    EXPECT_TRUE(settles([&] { return shows(failure); }));
}

TEST_F(DiscChooserTest, WithoutADiscItAsksForOne) {
    open();
    EXPECT_FALSE(shows(part<QLabel>("mountFailure")));

    EXPECT_EQ(sheet->windowTitle(), "Analyze Audio CD");
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->width(), 470);
    EXPECT_FALSE(shows(part<QWidget>("searching")));
    ASSERT_TRUE(shows(part<ContentUnavailableView>("noDisc")));
    EXPECT_EQ(part<ContentUnavailableView>("noDisc")->title(), "No Audio CD Found");
    EXPECT_EQ(part<ContentUnavailableView>("noDisc")->symbol(), "opticaldisc");
    EXPECT_EQ(part<ContentUnavailableView>("noDisc")->description(),
              "Insert an audio CD in a connected drive and let Linux mount it.");
    EXPECT_GE(part<ContentUnavailableView>("noDisc")->height(), 165);
    EXPECT_FALSE(shows(part<QWidget>("disc")));
    // Only the analysis is blocked without a disc; Refresh stays enabled, since it is the way to
    // find one inserted later.
    EXPECT_FALSE(part<QPushButton>("analyzeButton")->isEnabled());
    EXPECT_TRUE(part<QPushButton>("refreshButton")->isEnabled());
    test::saveScreenshot(*sheet, "disc-chooser-no-disc");

    // Return presses the disabled "Analyze Disc": nothing.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_TRUE(analyzed.empty());
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(DiscChooserTest, ShowsTheDiscWithItsTracksAndAnalyzesItOnReturn) {
    const QString folder = shelf.addDisc("Concert", 3);
    shelf.mount({folder});
    open();

    ASSERT_TRUE(shows(part<QWidget>("disc")));
    EXPECT_FALSE(shows(part<ContentUnavailableView>("noDisc")));
    EXPECT_EQ(items(part<QComboBox>("discPicker")), QStringList{"Concert"});
    ASSERT_EQ(part<QTreeWidget>("tracks")->topLevelItemCount(), 3);
    EXPECT_EQ(row(0), (QStringList{"1", "Track 1", "0:20"}));
    EXPECT_EQ(row(2), (QStringList{"3", "Track 3", "0:20"}));
    EXPECT_EQ(part<QLabel>("trackCount")->text(), "3 tracks");
    EXPECT_EQ(part<QTreeWidget>("tracks")->height(), 215);
    EXPECT_TRUE(part<QPushButton>("lookUpButton")->isEnabled());
    EXPECT_FALSE(shows(part<BusyIndicator>("lookupIndicator")));
    EXPECT_FALSE(shows(part<QWidget>("editionRow")));
    EXPECT_FALSE(shows(part<QLabel>("status")));
    EXPECT_FALSE(shows(part<SymbolLabel>("unreadableWarning")));
    EXPECT_TRUE(part<QPushButton>("analyzeButton")->isEnabled());
    EXPECT_EQ(sheet->width(), 470);
    test::saveScreenshot(*sheet, "disc-chooser-one-disc");

    QTest::keyClick(sheet.get(), Qt::Key_Return);
    ASSERT_EQ(analyzed.size(), 1u);
    EXPECT_EQ(analyzed[0].first, DiscShelf::disc(folder));
    // No edition was looked up or picked, so the callback gets nullopt rather than empty metadata.
    EXPECT_EQ(analyzed[0].second, std::nullopt);
    // The presenter closes the sheet, not the sheet itself.
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(DiscChooserTest, PickingAnotherDiscShowsItsTracksAndWarnsOfUnreadableOnes) {
    const QString first = shelf.addDisc("A Disc", 2);
    // The disc has four tracks, of which 1, 2 and 4 are readable. The list then has three rows,
    // and the last one, row(2), still carries its number on the disc, 4, not its position, 3.
    const QString second = shelf.addDisc("B Disc", 4, {1, 2, 4});
    shelf.mount({first, second});
    open();
    EXPECT_EQ(items(part<QComboBox>("discPicker")), (QStringList{"A Disc", "B Disc"}));

    pick(part<QComboBox>("discPicker"), 1);

    EXPECT_EQ(sheet->state().selectedDisc(), DiscShelf::volume(second));
    ASSERT_EQ(part<QTreeWidget>("tracks")->topLevelItemCount(), 3);
    EXPECT_EQ(row(2), (QStringList{"4", "Track 4", "0:20"}));
    EXPECT_EQ(part<QLabel>("trackCount")->text(), "3 tracks");
    ASSERT_TRUE(shows(part<SymbolLabel>("unreadableWarning")));
    EXPECT_EQ(part<SymbolLabel>("unreadableWarning")->text(), "Only readable audio tracks will be analyzed.");
    EXPECT_EQ(part<SymbolLabel>("unreadableWarning")->symbol(), "exclamationmark.triangle");
    test::saveScreenshot(*sheet, "disc-chooser-several-discs");
}

TEST_F(DiscChooserTest, WhileLookingUpNeitherLookupNorAnalysisCanStart) {
    shelf.mount({shelf.addDisc("Concert", 2)});
    open();
    // The server takes the request but never answers, so the lookup stays running while the busy
    // state is checked.
    server.enqueue(ScriptedAnswer::silence());

    part<QPushButton>("lookUpButton")->click();
    // Waits for the request to reach the server, so that closing the sheet below interrupts a
    // lookup that is really under way.
    ASSERT_TRUE(settles([&] { return server.requests().size() == 1; }));

    EXPECT_TRUE(shows(part<BusyIndicator>("lookupIndicator")));
    EXPECT_FALSE(part<QPushButton>("lookUpButton")->isEnabled());
    EXPECT_FALSE(part<QPushButton>("analyzeButton")->isEnabled());
    test::saveScreenshot(*sheet, "disc-chooser-looking-up");

    // Closing the sheet cancels the lookup, which then writes nothing.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    // The connection count dropping to zero shows that the request was dropped, not just ignored.
    // Remaining events are then processed, so a late write to the status would show up before it
    // is compared.
    ASSERT_TRUE(settles([&] { return server.openConnections() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->state().status(), "");
}

TEST_F(DiscChooserTest, FoundEditionsArePickedFromTheEditionPicker) {
    const QString folder = shelf.addDisc("Concert", 2);
    shelf.mount({folder});
    open();
    const FixtureRelease first{"Live", "Band", "1999-05-01", "GB", {"CAT 1"}, {}};
    const FixtureRelease second{"Live (Remaster)", "Band", std::nullopt, "US", {}, {}};
    lookUp(test::jsonAnswer(test::lookupAnswer(DiscShelf::disc(folder), {first, second})));

    ASSERT_TRUE(shows(part<QWidget>("editionRow")));
    // Entry 0 is the way back to the disc's own titles, so edition n sits at index n + 1. Missing
    // parts vanish together with their separator: the second release has no date or catalogue
    // number and reads "Live (Remaster) · Band · US".
    EXPECT_EQ(items(part<QComboBox>("editionPicker")),
              (QStringList{"Use disc titles", "Live · Band · 1999-05-01 · GB · CAT 1",
                           "Live (Remaster) · Band · US"}));
    // With two matches none is chosen for the user, so the tracks keep the disc's titles. A single
    // match is selected at once, as the long label test shows with index 1.
    EXPECT_EQ(part<QComboBox>("editionPicker")->currentIndex(), 0);
    EXPECT_EQ(row(0)[1], "Track 1");
    ASSERT_TRUE(shows(part<QLabel>("status")));
    EXPECT_EQ(part<QLabel>("status")->text(), "Track details from MusicBrainz.");

    pick(part<QComboBox>("editionPicker"), 2);
    // Track titles from the fixture are the release title followed by the track number, which
    // tells at a glance which edition the rows come from.
    EXPECT_EQ(row(0)[1], "Live (Remaster) 1");
    test::saveScreenshot(*sheet, "disc-chooser-editions-found");

    part<QPushButton>("analyzeButton")->click();
    ASSERT_EQ(analyzed.size(), 1u);
    ASSERT_TRUE(analyzed[0].second);
    EXPECT_EQ(analyzed[0].second->title, "Live (Remaster)");

    pick(part<QComboBox>("editionPicker"), 0);
    EXPECT_EQ(sheet->state().selectedEdition(), std::nullopt);
    EXPECT_EQ(row(0)[1], "Track 1");
}

TEST_F(DiscChooserTest, ALongEditionLabelEndsInAnEllipsisInsideTheSheetAndShowsWholeAsItsToolTip) {
    const QString folder = shelf.addDisc("Concert", 2);
    shelf.mount({folder});
    open();
    const FixtureRelease release{"LARK-(Live at the Harbour Hall, Complete Recordings, Remastered Edition)",
                                 "The Larkmoor Chamber Orchestra and Choir",
                                 "2003-11-24",
                                 "GB",
                                 {"LARK 1234-2"},
                                 {}};
    lookUp(test::jsonAnswer(test::lookupAnswer(DiscShelf::disc(folder), {release})));
    // part() finds the widget by its base type; the cast gives access to shownText(), the text as
    // drawn, while currentText() stays whole.
    auto* picker = dynamic_cast<ElidingComboBox*>(part<QComboBox>("editionPicker"));
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->currentIndex(), 1);
    const QString label = picker->currentText();
    EXPECT_EQ(label,
              "LARK-(Live at the Harbour Hall, Complete Recordings, Remastered Edition) · The Larkmoor "
              "Chamber Orchestra and Choir · 2003-11-24 · GB · LARK 1234-2");
    const QString shown = picker->shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Without its last character, the ellipsis, the drawn text must be a prefix of the label, so
    // the cut is at the end and not in the middle. The next check rules out a label squeezed down
    // to almost nothing.
    EXPECT_TRUE(label.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_GT(shown.size(), 20) << shown.toStdString();
    EXPECT_EQ(picker->toolTip(), label);
    // The picker stays inside the sheet's padding rather than running past its edge.
    EXPECT_LE(picker->mapTo(sheet.get(), QPoint(picker->width(), 0)).x(), sheet->width() - 22);
    EXPECT_EQ(sheet->width(), 470);
    test::saveScreenshot(*sheet, "disc-chooser-long-edition");

    // A label that fits is shown whole.
    pick(picker, 0);
    EXPECT_EQ(picker->shownText(), "Use disc titles");
    EXPECT_EQ(picker->toolTip(), "Use disc titles");
}

TEST_F(DiscChooserTest, TheStatusLineTellsWhatTheLookupFound) {
    struct Case {
        const char* screenshot;
        int status;
        const char* text;
    };
    // A 404 means that no edition matched, while a 500 counts as a failed lookup. Both run on the
    // same sheet, so the second case also checks that its message replaces the first, and after
    // both the disc can still be analyzed.
    const Case cases[] = {
        {"disc-chooser-none-found", 404, "MusicBrainz didn’t find a matching edition."},
        {"disc-chooser-lookup-failed", 500,
         "CD details couldn’t be retrieved. You can still analyze this disc."},
    };
    shelf.mount({shelf.addDisc("Concert", 2)});
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenshot);
        server.enqueue(ScriptedAnswer::respond(c.status));
        part<QPushButton>("lookUpButton")->click();
        ASSERT_TRUE(settles([&] { return !sheet->state().lookupRunning(); }));
        ASSERT_TRUE(shows(part<QLabel>("status")));
        EXPECT_EQ(part<QLabel>("status")->text(), c.text);
        EXPECT_FALSE(shows(part<QWidget>("editionRow")));
        EXPECT_TRUE(part<QPushButton>("analyzeButton")->isEnabled());
        test::saveScreenshot(*sheet, c.screenshot);
    }
}

TEST_F(DiscChooserTest, EjectingTheShownDiscShowsTheOtherOrNone) {
    const QString kept = shelf.addDisc("A Disc", 2);
    const QString ejected = shelf.addDisc("B Disc", 3);
    shelf.mount({kept, ejected});
    open();
    // Selects the disc that is about to go and gives it a status line, so the checks after the
    // refresh can tell that the status disappears along with its disc.
    pick(part<QComboBox>("discPicker"), 1);
    lookUp(ScriptedAnswer::respond(404));
    ASSERT_TRUE(shows(part<QLabel>("status")));

    // mount() takes the complete set of mounted discs, so leaving a folder out ejects it.
    shelf.mount({kept});
    part<QPushButton>("refreshButton")->click();
    // The first listing was generation 1, so this refresh is number 2. Checking the number as well
    // as refreshing() keeps the wait from ending on the state left by an earlier listing.
    ASSERT_TRUE(
        settles([&] { return sheet->state().refreshGeneration() == 2 && !sheet->state().refreshing(); }));
    EXPECT_EQ(items(part<QComboBox>("discPicker")), QStringList{"A Disc"});
    EXPECT_EQ(part<QLabel>("trackCount")->text(), "2 tracks");
    EXPECT_FALSE(shows(part<QLabel>("status")));
    test::saveScreenshot(*sheet, "disc-chooser-ejected-disc");

    shelf.mount({});
    part<QPushButton>("refreshButton")->click();
    ASSERT_TRUE(
        settles([&] { return sheet->state().refreshGeneration() == 3 && !sheet->state().refreshing(); }));
    EXPECT_TRUE(shows(part<ContentUnavailableView>("noDisc")));
    EXPECT_FALSE(part<QPushButton>("analyzeButton")->isEnabled());
}

TEST(DiscChooserDuration, MinutesAndTwoDigitSeconds) {
    // Fractions are dropped, not rounded: 9.99 gives 0:09. There is no hours field, so 3725.5 is
    // 62 whole minutes and 5 seconds, 62:05. Negative input is shown as 0:00.
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"}, {9.99, "0:09"}, {61, "1:01"}, {3599, "59:59"}, {3725.5, "62:05"}, {-3, "0:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(DiscChooser::durationText(seconds), text) << seconds;
}

} // namespace
} // namespace tonwick
