/*
 * Checks that both ways of reading sectors, error-corrected and plain, return exactly the samples
 * a generated two-track image was written from. The fixture builds the image and joins its tracks
 * into one array, and each test opens the cue sheet as a Disc, hands its handle to a source and
 * compares sector by sector.
 */
#include "cddafs/Disc.h"
#include "cddafs/ImageSectorSource.h"
#include "cddafs/ParanoiaSectorSource.h"

#include "support/DiscImages.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>

namespace tonwick::cddafs {
namespace {

class SectorSourceTest : public testing::Test {
protected:
    void SetUp() override {
        installLibcdioLogHandler();
        ASSERT_TRUE(folder_.isValid());
        image_ = test::writeDiscImage(folder_.path(), "disc",
                                      {{test::cdAudio("sine=frequency=440:duration=1.5")},
                                       {test::cdAudio("anoisesrc=duration=1:amplitude=0.5")}});
        // With the tracks joined in order, sector n of the disc begins at byte n * sectorBytes,
        // whichever track it is in.
        bytes_ = image_.trackBytes.join();
    }

    QByteArray read(SectorSource& source, int sector) {
        // Starts as zeros, so a sector the source did not fill reads as silence and not as
        // leftovers of an earlier one.
        std::array<unsigned char, sectorBytes> out{};
        source.readSector(sector, out);
        return QByteArray(reinterpret_cast<const char*>(out.data()), sectorBytes);
    }
    QByteArray expected(int sector) const { return bytes_.mid(qsizetype(sector) * sectorBytes, sectorBytes); }

    QTemporaryDir folder_{test::testRoot() + "/image-XXXXXX"};
    test::DiscImage image_;
    QByteArray bytes_;
};

// Paranoia reads an image too, so its seeking and its stop at a track's end are tested without a drive:
// forwards through a track into the next, backwards, and the disc's last sector.
TEST_F(SectorSourceTest, ErrorCorrectedReadsGiveTheImagesSamples) {
    // Declared before the source that uses its handle, so it is closed after the source is gone.
    const Disc disc(image_.cuePath.toStdString());
    ParanoiaSectorSource source(disc.cdio());
    const int secondTrack = image_.firstSectors[1];
    for (int sector = 0; sector < secondTrack + 3; ++sector)
        ASSERT_EQ(read(source, sector), expected(sector)) << "sector " << sector;
    // From the third sector of track 2 this jumps back to 10, goes on to 11, then takes the last
    // sector of track 1, the last of the disc and finally the first.
    for (int sector : {10, 11, secondTrack - 1, image_.endSector - 1, 0})
        ASSERT_EQ(read(source, sector), expected(sector)) << "sector " << sector;
}

TEST_F(SectorSourceTest, PlainReadsGiveTheImagesSamplesAndFailPastItsEnd) {
    const Disc disc(image_.cuePath.toStdString());
    ImageSectorSource source(disc.cdio(), {});
    for (int sector = 0; sector < image_.endSector; ++sector)
        ASSERT_EQ(read(source, sector), expected(sector)) << "sector " << sector;
    // endSector is one past the last sector, so this is the first number that has to fail.
    EXPECT_THROW(read(source, image_.endSector), SectorReadError);
}

} // namespace
} // namespace tonwick::cddafs
