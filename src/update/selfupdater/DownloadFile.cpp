/*
 * Acts as a write-only target for a download: the first failed write is stored as an exception,
 * later writes are refused, and finish() or rethrowWriteFailure() throws the stored error to the
 * caller.
 */
#include "update/selfupdater/DownloadFile.h"

#include <utility>

namespace tonwick::QorvelSelfUpdater {

DownloadFile::DownloadFile(QByteArray path)
    : path_(std::move(path))
    , file_(createNewFile(path_)) {
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

void DownloadFile::rethrowWriteFailure() const {
    if (failure_)
        std::rethrow_exception(failure_);
}

void DownloadFile::finish() {
    // Checked before closing, so a file with a failed write never counts as finished.
    rethrowWriteFailure();
    file_.close(path_);
    QIODevice::close();
}

qint64 DownloadFile::readData(char*, qint64) {
    return -1;
}

qint64 DownloadFile::writeData(const char* data, qint64 size) {
    if (failure_)
        return -1;
    try {
        writeAll(file_.get(), QByteArrayView(data, size), path_);
    } catch (const std::exception& error) {
        // QIODevice signals failure only by -1, so the full exception is kept here for later.
        failure_ = std::current_exception();
        setErrorString(QString::fromLocal8Bit(error.what()));
        return -1;
    }
    return size;
}

} // namespace tonwick::QorvelSelfUpdater
