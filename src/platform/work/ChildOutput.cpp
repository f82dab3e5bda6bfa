/*
 * Waits with poll on a child's two pipes at once, so one thread can hand standard output to its
 * caller and move standard error to the log between reads. Callers read until readSome returns 0,
 * then call copyErrorsToEnd for the rest of the log.
 */
#include "platform/work/ChildOutput.h"

#include "platform/files/LocalFile.h"

#include <poll.h>

#include <cerrno>
#include <system_error>

namespace tonwick {

ChildOutput::ChildOutput(int output, int errors, int log, QByteArray logName, std::int64_t logLimit)
    : output_(output)
    , errors_(errors)
    , log_(log)
    , logName_(std::move(logName))
    , logLimit_(logLimit)
    , buffer_(65536) {}

std::size_t ChildOutput::readSome(char* buffer, std::size_t size) {
    for (;;) {
        pollfd streams[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
        // An ended stream keeps reporting itself ready, so it leaves the poll set; otherwise this
        // loop would spin.
        if (::poll(streams, errorsEnded_ ? 1 : 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "cannot wait for the program's output");
        }
        if (!errorsEnded_ && streams[1].revents != 0)
            copyErrors();
        if (streams[0].revents != 0)
            return tonwick::readSome(output_, buffer, size, "the program's output");
    }
}

void ChildOutput::enlargeOutputBuffer(int bytes) const {
    enlargePipeBuffer(output_, bytes);
}

void ChildOutput::copyErrorsToEnd() {
    while (!errorsEnded_)
        copyErrors();
}

void ChildOutput::copyErrors() {
    const std::size_t count = tonwick::readSome(errors_, buffer_.data(), buffer_.size(), "the program's log");
    if (count == 0) {
        errorsEnded_ = true;
        return;
    }
    // Tested before the write: with 65536 of 100000 bytes logged, a chunk of 40000 throws and none
    // of it is written.
    if (logged_ + static_cast<std::int64_t>(count) > logLimit_)
        throw ChildLogLimitExceeded();
    writeAll(log_, QByteArrayView(buffer_.data(), static_cast<qsizetype>(count)), logName_);
    logged_ += static_cast<std::int64_t>(count);
}

} // namespace tonwick
