/*
 * Turns path bytes into file URLs and back and checks that the bytes survive, even where they are
 * not valid UTF-8.
 */
#include "platform/LocalPath.h"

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
    for (const auto& example : cases) {
        const QUrl url = fileUrlFromPathBytes(example.path);
        EXPECT_EQ(url.toString(QUrl::FullyEncoded).toStdString(), example.url);
        EXPECT_EQ(localPathBytes(url), example.path);
        // Here the URL is parsed from its text, so %E9 has to come back as the single byte 0xE9.
        EXPECT_EQ(localPathBytes(QUrl(QString::fromLatin1(example.url))), example.path);
    }
}

} // namespace
} // namespace tonwick
