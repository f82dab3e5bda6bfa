/*
 * Reads keys and helper paths from the application bundle that the build assembled, then checks
 * that a missing or unusable property list yields no value instead of an error.
 */
#include "platform/Bundle.h"

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <gnu/libc-version.h>

namespace tonwick {
namespace {

TEST(Bundle, ReadsTheAssembledInfoPlist) {
    const Bundle bundle(test::buildFolder() + "/Tonwick.app");
    EXPECT_EQ(bundle.infoString("CFBundleIdentifier"), "org.larkmoor.tonwick");
    EXPECT_EQ(bundle.infoString("CFBundleExecutable"), "Tonwick");
    EXPECT_TRUE(bundle.infoString("CFBundleShortVersionString").has_value());
    EXPECT_TRUE(bundle.infoString("CFBundleVersion").has_value());
    // The expected value is the version of the C library this test runs with, so the bundle must
    // have been assembled against that same version.
    EXPECT_EQ(bundle.infoString("LSMinimumSystemVersion"), QString::fromUtf8(gnu_get_libc_version()));
    EXPECT_EQ(bundle.infoString("NoSuchKey"), std::nullopt);
    EXPECT_TRUE(QFileInfo(bundle.helperPath("ffprobe")).isExecutable());
    EXPECT_TRUE(QFileInfo(bundle.helperPath("ffmpeg")).isExecutable());
}

TEST(Bundle, AMissingOrMalformedInfoPlistGivesNothing) {
    const QString root = test::testRoot() + "/Broken.app";
    // At this point not even the bundle's folder exists.
    EXPECT_EQ(Bundle(root).infoString("CFBundleIdentifier"), std::nullopt);
    QDir().mkpath(root + "/Contents");
    QFile file(root + "/Contents/Info.plist");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Well-formed XML, but its top element is an array, in which no key can be looked up.
    file.write("<plist><array><string>x</string></array></plist>");
    file.close();
    EXPECT_EQ(Bundle(root).infoString("CFBundleIdentifier"), std::nullopt);
}

TEST(Bundle, MainBundleOfAProgramOutsideABundleIsItsOwnFolder) {
    EXPECT_EQ(Bundle::main().root(), QCoreApplication::applicationDirPath());
}

} // namespace
} // namespace tonwick
