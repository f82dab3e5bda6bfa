/*
 * Drives a DiscChooserState through listing, selection, lookup and analysis, against fixture
 * volumes on disk and a scripted HTTP server. A test sets up volumes and a mount table, calls
 * open(), and then changes the table and calls refresh(), or passes an answer to lookUp(). Both
 * helpers run the event loop until the state has settled, so what they read has to be in place
 * before the call. What the state hands over for analysis is collected as pairs of a disc and its
 * edition, if one is chosen.
 */
#include "interface/cd/DiscChooserState.h"

#include "DiscChooserFixtures.h"
#include "support/CddaMount.h"
#include "support/DiscImages.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace tonwick {
namespace {

using test::DiscShelf;
using test::FixtureRelease;
using test::lookupAnswer;
using test::ScriptedAnswer;
using test::settles;

// `analyzed` holds one entry for each hand-over by the state, so its size tells whether
// analyzeSelection() did anything and how often.
class DiscChooserStateTest : public ::testing::Test {
protected:
    using Analyzed = std::pair<InspectorDiscSource, std::optional<AudioCDMetadata>>;

    // Makes the state and waits for its first listing.
    void open() { open(shelf.services(server)); }
    // Takes the services as a parameter so that a test can replace one of them before the state is
    // made. Calling it again would replace the state but keep the entries in `analyzed`.
    void open(DiscChooserServices services) {
        state = std::make_unique<DiscChooserState>(
            [this](InspectorDiscSource disc, std::optional<AudioCDMetadata> edition) {
                analyzed.emplace_back(std::move(disc), std::move(edition));
            },
            std::move(services));
        refresh();
    }

    // The generation is read before the start, and the wait needs both a higher one and an idle
    // state. Waiting for idle alone could end on the state as it was before this refresh.
    void refresh() {
        const qint64 generation = state->refreshGeneration();
        state->startRefresh();
        ASSERT_TRUE(settles([&] { return state->refreshGeneration() > generation && !state->refreshing(); }));
    }

    // Looks up the selected disc and waits for the answer.
    void lookUp(ScriptedAnswer answer) {
        // The answer is queued before the request can arrive.
        server.enqueue(std::move(answer));
        ASSERT_TRUE(state->selectedSource());
        state->lookUpDetails(*state->selectedSource());
        // Checked without a turn of the event loop: the lookup has to count as running as soon as
        // the call returns.
        ASSERT_TRUE(state->lookupRunning());
        ASSERT_TRUE(settles([&] { return !state->lookupRunning(); }));
    }

    // An answer with one release per title, each with the disc's tracks.
    static QByteArray answerFor(const QString& folder, const QStringList& titles) {
        // The positions stay empty, so lookupAnswer() fills in the tracks that the disc in
        // `folder` has at this moment. Track 2 of the release "One" is titled "One 2".
        std::vector<FixtureRelease> releases(static_cast<std::size_t>(titles.size()));
        for (qsizetype index = 0; index < titles.size(); ++index)
            releases[static_cast<std::size_t>(index)].title = titles[index];
        return lookupAnswer(DiscShelf::disc(folder), releases);
    }

    // Needs a selected disc, as the optional is used unchecked. A number the disc lacks gives a
    // text such as "no track 3", which makes the failed comparison readable.
    QString titleOfTrack(qint64 number) const {
        const std::optional<InspectorDiscSource> disc = state->selectedSource();
        for (const InspectorDiscSource::Track& track : disc->tracks) {
            if (track.number == number)
                return state->trackTitle(track);
        }
        return QStringLiteral("no track %1").arg(number);
    }

