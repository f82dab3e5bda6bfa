#include "update/PublicAppRelease.h"
#include "platform/json/JsonCoding.h"

namespace tonwick {

PublicAppRelease PublicAppRelease::fromJson(const json::Json& json) {
    json::requireObject(json, "PublicAppRelease");
    PublicAppRelease release;
    release.version = json::read<QString>(json, "version");
    // Relative addresses decode here and are refused by the validation, which sees the text as written.
    const QString url = json::read<QString>(json, "url");
    release.url = QUrl(url, QUrl::StrictMode);
    if (!release.url.isValid())
        json::wrongType("url", "a URL string", json.at("url"));
    release.notes = json::readOptional<QString>(json, "notes");
    release.sha256 = json::read<QString>(json, "sha256");
    return release;
}

} // namespace tonwick
