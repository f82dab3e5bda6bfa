#pragma once
// The file a download is written into: a new file whose write failures keep the file-system error (path and
// system error, such as "No space left on device"), so the download can throw it in place of the transport's
// generic failure.

#include "platform/files/LocalFile.h"

#include <QByteArray>
#include <QIODevice>

#include <exception>

namespace tonwick::QorvelSelfUpdater {

class DownloadFile : public QIODevice {
public:
    // Creates the file, which must not exist; throws std::filesystem::filesystem_error.
    explicit DownloadFile(QByteArray path);

    // Throws the error of the first failed write, if one failed.
    void rethrowWriteFailure() const;

    // Closes the file; throws the write's or the closing's std::filesystem::filesystem_error.
    void finish();

protected:
    qint64 readData(char* data, qint64 maximumSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    QByteArray path_;
    FileDescriptor file_;
    std::exception_ptr failure_;
};

} // namespace tonwick::QorvelSelfUpdater