    // Members are destroyed in reverse order: the state goes first, while the list its callback
    // writes to, the server and the shelf still exist.
    DiscShelf shelf;
    test::ScriptedHttpServer server;
    std::vector<Analyzed> analyzed;
    std::unique_ptr<DiscChooserState> state;
};

TEST_F(DiscChooserStateTest, NoMountedDiscLeavesNothingToAnalyze) {
    open();

    EXPECT_TRUE(state->discs().isEmpty());
    EXPECT_EQ(state->selectedDisc(), std::nullopt);
    EXPECT_FALSE(state->canAnalyze());
    EXPECT_FALSE(state->canLookUp());
    EXPECT_TRUE(state->canRefresh());
    // Without a selection this has to do nothing, rather than hand over an empty disc.
    state->analyzeSelection();
    EXPECT_TRUE(analyzed.empty());
}

TEST_F(DiscChooserStateTest, ListsTheDiscsByPathAndSelectsTheFirst) {
    const QString second = shelf.addDisc("B Disc", 2);
    const QString first = shelf.addDisc("A Disc", 3);
    // Mounted in the opposite order, so that the expected order can't come from the mount table.
    shelf.mount({second, first});
    open();

    ASSERT_EQ(state->discs().size(), 2);
    EXPECT_EQ(state->discs()[0].title, "A Disc");
    EXPECT_EQ(state->discs()[1].title, "B Disc");
    EXPECT_EQ(state->selectedDisc(), DiscShelf::volume(first));
    EXPECT_TRUE(state->canAnalyze());
    EXPECT_TRUE(state->canLookUp());

    state->analyzeSelection();
    ASSERT_EQ(analyzed.size(), 1u);
    EXPECT_EQ(analyzed[0].first, DiscShelf::disc(first));
    // No lookup was made, so the disc is handed over without an edition.
    EXPECT_EQ(analyzed[0].second, std::nullopt);
}

TEST_F(DiscChooserStateTest, OnlyTheLatestRefreshApplies) {
    const QString early = shelf.addDisc("Early", 1);
    const QString late = shelf.addDisc("Late", 1);
    shelf.mount({early});
    open();
    ASSERT_EQ(state->selectedDisc(), DiscShelf::volume(early));

    // The holds and refreshes alternate on the one queue: hold, first listing, hold, second
    // listing. Releasing the first hold lets only the first listing run, while the second still
    // waits.
    auto first = std::make_unique<test::QueueHold>(discQueue());
    // The task is kept so that the test can see when this refresh has ended, even though it
    // changes nothing in the state.
    QCoro::Task<> overtaken = state->refresh();
    test::QueueHold second(discQueue());
    QCoro::Task<> latest = state->refresh();
    EXPECT_TRUE(state->refreshing());

    // The first listing still sees the early table; its result is dropped and the indicator stays.
    shelf.mount({});
    first->release();
    ASSERT_TRUE(settles([&] { return overtaken.isReady(); }));
    // The overtaken refresh has ended, but the newer one is still under way, so the list is still
    // the one from open().
    EXPECT_TRUE(state->refreshing());
    EXPECT_EQ(state->discs().size(), 1);
    EXPECT_EQ(state->selectedDisc(), DiscShelf::volume(early));

    // Changed while the second listing is held back, so that this listing finds the late disc.
    shelf.mount({late});
    second.release();
    ASSERT_TRUE(settles([&] { return latest.isReady(); }));
    EXPECT_FALSE(state->refreshing());
    ASSERT_EQ(state->discs().size(), 1);
    EXPECT_EQ(state->selectedDisc(), DiscShelf::volume(late));
}

TEST_F(DiscChooserStateTest, EjectingTheSelectedDiscSelectsTheFirstRemainingAndClearsTheLookup) {
    const QString kept = shelf.addDisc("Kept", 2);
    const QString ejected = shelf.addDisc("Later", 2);
    shelf.mount({kept, ejected});
    open();
    // The disc that is not first is selected, so its ejection has to move the selection.
    state->setSelectedDisc(DiscShelf::volume(ejected));
    lookUp(test::jsonAnswer(answerFor(ejected, {"One", "Two"})));
    // With two editions none is chosen at once; picking one gives the refresh a choice to clear as
    // well.
    ASSERT_EQ(state->editions().size(), 2u);
    state->setSelectedEdition(1);

    shelf.mount({kept});
    refresh();

    EXPECT_EQ(state->selectedDisc(), DiscShelf::volume(kept));
    EXPECT_TRUE(state->editions().empty());
    EXPECT_EQ(state->selectedEdition(), std::nullopt);
    EXPECT_EQ(state->status(), "");
    EXPECT_FALSE(state->lookupRunning());
}

TEST_F(DiscChooserStateTest, ANewlyMountedDiscKeepsTheSelectionAndItsEditions) {
    const QString selected = shelf.addDisc("Selected", 2);
    shelf.mount({selected});
    open();
    lookUp(test::jsonAnswer(answerFor(selected, {"One", "Two"})));
    state->setSelectedEdition(0);

    // The new disc sorts before the selected one and moves it from index 0 to 1. A selection kept
    // by index would now be on the wrong disc.
    shelf.mount({shelf.addDisc("A New Disc", 1), selected});
    refresh();

    ASSERT_EQ(state->discs().size(), 2);
    EXPECT_EQ(state->discs()[0].title, "A New Disc");
    EXPECT_EQ(state->selectedDisc(), DiscShelf::volume(selected));
    EXPECT_EQ(state->editions().size(), 2u);
    EXPECT_EQ(state->selectedEdition(), 0);
    EXPECT_EQ(state->status(), "Track details from MusicBrainz.");
}

TEST_F(DiscChooserStateTest, AnotherDiscAtTheSameAddressClearsTheLookup) {
    const QString folder = shelf.addDisc("Audio CD", 2);
    shelf.mount({folder});
    open();
    lookUp(test::jsonAnswer(answerFor(folder, {"One", "Two"})));
    state->setSelectedEdition(1);

    // Ejected and another disc without CD-Text inserted between two refreshes.
    QDir(folder).removeRecursively();
    // The same name gives the same folder and so the same address, but with 3 tracks instead of 2.
    // Only a comparison of the discs themselves can show that the editions no longer belong to it.
    shelf.addDisc("Audio CD", 3);
    refresh();

    EXPECT_EQ(state->selectedDisc(), DiscShelf::volume(folder));
    EXPECT_EQ(state->selectedSource()->tracks.size(), 3);
    EXPECT_TRUE(state->editions().empty());
    EXPECT_EQ(state->selectedEdition(), std::nullopt);
    EXPECT_EQ(state->status(), "");
    EXPECT_EQ(state->chosenEdition(), std::nullopt);
}

TEST_F(DiscChooserStateTest, ADiscWithoutDiscIDIsAnalyzedWithItsOwnTitles) {
    // The gap in the track numbers leaves the disc without an id. That rules out a lookup but not
    // an analysis.
    shelf.mount({shelf.addDiscWithoutID("No ID")});
    open();

    ASSERT_TRUE(state->selectedSource());
    EXPECT_EQ(state->selectedSource()->musicBrainzID, std::nullopt);
    EXPECT_FALSE(state->canLookUp());
    EXPECT_TRUE(state->canAnalyze());
    state->analyzeSelection();
    ASSERT_EQ(analyzed.size(), 1u);
    EXPECT_EQ(analyzed[0].second, std::nullopt);
}

TEST_F(DiscChooserStateTest, TheOnlyEditionIsChosenAtOnce) {
    const QString folder = shelf.addDisc("Disc", 3);
    shelf.mount({folder});
    open();
    lookUp(test::jsonAnswer(answerFor(folder, {"Only"})));

    EXPECT_EQ(state->status(), "Track details from MusicBrainz.");
    ASSERT_EQ(state->editions().size(), 1u);
    EXPECT_EQ(state->selectedEdition(), 0);
    // Shows that the edition is in use without having been picked: the title is the release's, not
    // the disc's own "Track 2".
    EXPECT_EQ(titleOfTrack(2), "Only 2");
    // The lookup asks with the chooser's user agent and keeps the answer in the chooser's cache folder.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].headerValues("User-Agent"),
              QList<QByteArray>{"Tonwick/1.0 (https://tonwick.test/tonwick)"});
    // The entry is named after the disc's id; the reset test below writes such a file itself to
    // have the cache answer.
    EXPECT_TRUE(QFile::exists(shelf.cacheFolder() + *state->selectedSource()->musicBrainzID + ".json"));

