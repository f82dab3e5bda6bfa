#pragma once
// Fixtures of the disc chooser tests: fixture disc volumes listed by a mountinfo file of their own, a
// scripted lookup service on loopback and lookup answers for a disc.

#include "cd/InspectorDiscSource.h"
#include "interface/cd/DiscChooserState.h"
#include "platform/http/HttpProfile.h"
#include "platform/work/WorkQueue.h"
#include "support/DiscFixtures.h"
#include "support/QueueHold.h"
#include "support/ScriptedHttpServer.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace tonwick::test {

// Volumes in a folder of the test, "mounted" by listing them in the shelf's own mountinfo file.
class DiscShelf {
public:
    DiscShelf()
        : folder_(testRoot() + "/discs-XXXXXX") {
        mount({});
    }

    // A volume named `name` with tracks 1 … count of 20 s each, and a file for each number in `files`
    // (all of them when empty). Returns its folder.
    QString addDisc(const QString& name, int count, QList<int> files = {}) {
        const QString path = folder_.path() + "/" + name;
        QList<FixtureTocTrack> tracks;
        for (int number = 1; number <= count; ++number)
            tracks.append({number, 150 + (number - 1) * 1500});
        if (files.isEmpty()) {
            for (int number = 1; number <= count; ++number)
                files.append(number);
        }
        QStringList names;
        for (int number : files)
            names.append(QString::number(number) + " Audio Track.aiff");
        makeDiscVolume(path, tableOfContentsXML({FixtureTocSession{150 + count * 1500, tracks}}), names);
        return path;
    }

    // A volume whose table numbers its tracks 1 and 3: readable, but without a disc id.
    QString addDiscWithoutID(const QString& name) {
        const QString path = folder_.path() + "/" + name;
        makeDiscVolume(path, tableOfContentsXML({FixtureTocSession{3150, {{1, 150}, {3, 1650}}}}),
                       {"1 Audio Track.aiff", "3 Audio Track.aiff"});
        return path;
    }

    // Makes these folders the mounted audio CDs.
    void mount(const QStringList& folders) {
        QList<FixtureMount> mounts;
        for (const QString& folder : folders)
            mounts.append({folder, "fuse.cddafs"});
        writeMountInfo(tablePath(), mounts);
    }

    QByteArray tablePath() const { return QFile::encodeName(folder_.path() + "/mountinfo"); }
    QString cacheFolder() const { return folder_.path() + "/AudioCDMetadata/"; }

    // Listing and watching the shelf's table, looking up on the server, caching in the shelf.
    DiscChooserServices services(const ScriptedHttpServer& server) const {
        return {MountTable(tablePath()),
                MountTable(tablePath()),
                EditionLookupService{HttpClient(HttpProfile::musicBrainzLookup()), server.url("").toString(),
                                     &sleepFor},
                QUrl::fromLocalFile(cacheFolder()),
                QStringLiteral("Tonwick/1.0 (https://tonwick.test/tonwick)"),
                nullptr};
    }

    static QUrl volume(const QString& folder) { return readDisc(QUrl::fromLocalFile(folder)).volume; }
    static InspectorDiscSource disc(const QString& folder) { return readDisc(QUrl::fromLocalFile(folder)); }

private:
    QTemporaryDir folder_;
};

// One release of a lookup answer; its medium is the disc with tracks at `positions` (when empty, at the
// readable track numbers of the disc the answer is made for).
struct FixtureRelease {
    QString title = QStringLiteral("Album");
    QString artist = QStringLiteral("Band");
    std::optional<QString> date;
    std::optional<QString> country;
    QStringList catalogNumbers;
    std::vector<int> positions;
};

// A lookup answer for the disc with the given releases; track n is titled "<release title> n".
inline QByteArray lookupAnswer(const InspectorDiscSource& disc, const std::vector<FixtureRelease>& releases) {
    using Json = nlohmann::json;
    const QString discID = disc.musicBrainzID.value_or(QString());
    Json list = Json::array();
    int serial = 0;
    for (const FixtureRelease& release : releases) {
        std::vector<int> positions = release.positions;
        if (positions.empty()) {
            for (const InspectorDiscSource::Track& track : disc.tracks)
                positions.push_back(int(track.number));
        }
        Json tracks = Json::array();
        for (int position : positions)
            tracks.push_back({{"position", position},
                              {"title", (release.title + " " + QString::number(position)).toStdString()}});
        Json entry = {{"id", QStringLiteral("8d3f6a1e-21a4-4c5e-9f6b-0a1b2c3d4e%1")
                                 .arg(++serial, 2, 10, QLatin1Char('0'))
                                 .toStdString()},
                      {"title", release.title.toStdString()},
                      {"artist-credit", Json::array({{{"name", release.artist.toStdString()}}})},
                      {"media", Json::array({{{"position", 1},
                                              {"discs", Json::array({{{"id", discID.toStdString()}}})},
                                              {"tracks", tracks}}})}};
        if (release.date)
            entry["date"] = release.date->toStdString();
        if (release.country)
            entry["country"] = release.country->toStdString();
        Json labels = Json::array();
        for (const QString& number : release.catalogNumbers)
            labels.push_back({{"catalog-number", number.toStdString()}});
        if (!labels.empty())
            entry["label-info"] = labels;
        list.push_back(entry);
    }
    return QByteArray::fromStdString(Json{{"releases", list}}.dump());
}

inline ScriptedAnswer jsonAnswer(const QByteArray& body) {
    return ScriptedAnswer::respond(200, {{"Content-Type", "application/json"}}, body);
}

// Runs the event loop until the condition holds; false after 10 s.
template <typename Condition> bool settles(Condition condition) {
    return QTest::qWaitFor(condition, 10000);
}

} // namespace tonwick::test
