/*
 * Feeds property lists to decodeTableOfContents and compares the decoded table, or the message of
 * the PropertyListError, with expectations written by hand. The builders nest XML fragments from
 * the track entry up to the root, so a case spells out little more than the part it varies. Most
 * fixtures go through expectBothForms, which demands the same outcome from the XML and the binary
 * form; the last test passes raw bytes directly.
 */
#include "cd/TableOfContentsDecoder.h"

#include "support/DiscFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace tonwick {
namespace {

using Table = InspectorDiscSource::TableOfContents;

// A complete entry without the optional pre-emphasis key. Being valid, it lets a case fail for
// another reason: a broken entry after it, or bytes cut off.
const QByteArray audioTrack = "<dict><key>Data</key><false/><key>Point</key><integer>1</integer>"
                              "<key>Start Block</key><integer>150</integer></dict>";

// `leadout` is a whole key and value pair, so an empty string leaves the key out. `tracks` is the
// value element itself, with its own array tags.
QByteArray session(const QByteArray& leadout, const QByteArray& tracks) {
    return "<dict>" + leadout + "<key>Track Array</key>" + tracks + "</dict>";
}

// Takes the array's elements one after another; an empty string makes an empty array, not a
// missing key.
QByteArray withSessions(const QByteArray& sessions) {
    return test::propertyListXML("<dict><key>Sessions</key><array>" + sessions + "</array></dict>");
}

// The session around the entry is valid, so decoding gets as far as the track. Several entries can
// be passed joined together.
QByteArray withTrack(const QByteArray& track) {
    return withSessions(
        session("<key>Leadout Block</key><integer>20000</integer>", "<array>" + track + "</array>"));
}

// Each fixture is decoded as written and converted to the binary form.
void expectBothForms(const QByteArray& xml, const std::function<void(QByteArrayView)>& check) {
    // The check runs twice for each fixture, so it must not depend on state left by its first run.
    check(xml);
    check(test::binaryPropertyList(xml));
}

// First Track and Session Number have no counterpart in the expected table: their presence must
// not disturb decoding.
TEST(TableOfContentsDecoder, ReadsTheKeysOfEverySessionAndTrack) {
    const QByteArray xml = withSessions(
        "<dict><key>First Track</key><integer>1</integer><key>Leadout Block</key><integer>20000</integer>"
        "<key>Track Array</key><array>"
        "<dict><key>Data</key><false/><key>Point</key><integer>1</integer><key>Start Block</key>"
        "<integer>150</integer><key>Pre-Emphasis Enabled</key><true/><key>Session Number</key>"
        "<integer>1</integer></dict>"
        "<dict><key>Data</key><false/><key>Point</key><integer>2</integer><key>Start Block</key>"
        "<integer>-75</integer></dict>"
        "</array></dict>"
        "<dict><key>Leadout Block</key><integer>9000000000</integer><key>Track Array</key><array>"
        "<dict><key>Data</key><true/><key>Point</key><integer>3</integer><key>Start Block</key>"
        "<integer>31400</integer><key>Pre-Emphasis Enabled</key><false/></dict>"
        "</array></dict>");
    // A track lists number, start block, data flag and pre-emphasis. Point 2 has no pre-emphasis
    // key and becomes nullopt, while point 3 has an explicit false, so the two stay distinct. The
    // start of -75 must keep its sign, and the lead-out of 9000000000 needs more than 32 bits.
    const Table expected{{{20000, {{1, 150, false, true}, {2, -75, false, std::nullopt}}},
                          {9000000000, {{3, 31400, true, false}}}}};
    expectBothForms(xml, [&](QByteArrayView bytes) { EXPECT_EQ(decodeTableOfContents(bytes), expected); });
}

// An empty array is valid, unlike a missing Sessions key, which the next test expects to be
// refused.
TEST(TableOfContentsDecoder, AnEmptySessionListIsATable) {
    expectBothForms(withSessions(""), [](QByteArrayView bytes) {
        EXPECT_TRUE(decodeTableOfContents(bytes).sessions.isEmpty());
    });
}

TEST(TableOfContentsDecoder, RefusesMissingKeysAndOtherTypes) {
    const QByteArray leadout = "<key>Leadout Block</key><integer>20000</integer>";
    struct Case {
        const char* name;
        QByteArray xml;
        // A part of the expected error text, not the whole of it.
        const char* message;
    };
    // Each case breaks one thing in an otherwise acceptable list, so the message can be tied to
    // that fault. Positions in messages count from 1: the entry after audioTrack is reported as
    // "session 1, track entry 2".
    const Case cases[] = {
        {"root is an array", test::propertyListXML("<array/>"), "root: expected a dictionary"},
        {"no sessions", test::propertyListXML("<dict/>"), "key 'Sessions' not found"},
        {"sessions a dictionary", test::propertyListXML("<dict><key>Sessions</key><dict/></dict>"),
         "key 'Sessions': expected an array"},
        {"session not a dictionary", withSessions("<integer>1</integer>"),
         "session 1: expected a dictionary"},
        {"no lead-out", withSessions(session("", "<array/>")), "key 'Leadout Block' not found"},
        {"lead-out a string",
         withSessions(session("<key>Leadout Block</key><string>20000</string>", "<array/>")),
         "key 'Leadout Block': expected an integer"},
        {"lead-out a real", withSessions(session("<key>Leadout Block</key><real>20000</real>", "<array/>")),
         "key 'Leadout Block': expected an integer"},
        {"no track array", withSessions("<dict>" + leadout + "</dict>"), "key 'Track Array' not found"},
        {"track entry not a dictionary", withTrack("<true/>"), "track entry 1: expected a dictionary"},
        {"no data flag",
         withTrack("<dict><key>Point</key><integer>1</integer><key>Start Block</key><integer>150</integer>"
                   "</dict>"),
         "key 'Data' not found"},
        {"data flag an integer",
         withTrack("<dict><key>Data</key><integer>0</integer><key>Point</key><integer>1</integer>"
                   "<key>Start Block</key><integer>150</integer></dict>"),
         "key 'Data': expected a Boolean"},
        {"point a string",
         withTrack("<dict><key>Data</key><false/><key>Point</key><string>1</string><key>Start Block</key>"
                   "<integer>150</integer></dict>"),
         "key 'Point': expected an integer"},
        {"no start block",
         withTrack("<dict><key>Data</key><false/><key>Point</key><integer>1</integer></dict>"),
         "key 'Start Block' not found"},
        {"pre-emphasis a string",
         withTrack("<dict><key>Data</key><false/><key>Point</key><integer>1</integer><key>Start Block</key>"
                   "<integer>150</integer><key>Pre-Emphasis Enabled</key><string>NO</string></dict>"),
         "key 'Pre-Emphasis Enabled': expected a Boolean"},
        {"second track entry broken",
         withTrack(audioTrack + "<dict><key>Data</key><false/><key>Point</key><integer>2</integer></dict>"),
         "session 1, track entry 2: key 'Start Block' not found"},
    };
    for (const Case& c : cases) {
        expectBothForms(c.xml, [&](QByteArrayView bytes) {
            try {
                decodeTableOfContents(bytes);
                // Reached when nothing was thrown; without it, a wrongly accepted list would pass
                // unnoticed.
                ADD_FAILURE() << c.name << ": decoded";
            } catch (const PropertyListError& error) {
                // Searching for a substring leaves room for text around it, such as the session
                // and track position before a key's message.
                EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                    << c.name << ": " << error.what();
            }
        });
    }
}

TEST(TableOfContentsDecoder, RefusesBytesThatAreNoPropertyList) {
    // Made from a valid list, so half of it fails because of the cut and not because of its
    // content.
    const QByteArray binary = test::binaryPropertyList(withTrack(audioTrack));
    // The last case starts with the binary format's signature, so recognising the signature is not
    // enough to accept the bytes.
    const QByteArray cases[] = {"",
                                "not a property list",
                                "{\"Sessions\": []}",
                                withTrack(audioTrack).left(120),
                                binary.left(binary.size() / 2),
                                QByteArray("bplist00") + QByteArray(40, '\xff')};
    for (const QByteArray& bytes : cases)
        EXPECT_THROW(decodeTableOfContents(bytes), PropertyListError) << bytes.toStdString();
}

} // namespace
} // namespace tonwick