    state->analyzeSelection();
    ASSERT_EQ(analyzed.size(), 1u);
    EXPECT_EQ(analyzed[0].second, state->editions()[0]);
}

TEST_F(DiscChooserStateTest, SeveralEditionsLeaveTheDiscTitlesUntilOneIsPicked) {
    const QString folder = shelf.addDisc("Disc", 2);
    shelf.mount({folder});
    open();
    lookUp(test::jsonAnswer(answerFor(folder, {"First", "Second"})));

    // Two editions are no choice: until one is picked, titles come from the disc.
    EXPECT_EQ(state->selectedEdition(), std::nullopt);
    EXPECT_EQ(state->chosenEdition(), std::nullopt);
    EXPECT_EQ(titleOfTrack(1), "Track 1");

    state->setSelectedEdition(1);
    EXPECT_EQ(titleOfTrack(1), "Second 1");
    state->analyzeSelection();
    ASSERT_EQ(analyzed.size(), 1u);
    ASSERT_TRUE(analyzed[0].second);
    EXPECT_EQ(analyzed[0].second->title, "Second");

    // An index beyond the editions chooses none.
    state->setSelectedEdition(2);
    EXPECT_EQ(state->chosenEdition(), std::nullopt);
    EXPECT_EQ(titleOfTrack(1), "Track 1");
}

