/*
 * Runs a table of base URLs and components through appendingPathComponent and compares the fully
 * encoded results, which shows both how the slash is placed and how spaces are escaped.
 */
#include "platform/http/UrlPath.h"

#include <gtest/gtest.h>

namespace tonwick {
namespace {

TEST(AppendingPathComponent, KeepsTheBasePathWithOrWithoutATrailingSlash) {
    const struct {
        const char* base;
        const char* component;
        const char* expected;
    } cases[] = {
        {"https://larkmoor.test/tonwick", "api/publish", "https://larkmoor.test/tonwick/api/publish"},
        {"https://larkmoor.test/tonwick/", "api/publish", "https://larkmoor.test/tonwick/api/publish"},
        {"https://larkmoor.test", "api/publish", "https://larkmoor.test/api/publish"},
        {"http://127.0.0.1:8080/a%20b", "c d", "http://127.0.0.1:8080/a%20b/c%20d"},
    };
    // Full encoding exposes double escaping: the base's a%20b must not become a%2520b, while the
    // raw space in "c d" must become %20.
    for (const auto& c : cases)
        EXPECT_EQ(appendingPathComponent(QUrl(c.base), c.component).toString(QUrl::FullyEncoded),
                  QString(c.expected))
            << c.base << " + " << c.component;
}

} // namespace
} // namespace tonwick
