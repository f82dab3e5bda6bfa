/*
 * Turns a stamp into a JSON object and back; both directions share the keys "size" and "modified",
 * and reading requires an object before it looks up either.
 */
#include "platform/files/LocalFileStamp.h"
#include "platform/json/JsonCoding.h"

namespace tonwick {

json::Json LocalFileStamp::toJson() const {
    json::Json object = json::Json::object();
    json::writeOptional(object, "size", size);
    json::writeOptional(object, "modified", modified);
    return object;
}

LocalFileStamp LocalFileStamp::fromJson(const json::Json& value) {
    json::requireObject(value, "LocalFileStamp");
    return {json::readOptional<qint64>(value, "size"), json::readOptional<Timestamp>(value, "modified")};
}

} // namespace tonwick
