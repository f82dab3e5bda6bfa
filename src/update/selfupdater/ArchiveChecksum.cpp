#include "update/selfupdater/ArchiveChecksum.h"

#include <algorithm>

namespace tonwick::QorvelSelfUpdater {

bool isWellFormedSHA256(QStringView text) {
    return text.size() == 64 && std::ranges::all_of(text, [](QChar character) {
               return (character >= u'0' && character <= u'9') || (character >= u'a' && character <= u'f') ||
                      (character >= u'A' && character <= u'F');
           });
}

} // namespace tonwick::QorvelSelfUpdater
