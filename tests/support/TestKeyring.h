#pragma once
// The private Secret Service that test.sh starts for the tests labelled "keyring" (gnome-keyring on a
// session bus of its own, unlocked with a test password). Suites whose names begin with "Keyring" derive
// from KeyringTest: each test starts with an unlocked, empty keyring, and fails at once outside that
// session, so a test never touches a user's own keyring.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace tonwick::test {

class KeyringTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Locks the default collection, the way a locked screen or a timeout leaves it. Unlocking it needs a
    // prompt, which cannot be answered here.
    static void lockDefaultCollection();
};

// Stands in for the desktop's unlock prompter while it lives: counts the prompts the keyring opens and
// answers none, so every unlock fails the way a prompt without a display does.
class UnlockPrompts {
public:
    UnlockPrompts();
    ~UnlockPrompts();
    UnlockPrompts(const UnlockPrompts&) = delete;
    UnlockPrompts& operator=(const UnlockPrompts&) = delete;

    int count() const { return *count_; }

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
    // Shared with the bus's worker thread, which may still count after this object is gone.
    std::shared_ptr<std::atomic<int>> count_ = std::make_shared<std::atomic<int>>(0);
};

} // namespace tonwick::test
