/*
 * Writes small zip archives with ZipWriter and reads them back through listZipArchive and
 * extractZipArchive. The tests cover names and kinds as stored, permissions after extraction,
 * entries that must be refused, and the limits on count and size. Archives go into the fixture's
 * folder and are extracted into a subfolder of it, which the tests empty and make again before
 * they extract into it anew. A refusal arrives as a ZipArchiveError.
 */
#include "platform/archives/ZipArchive.h"

#include "platform/files/LocalFile.h"
#include "support/TestEnvironment.h"
#include "support/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/stat.h>

namespace tonwick {
namespace {

// Gives each test an empty folder tree and removes it afterwards. Members are initialised in the
// order of their declaration, so the destination has to stay below the folder that it is built
// from.
class ZipArchive : public ::testing::Test {
protected:
    // mkpath also makes the missing parents, so the folder for the archive file exists after this
    // as well.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder + "/into")); }
    void TearDown() override { QDir(folder).removeRecursively(); }

    // Writes the archive to a fixed name, replacing one from an earlier case, and returns it
    // opened for reading. A fatal assertion needs a void function, hence the EXPECT.
    FileDescriptor archiveOf(const test::ZipWriter& writer) {
        const QString path = folder + "/archive.zip";
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(writer.finish());
        file.close();
        return openForReading(QFile::encodeName(path));
    }

