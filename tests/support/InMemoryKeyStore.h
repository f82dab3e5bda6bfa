#pragma once
// A key store held in memory for model and view tests, with the outcomes of a real one on demand: a locked
// store that refuses without asking, synchronised items that answer "not available" as on this system, and
// one status forced on every call.

#include "platform/keys/KeyStore.h"

#include <mutex>
#include <optional>
#include <vector>

namespace tonwick::test {

class InMemoryKeyStore final : public KeyStore {
public:
    KeyStatus update(const KeyItem& item, const QByteArray& data) override;
    KeyStatus add(const KeyItem& item, const QByteArray& data) override;
    KeyCopy copy(const KeyItem& item, bool allowInteraction) override;
    KeyStatus exists(const KeyItem& item) override;
    KeyStatus remove(const KeyItem& item) override;

    // While locked, every call but exists answers interactionNotAllowed, with or without interaction:
    // nobody is there to unlock it.
    void setLocked(bool locked);
    // Synchronised items are stored like local ones once this is on.
    void setSynchronizedItemsAvailable(bool available);
    // Every call answers this status and leaves the items alone; a forced success reads no data.
    void forceStatus(std::optional<KeyStatus> status);

    // The item's data as stored, for checks.
    std::optional<QByteArray> data(const KeyItem& item) const;

private:
    struct Entry {
        KeyItem item;
        QByteArray data;
    };
    // The status a call answers before it looks at the items, if any.
    std::optional<KeyStatus> refusal(const KeyItem& item, bool lockApplies) const;
    std::vector<Entry>::iterator find(const KeyItem& item);

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    bool locked_ = false;
    bool synchronizedItemsAvailable_ = false;
    std::optional<KeyStatus> forced_;
};

} // namespace tonwick::test
