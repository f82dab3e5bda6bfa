/*
 * Checks the two forms a path kept as raw bytes can take: a file URL that must turn back into the
 * same bytes, and a text that still shows each byte that is not valid UTF-8. Both tests run a
 * table that mixes valid UTF-8 with bytes that are not.
 */
#include "platform/files/LocalPath.h"

#include <gtest/gtest.h>

namespace tonwick {
namespace {

TEST(LocalPath, RoundTripsPathsThatAreNotUtf8) {
    const struct {
        QByteArray path;
        const char* url;
    } cases[] = {
        {"/home/a/My Music/x.flac", "file:///home/a/My%20Music/x.flac"},
        {"/tmp/caf\xc3\xa9.flac", "file:///tmp/caf%C3%A9.flac"},
        {"/tmp/caf\xe9.flac", "file:///tmp/caf%E9.flac"},
        {"/tmp/100%/#1?.wav", "file:///tmp/100%25/%231%3F.wav"},
    };
    // Escapes stand for single bytes, so é gives %C3%A9 when stored as UTF-8 and %E9 when stored
    // as one Latin-1 byte. Neither may turn into the other on the way.
    for (const auto& example : cases) {
        const QUrl url = fileUrlFromPathBytes(example.path);
        EXPECT_EQ(url.toString(QUrl::FullyEncoded).toStdString(), example.url);
        EXPECT_EQ(localPathBytes(url), example.path);
        EXPECT_EQ(localPathBytes(QUrl(QString::fromLatin1(example.url))), example.path);
    }
}

// A byte outside valid UTF-8 becomes a NUL and two uppercase hex digits. A Unix path cannot
// contain NUL, so the mark cannot be mistaken for part of a name. E2 82 78 gives NUL E2, NUL 82
// and a plain x.
TEST(LocalPath, LosslessTextKeepsUtf8AndMarksEveryOtherByte) {
    const QString nul(QChar(u'\0'));
    const struct {
        QByteArray path;
        QString text;
    } cases[] = {
        {"Disc 1/01 Track.flac", "Disc 1/01 Track.flac"},
        {"\xc3\x96l & \xc3\x9c/\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80.flac", "Öl & Ü/ß € 😀.flac"},
        {"caf\xe9.flac", "caf" + nul + "E9.flac"},
        {"caf\xe8.flac", "caf" + nul + "E8.flac"},
        {"a\x0f\x7f", "a\x0f\x7f"},
        {"\xc3", nul + "C3"},                                                    // cut short
        {"\xc0\x80", nul + "C0" + nul + "80"},                                   // overlong
        {"\xed\xa0\x80", nul + "ED" + nul + "A0" + nul + "80"},                  // a surrogate
        {"\xf4\x90\x80\x80", nul + "F4" + nul + "90" + nul + "80" + nul + "80"}, // beyond U+10FFFF
        {"\xe2\x82x", nul + "E2" + nul + "82x"},
        {"", ""},
    };
    for (const auto& example : cases)
        EXPECT_EQ(losslessPathText(example.path), example.text) << example.path.toHex().toStdString();
}

} // namespace
} // namespace tonwick
