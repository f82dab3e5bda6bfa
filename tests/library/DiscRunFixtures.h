#pragma once
// Fixtures of the audio-CD run tests: BIN/CUE images of sine tracks mounted through the real helper, the
// temporary track folders a run leaves, and a track file fed through a named pipe so that a copy can be held
// part-way.

#include "cd/InspectorDiscSource.h"
#include "support/CddaMount.h"
#include "support/DiscImages.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tonwick::test {

// An image of one sine track per length (seconds; pitches 440, 550, 660 … Hz) written to folder/<name>.bin
// and .cue, mounted at folder/<volume>.
inline std::unique_ptr<CddaMount> mountDiscImage(const QString& folder, const QString& name,
                                                 const QString& volume, const QList<double>& seconds) {
    QList<DiscImageTrack> tracks;
    for (qsizetype index = 0; index < seconds.size(); ++index)
        tracks.append(
            {cdAudio(
                 QStringLiteral("sine=frequency=%1:duration=%2").arg(440 + 110 * index).arg(seconds[index])),
             false, false});
    const DiscImage image = writeDiscImage(folder, name, tracks);
    return std::make_unique<CddaMount>(image.cuePath, folder + "/" + volume);
}

inline InspectorDiscSource discAt(const CddaMount& mount) {
    return readDisc(QUrl::fromLocalFile(mount.mountPoint()));
}

// The "Tonwick-CD-" folders in the temporary folder.
inline QStringList temporaryTrackFolders() {
    return QDir(QDir::tempPath()).entryList({"Tonwick-CD-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// A named pipe in place of a track file. A writer thread opens it once the copy does and writes what the
// test feeds it; finish() ends the data. A write after the reader has gone fails instead of ending the test.
class PipedTrack {
public:
    explicit PipedTrack(QString path)
        : path_(std::move(path)) {
        std::signal(SIGPIPE, SIG_IGN);
        if (::mkfifo(QFile::encodeName(path_).constData(), 0600) != 0)
            throw std::runtime_error("cannot make the pipe " + path_.toStdString());
        writer_ = std::thread([this] { write(); });
    }

    ~PipedTrack() {
        {
            std::lock_guard lock(mutex_);
            chunks_.clear();
            finished_ = true;
        }
        changed_.notify_all();
        // A writer still waiting for a reader is let through by this one, which never waits itself.
        const int unblock = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer_.join();
        if (unblock >= 0)
            ::close(unblock);
        QFile::remove(path_);
    }

    PipedTrack(const PipedTrack&) = delete;
    PipedTrack& operator=(const PipedTrack&) = delete;

    const QString& path() const { return path_; }

    void feed(QByteArray bytes) {
        {
            std::lock_guard lock(mutex_);
            chunks_.push_back(std::move(bytes));
        }
        changed_.notify_all();
    }

    void finish() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
    }

private:
    void write() {
        QFile pipe(path_);
        if (!pipe.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        for (;;) {
            QByteArray chunk;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return finished_ || !chunks_.empty(); });
                if (chunks_.empty())
                    return;
                chunk = std::move(chunks_.front());
                chunks_.pop_front();
            }
            if (pipe.write(chunk) != chunk.size())
                return;
        }
    }

    QString path_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QByteArray> chunks_;
    bool finished_ = false;
    std::thread writer_;
};

} // namespace tonwick::test
