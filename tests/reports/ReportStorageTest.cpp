/*
 * Saves, loads and removes reports as JSON files in a real folder that each test has to itself.
 * The fixture only picks the path, so the folder appears through a load, a save or an explicit
 * mkpath, and one of these must come before any file is planted by hand. Planted files bypass the
 * checks of save and so reach the cases that only a load meets. A load is judged by its reports
 * and its count of unreadable entries, and often by a folder listing taken before and after.
 */
#include "reports/ReportStorage.h"
#include "platform/UserFacingError.h"
#include "platform/files/LocalPath.h"
#include "platform/json/JsonCoding.h"
#include "support/SampleReports.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>

namespace tonwick {
namespace {

class ReportStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random name keeps tests apart. Nothing is created here, which lets the tests see the
        // storage make the folder itself.
        folder_ =
            test::testRoot() + "/storage-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/Reports";
        storage_.directory = QUrl::fromLocalFile(folder_ + "/");
    }
    void TearDown() override { QDir(folder_).removeRecursively(); }

    QString path(const QString& name) const { return folder_ + "/" + name; }
    // The folder must already exist. A failed assertion returns only from this helper, so the
    // calling test runs on after the failure is recorded.
    void writeFile(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened reads as empty, the same as an empty file, so compare the
    // result with bytes known not to be empty.
    QByteArray readFile(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Hidden and system entries are listed too, so a leftover temporary file with a leading dot, a
    // pipe or a dangling link cannot escape the checks. Sorting by name makes two listings
    // comparable.
    QStringList entries() const {
        return QDir(folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                       QDir::Name);
    }
    ReportStorage::Catalogue load() const {
        return storage_.loadCatalogue(BlockingAudioWork::Cancellation{});
    }

    QString folder_;
    ReportStorage storage_;
};

TEST(ReportFileName, Base64WithSlashReplaced) {
    EXPECT_EQ(ReportStorage::reportFileName("abc"), QStringLiteral("YWJj.json"));
    EXPECT_EQ(ReportStorage::reportFileName("???"), QStringLiteral("Pz8_.json"));
    EXPECT_EQ(ReportStorage::reportFileName(">>>"), QStringLiteral("Pj4+.json"));
    EXPECT_EQ(ReportStorage::reportFileName("a"), QStringLiteral("YQ==.json"));
    // 64 characters take 22 groups of four, so 88 characters plus 5 for ".json" make 93. The 47
    // characters below take 16 groups, so 64 plus 5 make 69.
    EXPECT_EQ(ReportStorage::reportFileName(QString(64, u'f')).size(), 93);
    EXPECT_EQ(ReportStorage::reportFileName(QString(43, u'A') + "=:12").size(), 69);
}

TEST(ReportStorageDefault, LivesInApplicationData) {
    const QString expected = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/Tonwick/Reports";
    // The directory ends with a slash, which chopped(1) takes off before the comparison.
    EXPECT_EQ(QString::fromUtf8(localPathBytes(ReportStorage::defaultStorage().directory)).chopped(1),
              expected);
    // Equal addresses show that each call hands out one shared object.
    EXPECT_EQ(&ReportStorage::defaultStorage(), &ReportStorage::defaultStorage());
}

TEST_F(ReportStorageTest, FirstLoadCreatesAPrivateFolder) {
    const ReportStorage::Catalogue catalogue = load();
    EXPECT_TRUE(catalogue.reports.isEmpty());
    EXPECT_EQ(catalogue.unreadable, 0);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(folder_).constData(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The mask leaves only the permission bits, which must grant everything to the owner and
    // nothing to group or others.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(ReportStorageTest, SavedReportsLoadNewestFirstWithUndatedLast) {
    TonwickReport old = test::makeReport({.seed = "old"});
    old.measurement.measuredAt = Timestamp{100};
    TonwickReport newest = test::makeReport({.seed = "newest"});
    newest.measurement.measuredAt = Timestamp{300};
    TonwickReport undated = test::makeReport({.seed = "undated"});
    undated.measurement.measuredAt.reset();
    TonwickReport middle = test::makeReport({.seed = "middle"});
    middle.measurement.measuredAt = Timestamp{200};
    // "???" in Base64 holds a "/", which the file name replaces.
    TonwickReport slashed = test::makeReport({.seed = "slashed"});
    slashed.id = "???";
    slashed.measurement.measuredAt = Timestamp{50};
    // The order of saving is neither by date nor by name, so the order checked below can only come
    // from the load's own sorting.
    for (const TonwickReport& report : {old, undated, newest, middle, slashed})
        storage_.save(report);

    const ReportStorage::Catalogue catalogue = load();
    EXPECT_EQ(catalogue.unreadable, 0);
    ASSERT_EQ(catalogue.reports.size(), 5);
    EXPECT_EQ(catalogue.reports[0], newest);
    EXPECT_EQ(catalogue.reports[1], middle);
    EXPECT_EQ(catalogue.reports[2], old);
    // Dated 50, this is the oldest report with a date, yet it still comes before the one without
    // any.
    EXPECT_EQ(catalogue.reports[3], slashed);
    EXPECT_EQ(catalogue.reports[4], undated);
    EXPECT_TRUE(entries().contains("Pz8_.json"));
    // Compact JSON exactly as the record encodes, and nothing else left in the folder.
    EXPECT_EQ(readFile(ReportStorage::reportFileName(old.id)).toStdString(), old.toJson().dump());
    EXPECT_EQ(entries().size(), 5);
}

TEST_F(ReportStorageTest, SavingAgainReplacesTheFileWhole) {
    TonwickReport report = test::makeReport({.seed = "a"});
    storage_.save(report);
    report.metadata.title = "Second";
    report.publicID = "published";
    storage_.save(report);
    // One entry shows both that the name depends on the identity alone, not on the changed title
    // or public ID, and that no temporary file is left.
    EXPECT_EQ(entries(), QStringList{ReportStorage::reportFileName(report.id)});
    const ReportStorage::Catalogue catalogue = load();
    ASSERT_EQ(catalogue.reports.size(), 1);
    EXPECT_EQ(catalogue.reports[0], report);
}

TEST_F(ReportStorageTest, FailedSaveKeepsTheEarlierFile) {
    TonwickReport report = test::makeReport({.seed = "a"});
    storage_.save(report);
    const QByteArray before = readFile(ReportStorage::reportFileName(report.id));
    TonwickReport broken = report;
    // JSON has no form for NaN, so encoding throws. The earlier file has to survive that, which
    // the comparison of bytes below checks.
    broken.duration = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(storage_.save(broken), json::Json::exception);
    // A folder in the report's place cannot be replaced by a file.
    TonwickReport blocked = test::makeReport({.seed = "b"});
    ASSERT_TRUE(QDir().mkpath(path(ReportStorage::reportFileName(blocked.id))));
    EXPECT_THROW(storage_.save(blocked), std::filesystem::filesystem_error);
    EXPECT_EQ(readFile(ReportStorage::reportFileName(report.id)), before);
    // The two entries are the first report's file and the folder standing in the second one's
    // place.
    EXPECT_EQ(entries().size(), 2); // no temporary file stays behind
}

TEST_F(ReportStorageTest, UnusableEntriesAreCountedOrIgnored) {
    const TonwickReport valid = test::makeReport({.seed = "valid"});
    storage_.save(valid);
    const QByteArray validBytes = readFile(ReportStorage::reportFileName(valid.id));
    const TonwickReport other = test::makeReport({.seed = "other"});
    const QString otherName = ReportStorage::reportFileName(other.id);

    // Ignored, not counted.
    writeFile("a.JSON", validBytes);
    // The bytes in these four files are a valid report, so the name alone decides that they are
    // passed over: an upper-case extension, a leading dot, no extension, and the form of a
    // temporary file. The last is too recent to be cleared away.
    writeFile(".a.json", validBytes);
    writeFile("noextension", validBytes);
    writeFile(".YWJj.json.k2Jd9a", validBytes);
    // Counted as unreadable, and left where they are.
    writeFile("elsewhere.json", validBytes);                          // name does not match
    writeFile(ReportStorage::reportFileName("x"), "{\"id\": \"x\"");  // not JSON
    writeFile(ReportStorage::reportFileName("y"), "{\"id\": \"y\"}"); // not a report
    writeFile(ReportStorage::reportFileName("z"), QByteArray());      // empty
    ASSERT_TRUE(QDir().mkpath(path("folder.json")));                  // a folder
    // The target is a good report, but the link must neither be followed nor make that report
    // appear twice.
    std::filesystem::create_symlink(path(ReportStorage::reportFileName(valid.id)).toStdString(),
                                    path(otherName).toStdString()); // a link
    // This is about 2 MiB of well-formed JSON, an array of 1,048,577 zeros, so it fails for not
    // being a report rather than for its syntax.
    writeFile(ReportStorage::reportFileName("big"), "[" + QByteArray("0,").repeated(1 << 20) + "0]"); // large
    // Opening a pipe for reading normally blocks until a writer appears, so a load that opened it
    // like a file would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.json")).constData(), 0600), 0); // no regular file
    {
        // A sparse file far above the size cap.
        QFile huge(path(ReportStorage::reportFileName("huge")));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write("{\"id\":");
        // Growing the file leaves a hole, so it claims 3 GiB while taking almost no disk space. A
        // load that read it whole would need that much memory.
        ASSERT_TRUE(huge.resize(3LL * 1024 * 1024 * 1024));
    }

    const QStringList before = entries();
    const ReportStorage::Catalogue catalogue = load();
    ASSERT_EQ(catalogue.reports.size(), 1);
    EXPECT_EQ(catalogue.reports[0], valid);
    // The nine are the misnamed file, "x", "y", "z", the folder, the link, the large array, the
    // pipe and the sparse file.
    EXPECT_EQ(catalogue.unreadable, 9);
    EXPECT_EQ(entries(), before);
}

// A report as its file would hold it, written without the storage's checks.
QByteArray reportBytes(const TonwickReport& report) {
    return QByteArray::fromStdString(report.toJson().dump());
}

TEST_F(ReportStorageTest, ReportsBeyondTheLimitsAreNeitherReadNorWritten) {
    const auto spectrum = [](std::size_t bands, double nyquist) {
        return AudioAuthenticity::Spectrum{std::vector<double>(bands, -10.0), nyquist, std::nullopt};
    };
    // The limits on catalogue numbers cover both their count and their joint length. 100 of 100
    // characters make exactly 10000 and pass, 101 of one character are too many, and 2 of 5001
    // make 10002 and are too long.
    const auto numbers = [](qsizetype count, qsizetype length) {
        QStringList list;
        for (qsizetype i = 0; i < count; ++i)
            list << QString(length, u'0');
        return list;
    };
    // The accepted spectra have one band for each whole 250 of the Nyquist frequency: 384000 gives
    // 1536, 88200 gives 352 and 200 gives none. At 22050 that is 88, so 87 is refused. 1600 bands
    // do fit 400000, which shows that the frequency has a limit of its own.
    const struct {
        const char* name;
        std::function<void(TonwickReport&)> change;
        bool readable;
    } cases[] = {
        {"a title at the limit", [](TonwickReport& r) { r.metadata.title = QString(10000, u't'); }, true},
        {"a longer title", [](TonwickReport& r) { r.metadata.title = QString(10001, u't'); }, false},
        {"a longer artist", [](TonwickReport& r) { r.metadata.artist = QString(10001, u'a'); }, false},
        {"a longer album artist", [](TonwickReport& r) { r.albumArtist = QString(10001, u'a'); }, false},
        {"a longer codec", [](TonwickReport& r) { r.measurement.codec = QString(10001, u'c'); }, false},
        {"100 catalogue numbers", [&](TonwickReport& r) { r.metadata.catalogNumbers = numbers(100, 100); },
         true},
        {"101 catalogue numbers", [&](TonwickReport& r) { r.metadata.catalogNumbers = numbers(101, 1); },
         false},
        {"longer catalogue numbers together",
         [&](TonwickReport& r) { r.metadata.catalogNumbers = numbers(2, 5001); }, false},
        {"the highest analysis rate",
         [&](TonwickReport& r) { r.measurement.spectrum = spectrum(1536, 384000); }, true},
        {"a DSD spectrum", [&](TonwickReport& r) { r.measurement.spectrum = spectrum(352, 88200); }, true},
        {"a spectrum below one band", [&](TonwickReport& r) { r.measurement.spectrum = spectrum(0, 200); },
         true},
        {"too many bands for the Nyquist frequency",
         [&](TonwickReport& r) { r.measurement.spectrum = spectrum(300000, 22050); }, false},
        {"too few bands", [&](TonwickReport& r) { r.measurement.spectrum = spectrum(87, 22050); }, false},
        {"a Nyquist frequency above the analysis range",
         [&](TonwickReport& r) { r.measurement.spectrum = spectrum(1600, 400000); }, false},
        {"a negative Nyquist frequency", [&](TonwickReport& r) { r.measurement.spectrum = spectrum(0, -1); },
         false},
    };
    // The files are planted before the storage has run, so the folder has to be made here.
    ASSERT_TRUE(QDir().mkpath(folder_));
    int readable = 0;
    for (const auto& c : cases) {
        TonwickReport report = test::makeReport({.seed = c.name});
        c.change(report);
        // The file is planted even where save will refuse the report, so that the load below meets
        // the same content and must judge it the same way.
        writeFile(ReportStorage::reportFileName(report.id), reportBytes(report));
        readable += c.readable ? 1 : 0;
        if (c.readable) {
            EXPECT_NO_THROW(storage_.save(report)) << c.name;
        } else {
            // The earlier file stays as it was.
            try {
                storage_.save(report);
                // Unlike an assertion this records the failure and lets the remaining cases run.
                ADD_FAILURE() << c.name << " was saved";
            } catch (const UserFacingError& error) {
                EXPECT_EQ(error.message(), QStringLiteral("The track details are too long to save."))
                    << c.name;
            }
            EXPECT_EQ(readFile(ReportStorage::reportFileName(report.id)), reportBytes(report)) << c.name;
        }
    }
    const QStringList before = entries();
    const ReportStorage::Catalogue catalogue = load();
    EXPECT_EQ(catalogue.reports.size(), readable);
    // Whatever save refused must also be counted by the load, so both sides keep the same limits.
    EXPECT_EQ(catalogue.unreadable, static_cast<int>(std::size(cases)) - readable);
    EXPECT_EQ(entries(), before);
}

TEST_F(ReportStorageTest, TemporaryFilesOfInterruptedWritesAreDeleted) {
    const TonwickReport valid = test::makeReport({.seed = "valid"});
    storage_.save(valid);
    // Dated an hour back, as a write cut short in an earlier run left it.
    const auto age = [this](const QString& name) {
        const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(
            ::utimensat(AT_FDCWD, QFile::encodeName(path(name)).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    // A leftover is recognised by its whole name: a dot, a report file name, then a dot and six
    // letters or digits. Each name that stays breaks one part, such as "k2Jd9" with five
    // characters, "k2-d9a" with a dash, or a space where Base64 has none.
    const struct {
        QString name;
        bool deleted;
    } files[] = {
        {".YWJj.json.k2Jd9a", true}, {".Pz8_.json.AbC123", true},  {".notes.txt.k2Jd9a", false},
        {".YWJj.json.k2Jd9", false}, {".YWJj.json.k2-d9a", false}, {".YWJj.json", false},
        {"YWJj.json.k2Jd9a", false}, {".a b.json.k2Jd9a", false},
    };
    for (const auto& file : files) {
        writeFile(file.name, "{\"id\":");
        age(file.name);
    }
    // "recent", "folder" and "linked" are six letters each, so these three names do match. They
    // are spared for their age or their kind alone.
    writeFile(".YWJi.json.recent", "{");
    ASSERT_TRUE(QDir().mkpath(path(".YWJk.json.folder")));
    age(".YWJk.json.folder");
    std::filesystem::create_symlink(path(ReportStorage::reportFileName(valid.id)).toStdString(),
                                    path(".YWJl.json.linked").toStdString());
    age(".YWJl.json.linked");

    const ReportStorage::Catalogue catalogue = load();
    EXPECT_EQ(catalogue.reports.size(), 1);
    // Neither the deleted leftovers nor the ones that stay count as unreadable reports.
    EXPECT_EQ(catalogue.unreadable, 0);
    for (const auto& file : files)
        EXPECT_EQ(QFileInfo::exists(path(file.name)), !file.deleted) << file.name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path(".YWJi.json.recent"))) << "a write of another running copy";
    EXPECT_TRUE(QFileInfo::exists(path(".YWJk.json.folder")));
    // QFileInfo::exists follows links, so isSymLink is what shows that the link itself is still
    // there.
    EXPECT_TRUE(QFileInfo(path(".YWJl.json.linked")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(path(ReportStorage::reportFileName(valid.id))));
}

TEST_F(ReportStorageTest, OnlyTheFileNamedAfterTheIdentityIsLoaded) {
    TonwickReport report = test::makeReport({.seed = "a"});
    storage_.save(report);
    // The copy holds the same good bytes under a name that does not come from the identity, so it
    // counts as unreadable instead of listing the report twice.
    writeFile("copy.json", readFile(ReportStorage::reportFileName(report.id)));
    const ReportStorage::Catalogue catalogue = load();
    EXPECT_EQ(catalogue.reports.size(), 1);
    EXPECT_EQ(catalogue.unreadable, 1);
}

TEST_F(ReportStorageTest, LargeFoldersKeepOrderAndCounts) {
    // Enough files for the load to decode on several threads.
    load(); // creates the folder
    QList<TonwickReport> saved;
    int broken = 0;
    for (int i = 0; i < 400; ++i) {
        TonwickReport report = test::makeReport({.seed = QString::number(i)});
        // 7919 and 400 share no factor, so the dates are a shuffle of 1000 to 1399 without
        // repeats: i = 1 gives 1319 and i = 2 gives 1238.
        report.measurement.measuredAt = Timestamp{1000.0 + (i * 7919) % 400};
        if (i % 50 == 0)
            report.measurement.measuredAt.reset();
        // This breaks 57 files (3, 10, up to 395) and leaves 343 good ones. Number 150 is both
        // undated and broken, so seven undated reports are left to load.
        if (i % 7 == 3) {
            writeFile(ReportStorage::reportFileName(report.id), "{\"id\":");
            ++broken;
        } else {
            writeFile(ReportStorage::reportFileName(report.id),
                      QByteArray::fromStdString(report.toJson().dump()));
            saved.append(report);
        }
    }
    const ReportStorage::Catalogue catalogue = load();
    EXPECT_EQ(catalogue.unreadable, broken);
    ASSERT_EQ(catalogue.reports.size(), saved.size());
    // The comparison allows equal neighbours because the undated reports share one sort value.
    for (qsizetype i = 1; i < catalogue.reports.size(); ++i)
        EXPECT_GE(catalogue.reports[i - 1].analyzedSortValue(), catalogue.reports[i].analyzedSortValue());
    EXPECT_FALSE(catalogue.reports.last().measurement.measuredAt);
    // Looking each report up by its full value shows that none was lost, doubled or mixed with
    // another while decoding.
    for (const TonwickReport& report : saved)
        EXPECT_GE(catalogue.reports.indexOf(report), 0) << report.metadata.title.toStdString();
}

TEST_F(ReportStorageTest, CancellationBeforeTheFirstEntryEndsTheLoad) {
    for (const char* seed : {"a", "b", "c"})
        storage_.save(test::makeReport({.seed = seed}));
    BlockingAudioWork::Cancellation cancellation;
    // The token is cancelled before the load starts, so the load must throw rather than return an
    // empty or partial catalogue.
    cancellation.cancel();
    EXPECT_THROW(storage_.loadCatalogue(cancellation), CancellationError);
}

TEST_F(ReportStorageTest, FolderErrorsEndTheLoad) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder_).path()));
    // A plain file now stands where the folder belongs, so the folder can be neither created nor
    // listed. Only its parent is made first.
    QFile blocker(folder_);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(load(), std::filesystem::filesystem_error);
    EXPECT_THROW(storage_.save(test::makeReport({.seed = "a"})), std::filesystem::filesystem_error);
    // TearDown removes a folder, not a file at that path, so the test clears the blocker itself.
    QFile::remove(folder_);
}

TEST_F(ReportStorageTest, RemoveDeletesAndToleratesAMissingFile) {
    const TonwickReport report = test::makeReport({.seed = "a"});
    storage_.save(report);
    storage_.remove(report);
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_NO_THROW(storage_.remove(report));
    // Any other failure is thrown.
    ASSERT_TRUE(QDir().mkpath(path(ReportStorage::reportFileName(report.id))));
    EXPECT_THROW(storage_.remove(report), std::filesystem::filesystem_error);
}

} // namespace
} // namespace tonwick
