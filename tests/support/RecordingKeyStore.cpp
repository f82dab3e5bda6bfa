/*
 * Each operation first appends an entry to the call log and then returns the next store's result
 * unchanged, so a call that fails is logged too. A mutex guards the log alone and is released
 * before the call is forwarded.
 */
#include "support/RecordingKeyStore.h"

namespace tonwick::test {

KeyStatus RecordingKeyStore::update(const KeyItem& item, const QByteArray& data) {
    record({Primitive::update, item});
    return next_->update(item, data);
}

KeyStatus RecordingKeyStore::add(const KeyItem& item, const QByteArray& data) {
    record({Primitive::add, item});
    return next_->add(item, data);
}

KeyCopy RecordingKeyStore::copy(const KeyItem& item, bool allowInteraction) {
    record({Primitive::copy, item, allowInteraction});
    return next_->copy(item, allowInteraction);
}

KeyStatus RecordingKeyStore::exists(const KeyItem& item) {
    record({Primitive::exists, item});
    return next_->exists(item);
}

KeyStatus RecordingKeyStore::remove(const KeyItem& item) {
    record({Primitive::remove, item});
    return next_->remove(item);
}

std::vector<RecordingKeyStore::Call> RecordingKeyStore::calls() const {
    // The copy is made under the lock, so calls recorded later do not change what the test holds.
    std::lock_guard lock(mutex_);
    return calls_;
}

void RecordingKeyStore::record(Call call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

} // namespace tonwick::test
