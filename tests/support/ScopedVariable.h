#pragma once
// Sets or unsets an environment variable for as long as the object lives, then puts back what was there.

#include <QByteArray>

#include <optional>

namespace tonwick::test {

class ScopedVariable {
public:
    // Unsets the variable when `value` is none.
    ScopedVariable(const char* name, std::optional<QByteArray> value)
        : name_(name) {
        if (qEnvironmentVariableIsSet(name))
            previous_ = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable() {
        if (previous_)
            qputenv(name_, *previous_);
        else
            qunsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> previous_;
};

} // namespace tonwick::test
