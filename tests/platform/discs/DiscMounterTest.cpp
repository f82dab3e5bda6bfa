/*
 * Runs a DiscMounter against real FUSE mounts of disc images, with drive events sent by hand
 * instead of by hardware. A test starts the mounter through the fixture, sends insert and eject
 * events through a shared handler, and waits on signal spies until the mounter reports a mount, an
 * unmount or a failure. It then compares those signals with the process's mount table and with
 * what is left in the discs folder. The cases cover naming, repeated events, leftovers of earlier
 * runs, open files, two mounters on one folder, retries and helpers that hang. Every test ends
 * with the mounter gone and the discs folder empty.
 */
#include "platform/discs/DiscMounter.h"

#include "platform/discs/MountTable.h"

#include "support/CddaMount.h"
#include "support/DiscImages.h"
#include "support/Processes.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

// Paths as text in failure messages.
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toStdString() << '"';
}

namespace tonwick {
namespace {

constexpr int stepTimeoutMs = 30000;

// Drives that the test inserts and ejects discs in.
class FakeDiscEvents : public DiscEventSource {
public:
    // The handler slot is shared with the test, which keeps its own pointer to it and so can raise
    // events after the mounter has taken ownership of this object.
    FakeDiscEvents(QList<OpticalDrive> present, std::shared_ptr<Handler> handler)
        : present_(std::move(present))
        , handler_(std::move(handler)) {}
    // Empties the shared function but not the pointer, so the test's copy no longer leads into a
    // mounter that is being destroyed.
    ~FakeDiscEvents() override { *handler_ = nullptr; }

    // The handler is stored before the drives already present are announced, and those
    // announcements are made before start returns.
    void start(Handler handler) override {
        *handler_ = std::move(handler);
        for (const OpticalDrive& drive : present_)
            (*handler_)(drive);
    }

private:
    QList<OpticalDrive> present_;
    std::shared_ptr<Handler> handler_;
};

// Reads the mount table anew on each call, so the answer is the state at that moment. If mounts
// are stacked on one path, the first in table order is returned.
std::optional<MountedVolume> mountAt(const QByteArray& path) {
    for (const MountedVolume& volume : MountTable().volumes())
        if (volume.mountPoint == path)
            return volume;
    return std::nullopt;
}

class DiscMounterTest : public testing::Test {
protected:
    // Mounting needs FUSE, so a machine without it skips these tests instead of failing them.
    void SetUp() override {
        if (!test::fuseAvailable())
            GTEST_SKIP() << test::noFuseMessage;
        ASSERT_TRUE(images_.isValid());
    }
    // GoogleTest calls this even after SetUp skipped or failed; mounter_ is then still null and
    // the reset does nothing.
    void TearDown() override {
        // Whatever a test left mounted goes before its images do.
        mounter_.reset();
        EXPECT_EQ(discFolders(), QStringList());
    }

