#pragma once
// Fixtures for the analysis-run and rip-folder tests: small files, a hold on a work queue that keeps its next
// closures waiting until released, and a count of this process's children.

#include "platform/WorkQueue.h"
#include "support/AudioFixtures.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>

#include <future>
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

// Keeps the queue busy from construction until release() or destruction, so that closures submitted
// meanwhile wait behind it.
class QueueHold {
public:
    explicit QueueHold(WorkQueue& queue) {
        auto released = released_.get_future().share();
        queue.submit([released] { released.wait(); });
    }
    ~QueueHold() { release(); }
    void release() {
        if (!done_) {
            done_ = true;
            released_.set_value();
        }
    }

private:
    std::promise<void> released_;
    bool done_ = false;
};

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