    // Both sizes are 1,048,576 bytes, far above what these tests store, so only the test with its
    // own smaller limits reaches one.
    const ZipLimits limits{.entries = 100, .totalSize = 1 << 20, .entrySize = 1 << 20};
    const QString folder = test::testRoot() + "/zip";
    const QString into = folder + "/into";
};

TEST_F(ZipArchive, ListsTheEntriesAsStored) {
    test::ZipWriter writer;
    writer.addFolder("A.app");
    // The carriage return and line feed are part of the name and have to come back unchanged.
    writer.addFile("A.app/x\r\n", "data");
    writer.addLink("A.app/l", "../..");
    writer.addFile("/absolute", "");
    // The zip reader knows folders, files and links only: other Unix types come out as files.
    writer.addEntry("pipe", {}, S_IFIFO | 0644);
    const FileDescriptor archive = archiveOf(writer);
    const std::vector<ZipEntry> entries = listZipArchive(archive.get(), limits);
    ASSERT_EQ(entries.size(), 5u);
    // A folder comes back with a trailing slash, although it was added without one.
    EXPECT_EQ(entries[0].name, "A.app/");
    EXPECT_EQ(entries[0].kind, ZipEntry::Kind::folder);
    EXPECT_EQ(entries[1].name, "A.app/x\r\n");
    EXPECT_EQ(entries[1].kind, ZipEntry::Kind::regularFile);
    EXPECT_EQ(entries[2].kind, ZipEntry::Kind::symbolicLink);
    EXPECT_EQ(entries[2].linkTarget, "../..");
    // Listing reports an absolute name or an outward link as it stands; it is extraction that
    // refuses an absolute name.
    EXPECT_EQ(entries[3].name, "/absolute");
    EXPECT_EQ(entries[4].kind, ZipEntry::Kind::regularFile);
    // Listing twice from one open file reads the same entries.
    EXPECT_EQ(listZipArchive(archive.get(), limits).size(), 5u);
}

TEST_F(ZipArchive, ExtractsFoldersFilesAndLinksWithoutSetIDBits) {
    test::ZipWriter writer;
    writer.addFolder("A.app/Contents");
    writer.addFile("A.app/Contents/tool", "#!/bin/sh\n", true);
    writer.addEntry("A.app/Contents/setuid", "x", S_IFREG | 04755);
    writer.addEntry("A.app/Contents/private", "x", S_IFREG | 0640);
    writer.addLink("A.app/Contents/link", "tool");
    const FileDescriptor archive = archiveOf(writer);
    // Listing reads through the same descriptor first, so extraction has to find the start of the
    // archive again by itself.
    listZipArchive(archive.get(), limits);
    extractZipArchive(archive.get(), QFile::encodeName(into), limits);
    const QFileInfo tool(into + "/A.app/Contents/tool");
    EXPECT_TRUE(tool.isFile());
    EXPECT_TRUE(tool.permissions() & QFile::ExeOwner);
    // symLinkTarget() gives an absolute path, so the stored target "tool" is resolved against the
    // folder that holds the link.
    EXPECT_EQ(QFileInfo(into + "/A.app/Contents/link").symLinkTarget(), tool.absoluteFilePath());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(into + "/A.app/Contents/setuid").constData(), &status), 0);
    // The mask keeps the set-ID and sticky bits, so a setuid bit that survived would show as 04755
    // and fail the check.
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    // Permissions are those stored, whatever the umask, as a bundle's seal records them.
    const mode_t previous = ::umask(077);
    // The first extraction left its files here, so the destination is made afresh before the
    // second one.
    QDir(into).removeRecursively();
    QDir().mkpath(into);
    extractZipArchive(archive.get(), QFile::encodeName(into), limits);
    ::umask(previous);
    ASSERT_EQ(::stat(QFile::encodeName(into + "/A.app/Contents/private").constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat(QFile::encodeName(into + "/A.app/Contents/tool").constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
}

TEST_F(ZipArchive, RefusesEntriesThatWouldLeaveTheDestination) {
    struct Case {
        const char* name;
        std::function<void(test::ZipWriter&)> add;
    };
    const Case cases[] = {
        {"dot-dot component", [](test::ZipWriter& w) { w.addFile("A.app/../../escaped", "x"); }},
        {"absolute name", [](test::ZipWriter& w) { w.addFile("/escaped", "x"); }},
        {"write through a link",
         [](test::ZipWriter& w) {
             // The link alone points to the parent of the destination. The file after it would
             // then be written through the link, to "escaped" beside the destination folder.
             w.addLink("A.app", "..");
             w.addFile("A.app/escaped", "x");
         }},
    };
    for (const Case& c : cases) {
        test::ZipWriter writer;
        c.add(writer);
        const FileDescriptor archive = archiveOf(writer);
        EXPECT_THROW(extractZipArchive(archive.get(), QFile::encodeName(into), limits), ZipArchiveError)
            << c.name;
        // From the destination, "A.app/../../escaped" leads to this path too, because the first
        // ".." only cancels "A.app".
        EXPECT_FALSE(QFileInfo::exists(folder + "/escaped")) << c.name;
        EXPECT_FALSE(QFileInfo::exists(test::testRoot() + "/escaped")) << c.name;
        QDir(into).removeRecursively();
        QDir().mkpath(into);
    }
}

TEST_F(ZipArchive, RefusesDotAndEmptyComponentsAndKeepsTheDestinationFolder) {
    struct Case {
        const char* name;
        std::function<void(test::ZipWriter&)> add;
    };
    // An entry named "." stands for the destination itself; as a link, it could put a link to the
    // parent in the destination's place.
    const Case cases[] = {
        {"dot link", [&](test::ZipWriter& w) { w.addLink(".", QFile::encodeName(folder)); }},
        {"dot file", [](test::ZipWriter& w) { w.addFile(".", "x"); }},
        {"dot folder", [](test::ZipWriter& w) { w.addFolder("./"); }},
        {"dot component", [](test::ZipWriter& w) { w.addFile("A.app/./x", "x"); }},
        {"empty component", [](test::ZipWriter& w) { w.addFile("A.app//x", "x"); }},
        {"empty name", [](test::ZipWriter& w) { w.addFile("", "x"); }},
    };
    struct stat before {};
    // lstat does not follow links, so a destination that had been replaced by a link would show up
    // as one.
    ASSERT_EQ(::lstat(QFile::encodeName(into).constData(), &before), 0);
    for (const Case& c : cases) {
        test::ZipWriter writer;
        c.add(writer);
        const FileDescriptor archive = archiveOf(writer);
        EXPECT_THROW(extractZipArchive(archive.get(), QFile::encodeName(into), limits), ZipArchiveError)
            << c.name;
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(into).constData(), &after), 0) << c.name;
        // An equal inode number shows that this is still the same folder, not one removed and made
        // again.
        EXPECT_TRUE(S_ISDIR(after.st_mode) && after.st_ino == before.st_ino) << c.name;
        // Hidden entries are counted as well, so a leftover whose name begins with a dot would be
        // noticed.
        EXPECT_TRUE(QDir(into).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) << c.name;
    }
}

TEST_F(ZipArchive, HoldsListingAndExtractionToTheLimits) {
    const ZipLimits small{.entries = 3, .totalSize = 1000, .entrySize = 600};
    struct Case {
        const char* name;
        std::function<void(test::ZipWriter&)> add;
        const char* reason;
    };
    // Each archive goes just past one limit: four entries against 3, 601 bytes against 600 for one
    // entry, and 500 + 501 = 1001 bytes against 1000 in total, with both of those files under 600.
    const Case cases[] = {
        {"entries",
         [](test::ZipWriter& w) {
             for (const char* name : {"a", "b", "c", "d"})
                 w.addFile(name, "x");
         },
         "more than 3 entries"},
        {"one entry", [](test::ZipWriter& w) { w.addFile("a", QByteArray(601, 'x')); },
         "more than 600 bytes"},
        {"total",
         [](test::ZipWriter& w) {
             w.addFile("a", QByteArray(500, 'x'));
             w.addFile("b", QByteArray(501, 'x'));
         },
         "more than 1000 bytes"},
    };
    for (const Case& c : cases) {
        test::ZipWriter writer;
        c.add(writer);
        const FileDescriptor archive = archiveOf(writer);
        // Both calls have to enforce the limits on their own, since a caller may extract without
        // listing first.
        for (const auto& run : std::vector<std::function<void()>>{
                 [&] { listZipArchive(archive.get(), small); },
                 [&] { extractZipArchive(archive.get(), QFile::encodeName(into), small); }}) {
            try {
                run();
                // Reached only when the call did not throw.
                ADD_FAILURE() << c.name << " passed";
            } catch (const ZipArchiveError& error) {
                // The text has to name the limit that was passed, so a refusal for some other
                // reason does not count.
                EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
            }
        }
        // The same archive is accepted under the wider limits, which shows that its size or count
        // was the cause and not a malformed file.
        EXPECT_NO_THROW(listZipArchive(archive.get(), limits)) << c.name;
        QDir(into).removeRecursively();
        QDir().mkpath(into);
    }
}

TEST_F(ZipArchive, AFileThatIsNoZipArchiveFails) {
    const QString path = folder + "/plain.zip";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not an archive");
    file.close();
    // Opening succeeds, since any readable file will do; the contents are first judged when the
    // archive is listed.
    const FileDescriptor archive = openForReading(QFile::encodeName(path));
    EXPECT_THROW(listZipArchive(archive.get(), limits), ZipArchiveError);
}

} // namespace
} // namespace tonwick
