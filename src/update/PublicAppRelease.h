#pragma once
// The release record of the maker's feed ("latest.json"): the newest release's version text, archive address,
// optional notes and the archive's SHA-256 checksum. Read, never written.

#include "platform/json/Json.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace tonwick {

struct PublicAppRelease {
    QString version;
    QUrl url;
    std::optional<QString> notes;
    QString sha256;

    // Keys equal the field names; other keys are ignored; "notes" missing or null is absent. A missing key,
    // a wrong type or a "url" that is no URL throws nlohmann::json::exception.
    static PublicAppRelease fromJson(const json::Json& json);

    bool operator==(const PublicAppRelease&) const = default;
};

} // namespace tonwick
