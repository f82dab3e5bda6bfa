/*
 * Tests typed or stored key text against the publishing-key format by encoding it as UTF-8 and
 * checking the bytes.
 */
#include "publishing/PublishingKey.h"

#include <QByteArray>

#include <algorithm>

namespace tonwick {
namespace {

constexpr qsizetype keyLength = 64;

bool containsNonHexByte(const QByteArray& bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char byte) {
        return !((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f'));
    });
}

} // namespace

bool isValidPublishingKey(QStringView key) {
    const QByteArray bytes = key.toUtf8();
    // The size counts bytes: 63 digits and one “é” make 65 and fail.
    return bytes.size() == keyLength && !containsNonHexByte(bytes);
}

bool containsNonHexDigit(QStringView key) {
    return containsNonHexByte(key.toUtf8());
}

} // namespace tonwick
