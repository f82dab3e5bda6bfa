/*
 * Checks that revealInFileManager asks a D-Bus file manager to show a file, opens the containing
 * folder when that does not work, and calls the failure callback when neither does. A peer
 * connection inside the test process takes the place of the session bus, and OpenedUrls collects
 * the folder URLs. Replies on the bus arrive through the event loop, so tests that use it wait
 * before they look at the results.
 */
#include "interface/FileManagerReveal.h"

#include "interface/OpenedUrls.h"

#include <QDBusConnection>
#include <QDBusServer>
#include <QDesktopServices>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace tonwick {
namespace {

using test::OpenedUrls;

// Stands in for the desktop's file manager on the far end of a peer connection.
class FileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Holds one list per call, so a repeated call would show up as a second entry.
    QList<QStringList> shown;

public slots:
    // The slot's name and its two string parameters form the D-Bus method, so changing either
    // would keep the call from finding it.
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

// A private bus connection to an in-process server; with a file manager registered when asked.
struct PeerBus {
    // The process ID and a counter raised for each bus keep the addresses distinct, between
    // parallel test runs and within one.
    explicit PeerBus(FileManager* fileManager)
        : server(QStringLiteral("unix:abstract=tonwick-reveal-%1-%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(++serial)) {
        // Connected before the client connects, so the signal cannot be missed.
        QObject::connect(&server, &QDBusServer::newConnection,
                         [this, fileManager](const QDBusConnection& peer) {
                             serverSide = peer;
                             if (fileManager)
                                 serverSide->registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                                            fileManager, QDBusConnection::ExportAllSlots);
                         });
        client = QDBusConnection::connectToPeer(server.address(), QStringLiteral("reveal-%1").arg(serial));
        // The server accepts through the event loop. Waiting here ensures that the file manager is
        // registered before a test makes its call.
        EXPECT_TRUE(QTest::qWaitFor([this] { return serverSide.has_value(); }, 5000));
    }
    // Qt keeps peer connections by name, so both ends have to be closed explicitly.
    ~PeerBus() {
        QDBusConnection::disconnectFromPeer(client.name());
        if (serverSide)
            QDBusConnection::disconnectFromPeer(serverSide->name());
    }

    static inline int serial = 0;
    QDBusServer server;
    QDBusConnection client{QString()};
    std::optional<QDBusConnection> serverSide;
};

// The blanks and the accented letter make encoding visible: "É" must travel as %C3%89.
const QUrl file = QUrl::fromLocalFile(QStringLiteral("/music/My Album/01 Été.flac"));
const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/music/My Album"));

TEST(FileManagerReveal, AsksTheFileManagerToShowTheFile) {
    OpenedUrls opened;
    // Declared before the bus, so that it outlives the connection it is registered on.
    FileManager fileManager;
    PeerBus bus(&fileManager);
    ASSERT_TRUE(bus.client.isConnected());
    int failures = 0;
    revealInFileManager(
        file, [&failures] { ++failures; }, bus.client);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fileManager.shown.isEmpty(); }, 5000));
    EXPECT_EQ(fileManager.shown, QList<QStringList>{{file.toString(QUrl::FullyEncoded)}});
    // Gives a late fallback or failure time to arrive before the checks that neither happened.
    QTest::qWait(50);
    EXPECT_TRUE(opened.urls.isEmpty());
    EXPECT_EQ(failures, 0);
}

TEST(FileManagerReveal, OpensTheFolderWhenNoFileManagerAnswers) {
    OpenedUrls opened;
    PeerBus bus(nullptr);
    ASSERT_TRUE(bus.client.isConnected());
    int failures = 0;
    revealInFileManager(
        file, [&failures] { ++failures; }, bus.client);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.urls.isEmpty(); }, 5000));
    EXPECT_EQ(opened.urls, QList<QUrl>{folder});
    EXPECT_EQ(failures, 0);
}

TEST(FileManagerReveal, OpensTheFolderWithoutABus) {
    OpenedUrls opened;
    int failures = 0;
    revealInFileManager(
        file, [&failures] { ++failures; }, QDBusConnection(QStringLiteral("no such connection")));
    // Checked without waiting: with no connection, the folder must open within the call itself.
    EXPECT_EQ(opened.urls, QList<QUrl>{folder});
    EXPECT_EQ(failures, 0);
}

// Nothing opens file URLs on the offscreen platform, so the folder cannot be opened either.
TEST(FileManagerReveal, SaysSoWhenNeitherTheFileManagerNorTheFolderOpens) {
    int failures = 0;
    revealInFileManager(
        file, [&failures] { ++failures; }, QDBusConnection(QStringLiteral("no such connection")));
    EXPECT_EQ(failures, 1);

    // The second case has a working bus on which nobody answers, so the failure comes later and
    // raises the count from 1 to 2.
    PeerBus bus(nullptr);
    ASSERT_TRUE(bus.client.isConnected());
    revealInFileManager(
        file, [&failures] { ++failures; }, bus.client);
    EXPECT_TRUE(QTest::qWaitFor([&] { return failures == 2; }, 5000));
}

} // namespace
} // namespace tonwick

#include "FileManagerRevealTest.moc"