    // Writes a one-second, one-track image and returns its cue sheet's path, which stands in for a
    // drive's device path in the events. Without an album title the disc is mounted as "Audio CD".
    QByteArray image(const QString& name, const QString& albumTitle = {}) {
        return QFile::encodeName(test::writeDiscImage(images_.path(), name,
                                                      {{test::cdAudio("sine=frequency=440:duration=1")}},
                                                      albumTitle)
                                     .cuePath);
    }
    // The spies attach after the mounter's constructor has returned, so waiting for the discs in
    // present relies on their signals being delivered later, while the spy runs the event loop.
    void start(QList<OpticalDrive> present, DiscMounts::Programs programs = helper()) {
        mounter_ = std::make_unique<DiscMounter>(
            std::make_unique<FakeDiscEvents>(std::move(present), handler_), std::move(programs));
        mounted_ = std::make_unique<QSignalSpy>(mounter_.get(), &DiscMounter::discMounted);
        unmounted_ = std::make_unique<QSignalSpy>(mounter_.get(), &DiscMounter::discUnmounted);
        failed_ = std::make_unique<QSignalSpy>(mounter_.get(), &DiscMounter::stepFailed);
    }
    static DiscMounts::Programs helper() { return {QFile::encodeName(test::cddafsHelperPath())}; }
    // A helper that answers nothing for a minute.
    DiscMounts::Programs hangingHelper() {
        const QString path = images_.path() + "/hanging-helper";
        QFile script(path);
        // The script must be closed before it is run, because Linux refuses to execute a file that
        // is open for writing. The exec turns the shell itself into the sleep, so ending that one
        // process leaves no child behind.
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec sleep 60\n");
        script.close();
        // A script needs read permission as well as execute permission, since the shell opens it
        // to read it.
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        return {QFile::encodeName(path), "/usr/bin/fusermount3", std::chrono::seconds(2)};
    }
    // Calling an empty std::function throws, so this may be used only while a started mounter is
    // alive.
    void send(const OpticalDrive& drive) { (*handler_)(drive); }
    // Checks the count before waiting, because QSignalSpy::wait reacts only to a new signal and
    // would time out on one that has already come. The limit applies to each wait, so two signals
    // may take up to twice as long.
    static bool waitFor(QSignalSpy& spy, qsizetype count) {
        while (spy.size() < count)
            if (!spy.wait(stepTimeoutMs))
                return false;
        return true;
    }

    static QByteArray discsFolder() { return DiscMounter::defaultDiscsFolder(); }
    static QByteArray discFolder(const QString& name) { return discsFolder() + '/' + name.toUtf8(); }
    // A discs folder that does not exist also gives an empty list, so tests need not tell "empty"
    // from "never made".
    static QStringList discFolders() {
        return QDir(QFile::decodeName(discsFolder())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    QTemporaryDir images_{test::testRoot() + "/images-XXXXXX"};
    // Made once per test and outliving the mounter; the event source fills the slot on start and
    // empties it when destroyed.
    std::shared_ptr<DiscEventSource::Handler> handler_ = std::make_shared<DiscEventSource::Handler>();
    std::unique_ptr<DiscMounter> mounter_;
    std::unique_ptr<QSignalSpy> mounted_;
    std::unique_ptr<QSignalSpy> unmounted_;
    std::unique_ptr<QSignalSpy> failed_;
};

TEST_F(DiscMounterTest, TheDiscsFolderIsInTheSessionsRuntimeFolder) {
    EXPECT_EQ(discsFolder(), QFile::encodeName(test::testRoot() + "/runtime/Tonwick/Discs"));
}

TEST_F(DiscMounterTest, MountsAnInsertedDiscNamedAfterItAndUnmountsItWhenEjected) {
    const QByteArray drive = image("live", "Night/Day Live");
    start({});
    send({drive, true});
    ASSERT_TRUE(waitFor(*mounted_, 1));

    // The slash in the title cannot be part of a folder name and comes out as a hyphen.
    const QByteArray folder = discFolder("Night-Day Live");
    EXPECT_EQ(mounted_->at(0).at(1).toByteArray(), folder);
    const std::optional<MountedVolume> volume = mountAt(folder);
    ASSERT_TRUE(volume);
    EXPECT_TRUE(isAudioCDVolume(*volume));
    EXPECT_EQ(volume->source, drive);
    EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(folder) + "/1 Audio Track.aiff"));

