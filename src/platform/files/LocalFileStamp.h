#pragma once
// What the file system says about a file at one moment: its size and content modification date. Equal stamps
// mean an unchanged file; the stamp taken before a file's bytes are read guards its fingerprint.

#include "platform/Timestamp.h"
#include "platform/json/Json.h"

#include <QtGlobal>

#include <optional>

namespace tonwick {

struct LocalFileStamp {
    std::optional<qint64> size;
    std::optional<Timestamp> modified;

    bool operator==(const LocalFileStamp&) const = default;

    json::Json toJson() const;
    static LocalFileStamp fromJson(const json::Json& value);
};

} // namespace tonwick
