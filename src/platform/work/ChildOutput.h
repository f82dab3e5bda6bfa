#pragma once
// The two output streams of a child program read on one thread: standard output goes to the caller while
// standard error is copied meanwhile into a log file, so that neither pipe can fill and stall the child while
// the other one waits. The log is bounded, and a failed write of it is reported, never lost.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tonwick {

// The child wrote more to its standard error than the log may hold.
struct ChildLogLimitExceeded : std::runtime_error {
    ChildLogLimitExceeded()
        : std::runtime_error("the program's log exceeded its limit") {}
};

class ChildOutput {
public:
    // Reads the pipes `output` and `errors` and appends what arrives on `errors` to the open file `log`,
    // which `logName` names in errors. The descriptors stay the caller's.
    ChildOutput(int output, int errors, int log, QByteArray logName, std::int64_t logLimit);

    // Up to `size` bytes of standard output, 0 at its end. Throws the file system's error when reading fails
    // or the log cannot be written, and ChildLogLimitExceeded.
    std::size_t readSome(char* buffer, std::size_t size);

    // Copies standard error to its end, which comes when the child exits; throws as readSome.
    void copyErrorsToEnd();

    // Asks for a larger standard-output pipe, so the child can run ahead while a chunk is processed.
    void enlargeOutputBuffer(int bytes) const;

private:
    void copyErrors();

    int output_;
    int errors_;
    int log_;
    QByteArray logName_;
    std::int64_t logLimit_;
    std::int64_t logged_ = 0;
    bool errorsEnded_ = false;
    std::vector<char> buffer_;
};

} // namespace tonwick
