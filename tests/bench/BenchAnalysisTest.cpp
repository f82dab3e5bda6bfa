/*
 * Runs the analysis benchmark as a child process on a file whose name is not valid UTF-8, and
 * parses the JSON it prints back into an AudioAuthenticity.
 */
#include "analysis/AudioAuthenticity.h"
#include "platform/files/LocalFile.h"
#include "platform/json/JsonCoding.h"
#include "platform/json/JsonReader.h"
#include "platform/work/ChildProcess.h"
#include "support/AudioFixtures.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

namespace tonwick {
namespace {

TEST(BenchAnalysis, FileArgumentsAreRawBytes) {
    const QString made = test::testRoot() + "/tone.flac";
    test::makeAudioFixture(made, test::lavfi("sine=frequency=1100:duration=1") + QStringList{"-c:a", "flac"});
    // "café.flac" in Latin-1: not UTF-8.
    const QByteArray file = QFile::encodeName(test::testRoot()) + "/caf\xe9.flac";
    // Renamed through the C call with raw bytes, since a QString encoded as UTF-8 can't produce a
    // lone 0xE9.
    ASSERT_EQ(::rename(QFile::encodeName(made).constData(), file.constData()), 0);

    Pipe pipe = openPipe();
    const std::string bench =
        QFile::encodeName(test::buildFolder() + "/bench/tonwick-bench-analysis").toStdString();
    ChildProcess child =
        ChildProcess::spawn(bench, {"--json", file.toStdString()}, pipe.writeEnd.get(), STDERR_FILENO);
    // Our copy of the write end must go, or the read below never sees end of file. Reading comes
    // before waiting because a child blocked on a full pipe would not exit.
    pipe.writeEnd = FileDescriptor();
    const QByteArray output = readAll(pipe.readEnd.get(), "the benchmark's output");
    EXPECT_TRUE(child.waitUntilExited());
    child.reap();
    ::unlink(file.constData());

    const auto report =
        AudioAuthenticity::fromJson(json::readJson(std::string_view(output.constData(), output.size())));
    EXPECT_EQ(report.codec, "FLAC");
    EXPECT_TRUE(report.integratedLoudness);
}

} // namespace
} // namespace tonwick
