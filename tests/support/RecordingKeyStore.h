#pragma once
// Passes every call on to another key store and records which primitive was called for which item, so
// tests can check the order in which a reader probes the items and that it wrote nothing.

#include "platform/keys/KeyStore.h"

#include <memory>
#include <mutex>
#include <vector>

namespace tonwick::test {

class RecordingKeyStore final : public KeyStore {
public:
    enum class Primitive { update, add, copy, exists, remove };
    struct Call {
        Primitive primitive;
        KeyItem item;
        // Meaningful for copy only.
        bool allowInteraction = false;

        bool operator==(const Call&) const = default;
    };

    explicit RecordingKeyStore(std::shared_ptr<KeyStore> next)
        : next_(std::move(next)) {}

    KeyStatus update(const KeyItem& item, const QByteArray& data) override;
    KeyStatus add(const KeyItem& item, const QByteArray& data) override;
    KeyCopy copy(const KeyItem& item, bool allowInteraction) override;
    KeyStatus exists(const KeyItem& item) override;
    KeyStatus remove(const KeyItem& item) override;

    std::vector<Call> calls() const;

private:
    void record(Call call);

    std::shared_ptr<KeyStore> next_;
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

} // namespace tonwick::test
