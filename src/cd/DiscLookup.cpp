/*
 * Turns the parsed JSON answer into the nested DiscLookup structures, working down from the list
 * of releases to media, tracks and credits. Each fromJson first requires an object and then reads
 * its keys; lists and nested objects come back to the matching fromJson through the Coding
 * specialization below. Nothing here catches an exception, so one bad entry deep in a release
 * fails the whole answer. joinedCredits works on the decoded credits afterwards.
 */
#include "cd/DiscLookup.h"
#include "platform/json/JsonCoding.h"

#include <concepts>

namespace tonwick {

using Lookup = AudioCDMetadata::DiscLookup;

namespace json {

// The answer is only ever read, so its parts decode without an encoder.
template <typename T>
concept AnswerPart = requires(const Json& value) {
    { T::fromJson(value) } -> std::same_as<T>;
}
&&!Record<T>;

// Lets json::read and json::readOptional handle these types, also as vector elements. It has to
// stand before the fromJson bodies, because their reads instantiate it.
template <AnswerPart T> struct Coding<T> {
    static T decode(const Json& value, std::string_view) { return T::fromJson(value); }
};

} // namespace json

namespace {

// A UUID in its canonical 8-4-4-4-12 hexadecimal form, in either case.
QUuid readUUID(const json::Json& object, std::string_view key) {
    const QString text = json::read<QString>(object, key);
    // The form is checked by hand because QUuid::fromString also takes text in braces and answers
    // malformed text with a null UUID instead of an error. The 32 digits and 4 hyphens make 36
    // characters, with the hyphens at indices 8, 13, 18 and 23.
    bool canonical = text.size() == 36;
    for (qsizetype i = 0; canonical && i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23)
            canonical = c == u'-';
        else
            canonical = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    }
    if (!canonical)
        json::wrongType(key, "a UUID", object.at(std::string(key)));
    return QUuid::fromString(text);
}

} // namespace

Lookup::Credit Lookup::Credit::fromJson(const json::Json& value) {
    json::requireObject(value, "artist credit");
    return {json::read<QString>(value, "name"), json::readOptional<QString>(value, "joinphrase")};
}

Lookup::Song Lookup::Song::fromJson(const json::Json& value) {
    json::requireObject(value, "track");
    return {json::read<qint64>(value, "position"), json::read<QString>(value, "title"),
            json::readOptional<std::vector<Credit>>(value, "artist-credit")};
}

Lookup::Medium::Disc Lookup::Medium::Disc::fromJson(const json::Json& value) {
    json::requireObject(value, "disc");
    return {json::read<QString>(value, "id")};
}

Lookup::Medium Lookup::Medium::fromJson(const json::Json& value) {
    json::requireObject(value, "medium");
    // The values fill Medium's fields by position, so their order must follow the declaration in
    // the header; the two texts or two numbers could be swapped without a compile error.
    return {json::readOptional<qint64>(value, "position"), json::readOptional<QString>(value, "format"),
            json::readOptional<std::vector<Disc>>(value, "discs"),
            json::readOptional<std::vector<Song>>(value, "tracks"),
            json::readOptional<qint64>(value, "track-count")};
}

Lookup::Release::Group Lookup::Release::Group::fromJson(const json::Json& value) {
    json::requireObject(value, "release group");
    // The first release date of the group ends up in the field named date.
    return {readUUID(value, "id"), json::readOptional<QString>(value, "first-release-date")};
}

Lookup::Release::LabelInfo::Label Lookup::Release::LabelInfo::Label::fromJson(const json::Json& value) {
    json::requireObject(value, "label");
    return {json::read<QString>(value, "name")};
}

Lookup::Release::LabelInfo Lookup::Release::LabelInfo::fromJson(const json::Json& value) {
    json::requireObject(value, "label info");
    // An entry without a label is accepted, but a label that is present must have a name.
    return {json::readOptional<Label>(value, "label"), json::readOptional<QString>(value, "catalog-number")};
}

Lookup::Release Lookup::Release::fromJson(const json::Json& value) {
    json::requireObject(value, "release");
    Release release;
    release.id = readUUID(value, "id");
    release.title = json::read<QString>(value, "title");
    release.barcode = json::readOptional<QString>(value, "barcode");
    release.date = json::readOptional<QString>(value, "date");
    release.country = json::readOptional<QString>(value, "country");
    release.disambiguation = json::readOptional<QString>(value, "disambiguation");
    release.labelInfo = json::readOptional<std::vector<LabelInfo>>(value, "label-info");
    // Required here, whereas a track may lack its own credits.
    release.artistCredit = json::read<std::vector<Credit>>(value, "artist-credit");
    release.media = json::read<std::vector<Medium>>(value, "media");
    release.group = json::readOptional<Group>(value, "release-group");
    return release;
}

Lookup Lookup::fromJson(const json::Json& value) {
    json::requireObject(value, "disc lookup");
    return {json::read<std::vector<Release>>(value, "releases")};
}

QString joinedCredits(const std::vector<Lookup::Credit>& credits) {
    QString joined;
    // For example, a credit A with the phrase " & " followed by a credit B without one gives "A &
    // B"; no credits give an empty text.
    for (const Lookup::Credit& credit : credits)
        joined += credit.name + credit.joinphrase.value_or(QString());
    return joined;
}

} // namespace tonwick
