#pragma once
// Readable test output for key store values. Item data is never printed: it may be a key.

#include "platform/keys/KeyStore.h"
#include "support/RecordingKeyStore.h"

#include <ostream>

namespace tonwick {

inline void PrintTo(KeyStatus status, std::ostream* out) {
    *out << "KeyStatus(" << int(status) << ")";
}

inline void PrintTo(const KeyItem& item, std::ostream* out) {
    *out << "{" << item.service.toStdString() << ", " << item.account.toStdString()
         << (item.synchronizable ? ", synchronizable " + item.accessGroup.toStdString() : std::string())
         << "}";
}

} // namespace tonwick

namespace tonwick::test {

inline void PrintTo(const RecordingKeyStore::Call& call, std::ostream* out) {
    static const char* const names[] = {"update", "add", "copy", "exists", "remove"};
    *out << names[int(call.primitive)] << " ";
    tonwick::PrintTo(call.item, out);
    if (call.primitive == RecordingKeyStore::Primitive::copy)
        *out << (call.allowInteraction ? " with interaction" : " without interaction");
}

} // namespace tonwick::test
