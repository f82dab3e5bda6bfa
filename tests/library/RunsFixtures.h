#pragma once
// Fixtures for the analysis-run and rip-folder tests: small files and a count of this process's children.

#include "support/AudioFixtures.h"
#include "support/QtPrinters.h"
#include "support/QueueHold.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace tonwick::test {

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The number of live child processes of this process, over all its threads.
inline int childProcessCount() {
    int count = 0;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray children = readFile("/proc/self/task/" + task + "/children").trimmed();
        if (!children.isEmpty())
            count += static_cast<int>(children.split(' ').size());
    }
    return count;
}

} // namespace tonwick::test
