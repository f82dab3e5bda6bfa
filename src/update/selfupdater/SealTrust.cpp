/*
 * Builds the table of public keys trusted for each team from a text of comma-separated
 * "TEAMID=hex" entries. parse() checks each entry and adds its key; a team named twice has both
 * keys. One bad entry rejects the whole text.
 */
#include "update/selfupdater/SealTrust.h"

#include <QList>

#include <algorithm>
#include <stdexcept>

namespace tonwick::QorvelSelfUpdater {

// Compares ranges because QChar's own letter and digit tests also accept other scripts.
bool isTeamID(QStringView text) {
    return text.size() == 10 && std::ranges::all_of(text, [](QChar character) {
               return (character >= u'A' && character <= u'Z') || (character >= u'0' && character <= u'9');
           });
}

SealTrust SealTrust::parse(std::string_view text) {
    SealTrust trust;
    const QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Splitting an empty text would give one empty entry, which the check below refuses.
    if (all.isEmpty())
        return trust;
    for (const QString& entry : all.split(u',')) {
        const qsizetype equals = entry.indexOf(u'=');
        const QString teamID = entry.left(equals);
        const QString hex = entry.mid(equals + 1);
        const bool hexDigits = std::ranges::all_of(hex, [](QChar character) {
            return (character >= u'0' && character <= u'9') || (character >= u'a' && character <= u'f') ||
                   (character >= u'A' && character <= u'F');
        });
        // fromHex skips characters that are no digits, so they must be refused first; 64 digits
        // then give 32 bytes.
        if (equals < 0 || !isTeamID(teamID) || hex.size() != 64 || !hexDigits)
            throw std::invalid_argument("a trusted seal key must read TEAMID=64 hexadecimal digits: " +
                                        entry.toStdString());
        trust.add(teamID, QByteArray::fromHex(hex.toLatin1()));
    }
    return trust;
}

const SealTrust& SealTrust::builtIn() {
    // Parsed once, on the first call; if that throws, the next call tries again.
    static const SealTrust trust = parse(buildSettings::trustedSealKeys);
    return trust;
}

void SealTrust::add(const QString& teamID, const QByteArray& publicKey) {
    keys_[teamID].push_back(publicKey);
}

// An unknown team gets an empty list, and the lookup adds no entry for it.
std::vector<QByteArray> SealTrust::keysFor(const QString& teamID) const {
    const auto found = keys_.find(teamID);
    return found == keys_.end() ? std::vector<QByteArray>{} : found->second;
}

} // namespace tonwick::QorvelSelfUpdater
