#pragma once
// The exception that a piece of work throws, for tests that hand a real error on to the code that describes
// it.

#include <exception>

namespace tonwick::test {

// What work throws; empty when it returns.
template <typename Work> std::exception_ptr errorThrownBy(Work&& work) {
    try {
        work();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace tonwick::test