TEST_F(DiscChooserStateTest, ATrackTheEditionLacksKeepsTheDiscsOwnTitle) {
    // Track 3's file appears only after the lookup, so the edition has no track at that position.
    const QString folder = shelf.addDisc("Disc", 3, {1, 2});
    shelf.mount({folder});
    open();
    EXPECT_FALSE(state->selectedSource()->allAudioTracksAvailable);
    // The answer is made from the disc as it is now, so its release has only tracks 1 and 2. As
    // the only edition it is chosen at once.
    lookUp(test::jsonAnswer(answerFor(folder, {"Album"})));
    ASSERT_EQ(state->selectedEdition(), 0);

    // Writes the same three-track table again and adds the missing file. The disc stays the same
    // one, so the refresh keeps its edition, unlike with the exchanged disc above.
    shelf.addDisc("Disc", 3);
    refresh();

    ASSERT_EQ(state->selectedSource()->tracks.size(), 3);
    EXPECT_EQ(titleOfTrack(1), "Album 1");
    EXPECT_EQ(titleOfTrack(3), "Track 3");
}

TEST_F(DiscChooserStateTest, TheLookupOutcomesAndWhatTheyAllow) {
    struct Case {
        const char* name;
        int status;
        const char* text;
    };
    const Case cases[] = {
        {"no match", 404, "MusicBrainz didn’t find a matching edition."},
        {"failure", 500, "CD details couldn’t be retrieved. You can still analyze this disc."},
    };
    const QString folder = shelf.addDisc("Disc", 2);
    shelf.mount({folder});
    open();
    // Both cases run on one state, so the second lookup also shows that the outcome of the first
    // doesn't stand in its way.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(ScriptedAnswer::respond(c.status));
        // Started directly instead of through lookUp(), which returns only after the end: the next
        // two checks are about the time while it runs.
        state->lookUpDetails(*state->selectedSource());
        EXPECT_FALSE(state->canAnalyze());
        EXPECT_FALSE(state->canLookUp());
        ASSERT_TRUE(settles([&] { return !state->lookupRunning(); }));
        EXPECT_EQ(state->status(), c.text);
        EXPECT_TRUE(state->editions().empty());
        EXPECT_TRUE(state->canAnalyze());
        EXPECT_TRUE(state->canLookUp());
    }
}

TEST_F(DiscChooserStateTest, ChangingTheDiscCancelsTheLookupAndShowsNoStatus) {
    const QString first = shelf.addDisc("First", 2);
    const QString second = shelf.addDisc("Second", 2);
    shelf.mount({first, second});
    open();
    // The server takes the request but doesn't answer, so the lookup stays open until the test
    // cancels it.
    server.enqueue(ScriptedAnswer::silence());
    state->lookUpDetails(*state->selectedSource());
    // Waits until the request has reached the server; otherwise the change of disc could come
    // before there is anything to abort.
    ASSERT_TRUE(settles([&] { return server.requests().size() == 1; }));

    state->setSelectedDisc(DiscShelf::volume(second));
    EXPECT_FALSE(state->lookupRunning());
    // The cancelled request is aborted; nothing of it arrives afterwards.
    ASSERT_TRUE(settles([&] { return server.openConnections() == 0; }));
    // Gives events that are still queued the chance to arrive, so that a late status would be seen
    // below.
    QCoreApplication::processEvents();
    EXPECT_EQ(state->status(), "");
    EXPECT_TRUE(state->editions().empty());
    EXPECT_TRUE(state->canLookUp());
}

