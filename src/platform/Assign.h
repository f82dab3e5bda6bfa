#pragma once
// The notification rule of observed state: a property's change signal is emitted only when the property is
// assigned a value different from the one it holds.

#include <type_traits>
#include <utility>

namespace tonwick {

// Stores the value and emits `changed` on the owner when it differs from the stored one; tells whether it
// did.
template <typename Owner, typename T>
bool assign(Owner* owner, T& stored, std::type_identity_t<T> value, void (Owner::*changed)()) {
    if (stored == value)
        return false;
    stored = std::move(value);
    emit(owner->*changed)();
    return true;
}

} // namespace tonwick
