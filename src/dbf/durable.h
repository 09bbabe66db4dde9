#pragma once

#include <QString>
#include <cstddef>
#include <sys/types.h>

// Every write the engine makes to disk goes through these functions, so that a write is counted in one
// place: tests inject a failure or a crash at the Nth write and check that the files stay whole.
namespace dbf::durable {

// Writes all bytes at `offset`; throws dbf::Error naming `path` on failure.
void writeAt(int fd, const char* data, size_t size, off_t offset, const QString& path);
// Cuts or extends the file; throws dbf::Error naming `path`.
void truncate(int fd, off_t size, const QString& path);
// Flushes the file's data to the disk (a commit point); throws dbf::Error naming `path`.
void sync(int fd, const QString& path);
// Writes a whole new file and flushes it; throws dbf::Error. An existing file is replaced.
void writeFile(const QString& path, const char* data, size_t size);
// Renames `from` over `to` in one step and flushes the directory; throws dbf::Error.
void renameOver(const QString& from, const QString& to);
// Removes a file if it exists and flushes its directory; throws dbf::Error when it stays.
void remove(const QString& path);
// Flushes a directory entry list (after a create, rename or remove in it).
void syncDirectory(const QString& directory);

// Opens `path` with O_CREAT and `flags` as a file private to the account (0600: the tables hold health
// data); an existing file written anew is narrowed to 0600 too. -1 with errno set on failure.
int openPrivate(const QString& path, int flags);
constexpr unsigned kPrivateFileMode = 0600;

// Fault injection. The counter counts every call above that changes the disk (writeAt, truncate,
// writeFile, renameOver, remove); sync calls are not counted. When the count reaches the armed number,
// that call does nothing and either throws dbf::Error (Mode::Fail) or ends the process at once with
// exit code 86 (Mode::Crash), as a power cut or a kill would. The environment variables
// VELMORA_FAULT_AT=N and VELMORA_FAULT_MODE=fail|crash arm it for a whole process.
namespace faults {
enum class Mode { Fail, Crash };
constexpr int kCrashExitCode = 86;
void arm(long long atWrite, Mode mode);
void disarm();
long long writes(); // counted so far in this process
long long syncs();  // calls of sync() so far: the data flushes a piece of work costs
void resetCount();  // both counters
} // namespace faults

} // namespace dbf::durable