TEST_F(DiscChooserStateTest, AResetLookupWritesNothingEvenWhenTheCacheAnswers) {
    const QString folder = shelf.addDisc("Disc", 2);
    shelf.mount({folder});
    open();
    const InspectorDiscSource disc = *state->selectedSource();
    QDir().mkpath(shelf.cacheFolder());
    QFile entry(shelf.cacheFolder() + *disc.musicBrainzID + ".json");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write(answerFor(folder, {"Cached"}));
    // Closed before the lookup, so that the content is in the file when the cache is read.
    entry.close();

    state->lookUpDetails(disc);
    // Follows the start without a turn of the event loop in between, so the reset comes before
    // anything the lookup still has to do there.
    state->resetLookup();
    // Posted after the lookup's start, so the cached answer has been read when this runs.
    bool ranAfterLookup = false;
    QTimer::singleShot(0, [&] { ranAfterLookup = true; });
    ASSERT_TRUE(settles([&] { return ranAfterLookup; }));

    EXPECT_TRUE(state->editions().empty());
    EXPECT_EQ(state->status(), "");
    EXPECT_FALSE(state->lookupRunning());
    // The answer was in the cache, so the server must not have been asked at all.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(DiscChooserEditionLabel, JoinsThePresentPartsInOrder) {
    const auto edition = [](QString title, QString artist, std::optional<QString> date,
                            std::optional<QString> country, QStringList numbers) {
        AudioCDMetadata metadata;
        metadata.title = std::move(title);
        metadata.artist = std::move(artist);
        metadata.editionDate = std::move(date);
        metadata.country = std::move(country);
        metadata.catalogNumbers = std::move(numbers);
        return metadata;
    };
    // Empty parts are left out together with their separator, but blanks count as content: " Album
    // " and " " keep theirs. Only the first catalog number is used, so an empty one before "CAT 2"
    // gives no number.
    const std::pair<AudioCDMetadata, QString> cases[] = {
        {edition("Album", "Band", "1999-05-01", "GB", {"CAT 1", "CAT 2"}),
         "Album · Band · 1999-05-01 · GB · CAT 1"},
        {edition("Album", "", std::nullopt, "GB", {}), "Album · GB"},
        {edition("", "Band", "", std::nullopt, {"", "CAT 2"}), "Band"},
        {edition(" Album ", " ", std::nullopt, std::nullopt, {}), " Album  ·  "},
        {edition("", "", std::nullopt, std::nullopt, {}), ""},
    };
    for (const auto& [metadata, label] : cases)
        EXPECT_EQ(DiscChooserState::editionLabel(metadata), label);
}

TEST_F(DiscChooserStateTest, MountsAndUnmountsRefreshTheList) {
    if (!test::fuseAvailable())
        GTEST_SKIP() << test::noFuseMessage;
    const QString images = shelf.cacheFolder() + "../images";
    QDir().mkpath(images);
    const test::DiscImage image =
        test::writeDiscImage(images, "disc", {{test::cdAudio("sine=frequency=440:duration=1")}});
    const QString mountPoint = shelf.cacheFolder() + "../Mounted Disc";
    QDir().mkpath(mountPoint);
    // The folder is listed before anything is mounted there and is still empty, so it yields no
    // disc. The table stays unchanged from here on.
    shelf.mount({mountPoint});
    // Listed from the shelf's table, refreshed by the changes of the process's own one.
    DiscChooserServices services = shelf.services(server);
    // Only the watched table is replaced. The listing still reads the shelf's, so real discs of
    // the machine can't get into the list.
    services.watchedTable = MountTable();
    open(std::move(services));
    ASSERT_TRUE(state->discs().isEmpty());

    auto mount = std::make_unique<test::CddaMount>(image.cuePath, mountPoint);
    // No refresh() is called here: the mount itself has to set it off. Waiting for the end of the
    // refresh as well keeps the checks from running in the middle of one.
    ASSERT_TRUE(settles([&] { return state->discs().size() == 1 && !state->refreshing(); }));
    EXPECT_EQ(state->discs()[0].title, "Mounted Disc");
    EXPECT_EQ(state->selectedSource()->tracks.size(), 1);

    ASSERT_TRUE(mount->unmount());
    // The shelf's table still lists the folder; the disc goes because the folder is empty again
    // after the unmount.
    ASSERT_TRUE(settles([&] { return state->discs().isEmpty() && !state->refreshing(); }));
    EXPECT_EQ(state->selectedDisc(), std::nullopt);
}

} // namespace
} // namespace tonwick
