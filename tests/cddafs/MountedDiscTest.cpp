#include "cd/InspectorDiscSource.h"
#include "platform/discs/DiscMounter.h"

#include "support/AudioFixtures.h"
#include "support/CddaMount.h"
#include "support/DiscImages.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

// A drive that holds one disc from the start.
class OneDrive : public DiscEventSource {
public:
    explicit OneDrive(QByteArray source)
        : source_(std::move(source)) {}
    void start(Handler handler) override { handler({source_, true}); }

private:
    QByteArray source_;
};

// From an inserted disc to the disc chooser's list: the mounter mounts the image, the disc source finds the
// volume by its name and the track it names decodes to the image's samples.
TEST(MountedDisc, TheMountersVolumeIsTheDiscTheChooserOffers) {
    if (!test::fuseAvailable())
        GTEST_SKIP() << test::noFuseMessage;
    QTemporaryDir folder(test::testRoot() + "/images-XXXXXX");
    const test::DiscImage image = test::writeDiscImage(folder.path(), "disc",
                                                       {{test::cdAudio("sine=frequency=440:duration=1.2")},
                                                        {test::cdAudio("anoisesrc=duration=0.8:seed=3")}},
                                                       "Songs of the Quiet Room");
    DiscMounter mounter(std::make_unique<OneDrive>(QFile::encodeName(image.cuePath)),
                        DiscMounts::Programs{QFile::encodeName(test::cddafsHelperPath())});
    QSignalSpy mounted(&mounter, &DiscMounter::discMounted);
    ASSERT_TRUE(mounted.wait(30000));

    const QList<InspectorDiscSource> discs = availableDiscs();
    const auto disc = std::find_if(discs.begin(), discs.end(), [&](const InspectorDiscSource& found) {
        return found.volume.toLocalFile().toUtf8() == mounted.at(0).at(1).toByteArray();
    });
    ASSERT_NE(disc, discs.end());
    EXPECT_EQ(disc->title, "Songs of the Quiet Room");
    ASSERT_EQ(disc->tracks.size(), 2);
    EXPECT_TRUE(disc->allAudioTracksAvailable);
    const QString decoded = test::temporaryFolder() + "/decoded.pcm";
    test::makeAudioFixture(decoded, {"-i", disc->tracks[1].url.toLocalFile(), "-f", "s16le"});
    QFile samples(decoded);
    ASSERT_TRUE(samples.open(QIODevice::ReadOnly));
    EXPECT_TRUE(samples.readAll() == image.trackBytes[1]);
    samples.remove();
}

} // namespace
} // namespace tonwick
