#pragma once
// The part of the lookup service's disc id answer that editions are built from. Decoding is strict: a
// missing or null required key, a value of another JSON type (optional keys included) or a UUID text that
// does not parse fails the whole answer with a nlohmann::json exception. Null reads as absent.

#include "cd/AudioCDMetadata.h"
#include "platform/json/Json.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tonwick {

struct AudioCDMetadata::DiscLookup {
    struct Credit {
        QString name;
        std::optional<QString> joinphrase;

        static Credit fromJson(const json::Json& value);
    };

    struct Song {
        qint64 position = 0;
        QString title;
        std::optional<std::vector<Credit>> artistCredit;

        static Song fromJson(const json::Json& value);
    };

    struct Medium {
        struct Disc {
            QString id;

            static Disc fromJson(const json::Json& value);
        };

        std::optional<qint64> position;
        std::optional<QString> format;
        std::optional<std::vector<Disc>> discs;
        std::optional<std::vector<Song>> tracks;
        std::optional<qint64> trackCount;

        static Medium fromJson(const json::Json& value);
    };

    struct Release {
        struct Group {
            QUuid id;
            std::optional<QString> date;

            static Group fromJson(const json::Json& value);
        };

        struct LabelInfo {
            struct Label {
                QString name;

                static Label fromJson(const json::Json& value);
            };

            std::optional<Label> label;
            std::optional<QString> catalogNumber;

            static LabelInfo fromJson(const json::Json& value);
        };

        QUuid id;
        QString title;
        std::optional<QString> barcode;
        std::optional<QString> date;
        std::optional<QString> country;
        std::optional<QString> disambiguation;
        std::optional<std::vector<LabelInfo>> labelInfo;
        std::vector<Credit> artistCredit;
        std::vector<Medium> media;
        std::optional<Group> group;

        static Release fromJson(const json::Json& value);
    };

    std::vector<Release> releases;

    static DiscLookup fromJson(const json::Json& value);
};

// The credits' names, each followed by its join phrase, concatenated.
QString joinedCredits(const std::vector<AudioCDMetadata::DiscLookup::Credit>& credits);

} // namespace tonwick