    send({drive, false});
    ASSERT_TRUE(waitFor(*unmounted_, 1));
    // The unmounted signal is expected only after the mount and its folder are gone, so both are
    // checked at once. The helper process may take longer to end and is waited for.
    EXPECT_FALSE(mountAt(folder));
    EXPECT_EQ(discFolders(), QStringList());
    EXPECT_TRUE(test::waitUntilNoProcessMentions(QFile::decodeName(folder)));
    EXPECT_EQ(failed_->size(), 0);
}

TEST_F(DiscMounterTest, DrivesPresentAtStartAreMountedInFoldersOfTheirOwnAndUnmountedAtQuit) {
    const QByteArray first = image("first");
    const QByteArray second = image("second");
    // The third drive is present but holds no audio disc, so two mounts are expected. None of the
    // images has a title: the first gets "Audio CD" and the second, finding that taken, "Audio CD
    // 2".
    start({{first, true}, {second, true}, {image("third"), false}});
    ASSERT_TRUE(waitFor(*mounted_, 2));

    EXPECT_EQ(discFolders(), (QStringList{"Audio CD", "Audio CD 2"}));
    EXPECT_EQ(mountAt(discFolder("Audio CD"))->source, first);
    EXPECT_EQ(mountAt(discFolder("Audio CD 2"))->source, second);

    // Destroying the mounter has to unmount everything before the destructor returns; the checks
    // that follow do not wait for the mounts or folders to go.
    mounter_.reset();
    EXPECT_FALSE(mountAt(discFolder("Audio CD")));
    EXPECT_FALSE(mountAt(discFolder("Audio CD 2")));
    EXPECT_EQ(discFolders(), QStringList());
    EXPECT_TRUE(test::waitUntilNoProcessMentions(QFile::decodeName(discsFolder())));
}

TEST_F(DiscMounterTest, ARepeatedEventMountsOnceAndAFailureLeavesTheDriveAlone) {
    const QByteArray drive = image("disc");
    // A cue file without a sheet in it plays the drive whose disc cannot be mounted.
    QFile notADisc(images_.path() + "/notes.cue");
    ASSERT_TRUE(notADisc.open(QIODevice::WriteOnly));
    notADisc.write("no cue sheet\n");
    notADisc.close();
    start({{drive, true}});
    send({drive, true});
    send({QFile::encodeName(notADisc.fileName()), true});
    // Steps run in order, so the failure comes after both events for the first drive.
    ASSERT_TRUE(waitFor(*failed_, 1));

    EXPECT_EQ(mounted_->size(), 1);
    EXPECT_EQ(failed_->at(0).at(0).toByteArray(), QFile::encodeName(notADisc.fileName()));
    EXPECT_TRUE(failed_->at(0).at(1).toString().contains(notADisc.fileName()));
    EXPECT_EQ(discFolders(), QStringList{"Audio CD"});
    // Ejecting a drive that was never mounted changes nothing.
    send({QFile::encodeName(notADisc.fileName()), false});
    // The wait for this unmount also covers the eject sent before it: had that one raised a
    // signal, it would be the first entry in unmounted_.
    send({drive, false});
    ASSERT_TRUE(waitFor(*unmounted_, 1));
    EXPECT_EQ(unmounted_->at(0).at(0).toByteArray(), drive);
    EXPECT_EQ(failed_->size(), 1);
}

TEST_F(DiscMounterTest, AMissingHelperIsAFailureThatLeavesNoFolder) {
    mounter_ =
        std::make_unique<DiscMounter>(std::make_unique<FakeDiscEvents>(QList<OpticalDrive>{}, handler_),
                                      DiscMounts::Programs{"/nonexistent/tonwick-cddafs"});
    // This test builds the mounter without start(), which leaves the fixture's spies null, so it
    // needs a spy of its own.
    QSignalSpy failed(mounter_.get(), &DiscMounter::stepFailed);
    send({image("disc"), true});
    ASSERT_TRUE(waitFor(failed, 1));
    EXPECT_TRUE(failed.at(0).at(1).toString().contains("/nonexistent/tonwick-cddafs"));
    EXPECT_EQ(discFolders(), QStringList());
}

TEST_F(DiscMounterTest, MountsLeftByAnEarlierRunAreRemovedFirst) {
    // Three kinds of leftover are prepared: a plain empty folder, a mount whose helper still runs,
    // and a mount whose helper was killed, which stays in the mount table although nothing serves
    // it.
    QDir().mkpath(QFile::decodeName(discFolder("Leftover")));
    test::CddaMount stale(QFile::decodeName(image("stale")), QFile::decodeName(discFolder("Audio CD")));
    test::CddaMount dead(QFile::decodeName(image("dead")), QFile::decodeName(discFolder("Crashed")));
    dead.killHelper();

    const QByteArray drive = image("disc");
    start({{drive, true}});
    ASSERT_TRUE(waitFor(*mounted_, 1));

    // The new disc gets the name without a number, which shows that the stale mount was cleared
    // before a folder was chosen.
    EXPECT_EQ(discFolders(), QStringList{"Audio CD"});
    EXPECT_EQ(mountAt(discFolder("Audio CD"))->source, drive);
    EXPECT_FALSE(mountAt(discFolder("Crashed")));
    EXPECT_EQ(failed_->size(), 0);
    // The stale mount's helper ends, in its own time, because its mount went; until then an unmount of
    // its mount point would take the new disc's mount.
    EXPECT_TRUE(stale.helperEndsByItself());
}

TEST_F(DiscMounterTest, EjectingADiscWhoseTrackIsOpenStillRemovesTheFolder) {
    const QByteArray drive = image("disc");
    start({{drive, true}});
    ASSERT_TRUE(waitFor(*mounted_, 1));
    const QString folder = QFile::decodeName(discFolder("Audio CD"));
    QFile track(folder + "/1 Audio Track.aiff");
    ASSERT_TRUE(track.open(QIODevice::ReadOnly));
    // An AIFF file begins with the four bytes "FORM", so this shows that the helper really serves
    // the track before the disc goes.
    ASSERT_EQ(track.read(4), "FORM");

    send({drive, false});
    ASSERT_TRUE(waitFor(*unmounted_, 1));
    EXPECT_EQ(failed_->size(), 0);
    EXPECT_EQ(discFolders(), QStringList());
    // The open track stays readable until it is closed; then the helper ends.
    EXPECT_EQ(track.read(4).size(), 4);
    track.close();
    EXPECT_TRUE(test::waitUntilNoProcessMentions(folder));
}

TEST_F(DiscMounterTest, ASecondMounterOfTheFolderLeavesTheFirstOnesMountsAndEachUnmountsOnlyItsOwn) {
    const QByteArray first = image("first");
    start({{first, true}});
    ASSERT_TRUE(waitFor(*mounted_, 1));
    const QByteArray folder = discFolder("Audio CD");
    const std::optional<MountedVolume> firstMount = mountAt(folder);
    ASSERT_TRUE(firstMount);

    // A separate handler slot keeps the two mounters' events apart: send() still reaches the
    // first, this one reaches the second.
    auto handler = std::make_shared<DiscEventSource::Handler>();
    auto second = std::make_unique<DiscMounter>(
        std::make_unique<FakeDiscEvents>(QList<OpticalDrive>{}, handler), helper());
    QSignalSpy secondMounted(second.get(), &DiscMounter::discMounted);
    const QByteArray other = image("other");
    (*handler)({other, true});
    ASSERT_TRUE(waitFor(secondMounted, 1));
    // Compares the whole entry, not just the path, so a mount that had been replaced by another at
    // the same folder would be noticed.
    EXPECT_EQ(mountAt(folder), firstMount);
    EXPECT_EQ(secondMounted.at(0).at(1).toByteArray(), discFolder("Audio CD 2"));

    // The first one's mount goes behind its back and the second mounts a disc in a folder of that name.
    ASSERT_EQ(test::runFusermount({"-u", "-z", QFile::decodeName(folder)}), 0);
    ASSERT_TRUE(QDir().rmdir(QFile::decodeName(folder)));
    const QByteArray third = image("third");
    (*handler)({third, true});
    ASSERT_TRUE(waitFor(secondMounted, 2));
    ASSERT_EQ(mountAt(folder)->source, third);

    // The first mounter must see that the mount now at its folder is not the one it made, and
    // leave it. Going by the folder's path alone would unmount the third disc.
    mounter_.reset();
    EXPECT_EQ(mountAt(folder)->source, third);
    EXPECT_EQ(mountAt(discFolder("Audio CD 2"))->source, other);
    second.reset();
    EXPECT_EQ(discFolders(), QStringList());
}

TEST_F(DiscMounterTest, AChangedDiscIsMountedAfresh) {
    const QByteArray drive = image("disc");
    start({{drive, true}});
    ASSERT_TRUE(waitFor(*mounted_, 1));
    // A disc present again without a change is the same disc.
    send({drive, true});
    // The third value marks the disc as changed, which makes the mounter unmount and mount again
    // although the drive was never reported empty.
    send({drive, true, true});
    ASSERT_TRUE(waitFor(*mounted_, 2));
    ASSERT_EQ(unmounted_->size(), 1);
    EXPECT_EQ(unmounted_->at(0).at(0).toByteArray(), drive);
    EXPECT_TRUE(mountAt(discFolder("Audio CD")));
    EXPECT_EQ(failed_->size(), 0);
}

TEST_F(DiscMounterTest, TheLastMountFailureIsKeptUntilARetryMountsTheDrive) {
    const QString cue = QFile::decodeName(image("late"));
    QFile sheet(cue);
    // The sheet's content is kept so that the same path can first fail and later hold a valid
    // image.
    const QByteArray good = [&] {
        sheet.open(QIODevice::ReadOnly);
        return sheet.readAll();
    }();
    sheet.close();
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly | QIODevice::Truncate));
    sheet.write("FILE \"late.bin\" BINARY\n");
    sheet.close();

