#pragma once
// The SHA-256 checksum of a release archive: its published form and the check of a downloaded file.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <stop_token>

namespace tonwick::QorvelSelfUpdater {

// Exactly 64 ASCII hexadecimal digits, either case.
bool isWellFormedSHA256(QStringView text);

// Reads the open file from its current position to the end in chunks of 1 MiB and throws
// QorvelSelfUpdaterError::checksum unless its SHA-256 digest is `expected`, compared without regard to case.
// Before each chunk is hashed a stopped token ends the check with CancellationError; read errors propagate.
// `name` names the file in errors.
void verifyChecksumOfOpenFile(int descriptor, const QByteArray& name, const QString& expected,
                              std::stop_token token = {});

// The same for the file at the file URL, opened and closed here; an open error propagates.
void verifyArchiveChecksum(const QUrl& file, const QString& expected, std::stop_token token = {});

} // namespace tonwick::QorvelSelfUpdater
