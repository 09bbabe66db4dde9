/*
 * Funnels every change to the disk (positioned writes, truncation, whole-file writes, renames,
 * removals) through counted calls, and turns OS failures into dbf::Error. A shared process-wide
 * state holds the write counter, the sync counter and an armed fault. Each counted call bumps the
 * counter before it touches the disk. When the count hits the armed number, that call does not
 * happen and either throws or exits the process. Renames and removals also flush the parent
 * directory, so the changed entry reaches the disk.
 */
#include "durable.h"

#include "error.h"
#include "oserror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbf::durable {

namespace {

QString osError() {
    return osErrorText(errno);
}

struct FaultState {
    long long count = 0;
    long long syncs = 0;
    long long armedAt = 0; // 0: off
    faults::Mode mode = faults::Mode::Fail;
    // The environment is read once, on the first use of state(). Any mode text other than "fail"
    // means a crash.
    FaultState() {
        const QByteArray at = qgetenv("VELMORA_FAULT_AT");
        if (!at.isEmpty()) {
            armedAt = at.toLongLong();
            mode = qgetenv("VELMORA_FAULT_MODE") == "fail" ? faults::Mode::Fail : faults::Mode::Crash;
        }
    }
};

FaultState& state() {
    static FaultState s;
    return s;
}

// Counts one write; acts on an armed fault before the write happens.
void countWrite(const QString& what) {
    FaultState& s = state();
    ++s.count;
    // An armedAt of 0 or below means off. The armed number is compared with the count since the
    // start or since the last resetCount, so tests reset first and then arm.
    if (s.armedAt <= 0 || s.count != s.armedAt)
        return;
    if (s.mode == faults::Mode::Crash)
        ::_exit(faults::kCrashExitCode);
    throw Error(QStringLiteral("Írási hiba (próba): %1").arg(what));
}

} // namespace

void writeAt(int fd, const char* data, size_t size, off_t offset, const QString& path) {
    countWrite(path);
    while (size > 0) {
        // pwrite may write fewer bytes than asked. The loop moves data and offset forward until
        // everything is written, and it retries when a signal interrupts the call.
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error(QStringLiteral("Nem írható a(z) %1 állomány: %2").arg(path, osError()));
        }
        data += n;
        size -= size_t(n);
        offset += n;
    }
}

void truncate(int fd, off_t size, const QString& path) {
    countWrite(path);
    if (::ftruncate(fd, size) != 0)
        throw Error(QStringLiteral("Nem írható a(z) %1 állomány: %2").arg(path, osError()));
}

void sync(int fd, const QString& path) {
    ++state().syncs;
    // fdatasync reports EINVAL for a descriptor that cannot be synchronised. That case is let
    // through rather than treated as a failed flush.
    if (::fdatasync(fd) != 0 && errno != EINVAL)
        throw Error(QStringLiteral("Nem írható lemezre a(z) %1 állomány: %2").arg(path, osError()));
}

void writeFile(const QString& path, const char* data, size_t size) {
    const int fd = openPrivate(path, O_WRONLY | O_TRUNC);
    if (fd < 0)
        throw Error(QStringLiteral("Nem hozható létre a(z) %1 állomány: %2").arg(path, osError()));
    try {
        writeAt(fd, data, size, 0, path);
        sync(fd, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

void renameOver(const QString& from, const QString& to) {
    countWrite(to);
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw Error(QStringLiteral("Nem nevezhető át a(z) %1 állomány: %2").arg(from, osError()));
    // The rename alone changes only the directory entry, and flushing the directory makes that
    // change last.
    syncDirectory(QFileInfo(to).absolutePath());
}

void remove(const QString& path) {
    // A missing file returns before counting, so removing an absent file does not move the fault
    // counter.
    if (!QFileInfo::exists(path))
        return;
    countWrite(path);
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        throw Error(QStringLiteral("Nem törölhető a(z) %1 állomány: %2").arg(path, osError()));
    syncDirectory(QFileInfo(path).absolutePath());
}

int openPrivate(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CREAT | O_CLOEXEC, kPrivateFileMode);
    if (fd >= 0) {
        // fchmod's result is ignored, and errno is restored so that the ignored call leaves no
        // trace in errno.
        const int saved = errno;
        ::fchmod(fd, kPrivateFileMode); // another account's file keeps its rights: we cannot change them
        errno = saved;
    }
    return fd;
}

void syncDirectory(const QString& directory) {
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return; // nothing to flush through; the rename itself has happened
    ::fsync(fd);
    ::close(fd);
}

namespace faults {

void arm(long long atWrite, Mode mode) {
    // Arming does not reset the count. The fault fires when the running count equals atWrite.
    state().armedAt = atWrite;
    state().mode = mode;
}

void disarm() {
    state().armedAt = 0;
}

long long writes() {
    return state().count;
}

long long syncs() {
    return state().syncs;
}

void resetCount() {
    state().count = 0;
    state().syncs = 0;
}

} // namespace faults

} // namespace dbf::durable
