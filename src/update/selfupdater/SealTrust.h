#pragma once
// The public keys trusted to seal bundles, per developer team. The shipped set comes from the build setting
// of trusted seal keys, which is empty unless the maker supplies keys: then every seal is refused.

#include "platform/BuildSettings.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <string_view>
#include <vector>

namespace tonwick::QorvelSelfUpdater {

class SealTrust {
public:
    // "TEAMID=64 hex digits", several separated by ","; a team may have several keys. The team identifier is
    // 10 capital letters or digits. Throws std::invalid_argument for anything else; the empty text trusts
    // no key.
    static SealTrust parse(std::string_view text);

    // The keys of the build setting.
    static const SealTrust& builtIn();

    void add(const QString& teamID, const QByteArray& publicKey);

    // The raw 32-byte keys trusted for the team.
    std::vector<QByteArray> keysFor(const QString& teamID) const;

private:
    std::map<QString, std::vector<QByteArray>> keys_;
};

// Whether the text is a developer team identifier: 10 capital ASCII letters or digits.
bool isTeamID(QStringView text);

} // namespace tonwick::QorvelSelfUpdater
