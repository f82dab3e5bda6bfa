/*
 * Converts a seal manifest to JSON bytes and back. An item's type decides which further fields are
 * written and read, so the two switches over it must stay in step, as must the key names in each
 * toJson and fromJson pair. Only decode turns JSON errors into SealError; the fromJson functions
 * let them through.
 */
#include "update/selfupdater/SealManifest.h"

#include "platform/json/JsonCoding.h"
#include "update/selfupdater/SealError.h"

namespace tonwick::QorvelSelfUpdater {
namespace {

// The one place where the type spellings stand: typeNamed searches through this function, so
// reading and writing cannot drift apart.
const char* typeName(SealedItem::Type type) {
    switch (type) {
    case SealedItem::Type::folder:
        return "folder";
    case SealedItem::Type::file:
        return "file";
    case SealedItem::Type::link:
        return "link";
    }
    // No enumerator gets here; the return covers a value outside the enumeration.
    return "";
}

SealedItem::Type typeNamed(const QString& name, const json::Json& value) {
    for (const SealedItem::Type type :
         {SealedItem::Type::folder, SealedItem::Type::file, SealedItem::Type::link})
        if (name == QLatin1String(typeName(type)))
            return type;
    // An unknown name is an error, never a default type. The call must not return, since the
    // function has no value to give after it.
    json::wrongType("type", "\"folder\", \"file\" or \"link\"", value);
}

} // namespace

json::Json SealedItem::toJson() const {
    json::Json json = json::Json::object();
    // The path has to be valid UTF-8: fromUtf8 replaces bad bytes, and the item would then read
    // back with another path.
    json::write(json, "path", QString::fromUtf8(path));
    json::write(json, "type", QString::fromLatin1(typeName(type)));
    switch (type) {
    case Type::folder:
        // JSON numbers are decimal, so the permission bits 0755 appear as 493.
        json::write(json, "mode", mode);
        break;
    case Type::file:
        json::write(json, "mode", mode);
        json::write(json, "size", size);
        json::write(json, "sha256", QString::fromLatin1(sha256));
        json::write(json, "executable", executable);
        break;
    case Type::link:
        json::write(json, "target", QString::fromUtf8(target));
        break;
    }
    return json;
}

SealedItem SealedItem::fromJson(const json::Json& json) {
    json::requireObject(json, "SealedItem");
    // Fields that do not belong to the item's type keep their defaults. A link that was given a
    // mode in memory therefore reads back with mode 0 and compares unequal.
    SealedItem item;
    item.path = json::read<QString>(json, "path").toUtf8();
    item.type = typeNamed(json::read<QString>(json, "type"), json.at("type"));
    switch (item.type) {
    case Type::folder:
        item.mode = json::read<int>(json, "mode");
        break;
    case Type::file:
        item.mode = json::read<int>(json, "mode");
        item.size = json::read<qint64>(json, "size");
        item.sha256 = json::read<QString>(json, "sha256").toLatin1();
        item.executable = json::read<bool>(json, "executable");
        break;
    case Type::link:
        item.target = json::read<QString>(json, "target").toUtf8();
        break;
    }
    return item;
}

json::Json SealManifest::toJson() const {
    json::Json json = json::Json::object();
    json::write(json, "bundleIdentifier", bundleIdentifier);
    json::write(json, "teamID", teamID);
    json::write(json, "version", version);
    // Written in the order of the vector. Nothing here sorts, so whoever fills items provides the
    // order by path bytes.
    json::write(json, "items", items);
    return json;
}

SealManifest SealManifest::fromJson(const json::Json& json) {
    json::requireObject(json, "SealManifest");
    SealManifest manifest;
    manifest.bundleIdentifier = json::read<QString>(json, "bundleIdentifier");
    manifest.teamID = json::read<QString>(json, "teamID");
    manifest.version = json::read<QString>(json, "version");
    manifest.items = json::read<std::vector<SealedItem>>(json, "items");
    return manifest;
}

QByteArray SealManifest::encoded() const {
    // Indented by two spaces. The closing newline is mere whitespace to the parser, so decode
    // accepts these bytes as they are.
    return QByteArray::fromStdString(toJson().dump(2)) + '\n';
}

SealManifest SealManifest::decode(const QByteArray& bytes) {
    try {
        // Parsing and field reading share the try block, so broken syntax and JSON of the wrong
        // shape are both reported as a malformed manifest.
        return fromJson(json::Json::parse(bytes.begin(), bytes.end()));
    } catch (const json::Json::exception& error) {
        throw SealError(std::string("the seal's manifest is malformed: ") + error.what());
    }
}

} // namespace tonwick::QorvelSelfUpdater
