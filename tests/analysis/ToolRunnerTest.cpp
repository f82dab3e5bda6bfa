/*
 * Runs small shell scripts and the real ffprobe through runTool() and runToolStreaming(), and
 * checks output, error texts, cancellation and clean-up. FixtureBundle writes the scripts where
 * the runner looks for helpers, and an InspectorProcess made from that bundle carries the child
 * and the cancelled state. errorText() turns a thrown error into a string to compare;
 * processExists() and leftoverLogs() then look for a surviving process or log.
 */
#include "analysis/ToolRunner.h"

#include "platform/UserFacingError.h"
#include "platform/work/Cancellation.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace tonwick {
namespace {

using namespace std::chrono_literals;

const QString couldNotAnalyze =
    "This file couldn’t be analyzed. Check that the file is readable and try again.";
const QString decoderMissing = "The bundled audio decoder is missing. Reinstall the app and try again.";

// A bundle of the test's own whose helpers are small shell scripts.
class FixtureBundle {
public:
    FixtureBundle()
        : root_(test::testRoot() + "/Fixture.app") {
        QDir().mkpath(root_ + "/Contents/Helpers");
    }

    void addScript(const QString& name, const QByteArray& body, bool executable = true) const {
        QFile file(Bundle(root_).helperPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        // Closed before the script can run: Linux refuses to execute a file that is still open for
        // writing.
        file.close();
        file.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                       : QFile::ReadOwner | QFile::WriteOwner);
    }
    Bundle bundle() const { return Bundle(root_); }
    QString path(const QString& name) const { return root_ + "/" + name; }

private:
    QString root_;
};

QStringList leftoverLogs() {
    return QDir(test::temporaryFolder()).entryList({"qorvel-inspector-*"}, QDir::Files | QDir::Hidden);
}

// One string tells both which kind of error came and its text. Exceptions of other types pass
// through and fail the test.
QString errorText(const std::function<void()>& run) {
    try {
        run();
    } catch (const UserFacingError& error) {
        return error.message();
    } catch (const CancellationError&) {
        return "cancelled";
    }
    return "no error";
}

bool processExists(const QString& pidFile) {
    QFile file(pidFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // An empty or malformed file converts to 0, which the next line rejects: kill() takes 0 and
    // negative numbers as process groups.
    const pid_t pid = file.readAll().trimmed().toInt();
    // Signal 0 delivers nothing and just tests whether the process exists. A zombie still exists,
    // so the child must also have been reaped for this to turn false.
    return pid > 0 && ::kill(pid, 0) == 0;
}

TEST(ToolRunner, RunsTheRealProberAndReturnsItsOutput) {
    const QString wave = test::testRoot() + "/tone.wav";
    ASSERT_EQ(QProcess::execute(
                  "ffmpeg", {"-v", "quiet", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.2", wave}),
              0);
    InspectorProcess process(Bundle(test::buildFolder() + "/Tonwick.app"));
    const ToolOutput result = runTool(
        "ffprobe",
        {"-v", "error", "-print_format", "json", "-show_streams", QFile::encodeName(wave).toStdString()},
        process);
    const QJsonDocument probe = QJsonDocument::fromJson(result.output);
    EXPECT_EQ(probe["streams"][0]["codec_type"].toString(), "audio");
    EXPECT_FALSE(process.hasChild());
    EXPECT_TRUE(leftoverLogs().isEmpty());
}

TEST(ToolRunner, FailuresGiveTheirTextsAndLeaveNothingBehind) {
    FixtureBundle fixture;
    fixture.addScript("failing", "exit 1");
    fixture.addScript("killed", "kill -KILL $$");
    fixture.addScript("plain", "exit 0", false);
    // A helper that starts and then fails gives the general text, whether it ended by exit code or
    // by signal. One that can't be started, being absent or not executable, is reported as
    // missing.
    const struct {
        const char* program;
        QString expected;
    } cases[] = {
        {"failing", couldNotAnalyze},
        {"killed", couldNotAnalyze},
        {"plain", decoderMissing},
        {"absent", decoderMissing},
    };
    for (const auto& example : cases) {
        InspectorProcess process(fixture.bundle());
        EXPECT_EQ(errorText([&] { runTool(example.program, {}, process); }), example.expected)
            << example.program;
        EXPECT_FALSE(process.hasChild());
        EXPECT_TRUE(leftoverLogs().isEmpty()) << example.program;
    }
}

TEST(ToolRunner, CancelBeforeLaunchStartsNothing) {
    FixtureBundle fixture;
    // Leaves a file behind if it runs, which tells a refused launch from one that was stopped
    // quickly.
    fixture.addScript("marker", "touch \"" + QFile::encodeName(fixture.path("ran")) + "\"");
    InspectorProcess process(fixture.bundle());
    process.cancel();
    EXPECT_EQ(errorText([&] { runTool("marker", {}, process); }), "cancelled");
    EXPECT_FALSE(QFile::exists(fixture.path("ran")));
    EXPECT_TRUE(leftoverLogs().isEmpty());
}

TEST(ToolRunner, CancelWhileRunningTerminatesTheProgram) {
    FixtureBundle fixture;
    const QByteArray pidFile = QFile::encodeName(fixture.path("pid"));
    // exec replaces the shell, so the ID written before it is that of the sleep itself and no
    // second process is left to outlive a kill.
    fixture.addScript("slow", "echo $$ > \"" + pidFile + "\"\nexec sleep 30");
    InspectorProcess process(fixture.bundle());
    std::thread canceller([&] {
        // The redirection creates the file before echo fills it, so existence alone is not enough:
        // the size shows that the ID is there.
        while (!QFile::exists(fixture.path("pid")) || QFile(fixture.path("pid")).size() == 0)
            std::this_thread::sleep_for(5ms);
        process.cancel();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(errorText([&] { runTool("slow", {}, process); }), "cancelled");
    canceller.join();
    // Well under the 30 seconds of the sleep, so the program was stopped and did not just finish.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    EXPECT_FALSE(processExists(fixture.path("pid")));
    EXPECT_FALSE(process.hasChild());
    EXPECT_TRUE(leftoverLogs().isEmpty());
    EXPECT_EQ(errorText([&] { runTool("slow", {}, process); }), "cancelled") << "later launches are refused";
}

TEST(ToolRunner, LogIsReadAsWrittenWithACleanEnvironment) {
    FixtureBundle fixture;
    // Octal 351 is the byte 0xE9, which is not valid UTF-8 here; the log has to keep it unchanged.
    // readlink shows what standard input is connected to.
    fixture.addScript("noisy", "printf 'caf\\351.flac\\n' >&2\n"
                               "echo \"colour=$AV_LOG_FORCE_COLOR report=$FFREPORT\" >&2\n"
                               "readlink /proc/self/fd/0 >&2\n"
                               "printf out");
    // Set in the test's own environment, which a child would normally inherit. The empty values in
    // the expected log show that both are withheld.
    qputenv("AV_LOG_FORCE_COLOR", "1");
    qputenv("FFREPORT", "file=/tmp/report.log");
    InspectorProcess process(fixture.bundle());
    const ToolOutput result = runTool("noisy", {}, process);
    qunsetenv("AV_LOG_FORCE_COLOR");
    qunsetenv("FFREPORT");
    EXPECT_EQ(result.output, "out");
    EXPECT_EQ(result.log, QByteArray("caf\351.flac\ncolour= report=\n/dev/null\n"));
}

TEST(ToolRunner, TheProgramInheritsNoDescriptorAboveStandardError) {
    // Opened without close-on-exec, as a launcher may leave a descriptor to us.
    const QByteArray leaked = QFile::encodeName(test::testRoot() + "/leaked-descriptor");
    const int descriptor = ::open(leaked.constData(), O_RDONLY | O_CREAT, 0600);
    ASSERT_GE(descriptor, 0);
    FixtureBundle fixture;
    // $$ names the shell, so the listing shows what the program received and not what ls opened
    // for itself.
    fixture.addScript("lister", "ls -l /proc/$$/fd");
    InspectorProcess process(fixture.bundle());
    const ToolOutput result = runTool("lister", {}, process);
    ::close(descriptor);
    // Standard input is /dev/null, so finding it proves that the listing worked; without that the
    // absence below would mean nothing.
    EXPECT_TRUE(result.output.contains("/dev/null")) << result.output.toStdString();
    EXPECT_FALSE(result.output.contains("leaked-descriptor")) << result.output.toStdString();
}

TEST(ToolRunner, TheLogHasNoNameWhileTheProgramRuns) {
    // So a crash or a kill of the application leaves no log behind.
    FixtureBundle fixture;
    fixture.addScript("lister", "ls -a \"$TMPDIR\"\necho written >&2");
    InspectorProcess process(fixture.bundle());
    const ToolOutput result = runTool("lister", {}, process);
    EXPECT_FALSE(result.output.contains("qorvel-inspector-")) << result.output.toStdString();
    EXPECT_EQ(result.log, "written\n");
}

TEST(ToolRunner, AProgramThatFloodsItsLogIsStopped) {
    FixtureBundle fixture;
    const QByteArray pidFile = QFile::encodeName(fixture.path("pid"));
    // yes writes until it is stopped, so the test ends only if the runner limits the log and stops
    // the program.
    fixture.addScript("flooding", "echo $$ > \"" + pidFile + "\"\nexec yes 'a line of noise' >&2");
    InspectorProcess process(fixture.bundle());
    EXPECT_EQ(errorText([&] { runTool("flooding", {}, process); }),
              "The audio decoder wrote an unexpectedly long log, so the analysis was stopped.");
    EXPECT_FALSE(processExists(fixture.path("pid")));
    EXPECT_FALSE(process.hasChild());
    EXPECT_TRUE(leftoverLogs().isEmpty());
}

TEST(ToolRunner, AStreamingReadErrorStopsAProgramThatKeepsWriting) {
    FixtureBundle fixture;
    fixture.addScript("endless", "exec yes");
    InspectorProcess process(fixture.bundle());
    // The reader takes up to 16 bytes and throws while the program could go on for ever. The
    // exception must reach the caller with its type intact and the child must be gone.
    EXPECT_THROW(runToolStreaming("endless", {}, process,
                                  [](ChildOutput& output) {
                                      char buffer[16];
                                      output.readSome(buffer, sizeof buffer);
                                      throw std::runtime_error("malformed samples");
                                  }),
                 std::runtime_error);
    EXPECT_FALSE(process.hasChild());
    EXPECT_TRUE(leftoverLogs().isEmpty());
}

} // namespace
} // namespace tonwick