    start({});
    QSignalSpy failureChanged(mounter_.get(), &DiscMounter::mountFailureChanged);
    send({QFile::encodeName(cue), true});
    ASSERT_TRUE(waitFor(*failed_, 1));
    ASSERT_TRUE(waitFor(failureChanged, 1));
    EXPECT_EQ(mounter_->mountFailure(),
              "cannot open " + cue + " as a CD drive or a BIN/CUE image: the sheet lists no TRACK");

    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly | QIODevice::Truncate));
    sheet.write(good);
    sheet.close();
    // No new drive event is sent here: the mounter itself has to remember the drive that failed.
    // Success then clears the stored message.
    mounter_->retryMounts();
    ASSERT_TRUE(waitFor(*mounted_, 1));
    EXPECT_EQ(mounter_->mountFailure(), QString());
    // A drive that is mounted is not mounted again.
    mounter_->retryMounts();
    // The eject comes after the second retry, so once its unmount is reported, a wrong second
    // mount would already have been counted.
    send({QFile::encodeName(cue), false});
    ASSERT_TRUE(waitFor(*unmounted_, 1));
    EXPECT_EQ(mounted_->size(), 1);
}

TEST_F(DiscMounterTest, AHelperThatDoesNotAnswerIsEndedAfterTheTimeLimit) {
    start({}, hangingHelper());
    send({image("disc"), true});
    ASSERT_TRUE(waitFor(*failed_, 1));
    EXPECT_TRUE(failed_->at(0).at(1).toString().contains("did not finish within 2 seconds"));
    EXPECT_EQ(discFolders(), QStringList());
    EXPECT_TRUE(test::waitUntilNoProcessMentions(images_.path() + "/hanging-helper"));
}

TEST_F(DiscMounterTest, QuittingWhileAHelperHangsEndsIt) {
    DiscMounts::Programs programs = hangingHelper();
    // The three times depend on each other: the helper sleeps for 60 seconds, its limit is 50, and
    // quitting must take under 30. Passing therefore means that the destructor ended the helper
    // and did not wait for the limit.
    programs.timeLimit = std::chrono::seconds(50);
    start({{image("disc"), true}}, programs);
    const auto started = std::chrono::steady_clock::now();
    mounter_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(discFolders(), QStringList());
}

} // namespace
} // namespace tonwick
