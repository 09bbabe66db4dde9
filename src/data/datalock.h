#pragma once

#include <QString>
#include <memory>

// One program per Data directory: an exclusive OS lock on a file in the directory, held for the whole
// run. The lock goes with the process, so a crashed program never leaves the directory locked.
class DataLock {
public:
    // The lock on `directory`, or nullptr when another program holds it. Throws std::runtime_error
    // (Hungarian text) when the lock file cannot be made.
    static std::unique_ptr<DataLock> acquire(const QString& directory);
    ~DataLock();
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;

    static constexpr const char* kFileName = "velmora.lck";
    // What a second start is told before it ends.
    static QString refusedMessage();

    struct Key {
        explicit Key() = default;
    };
    DataLock(Key, int fd) : m_fd(fd) {} // only acquire() makes one

private:
    int m_fd;
};
