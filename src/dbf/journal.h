#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The rollback journal of a transaction: one file in the tables' directory holding the before-image of
// every byte range a transaction changes and each table's length before it. Every record carries a
// checksum, so a record torn by a crash (never flushed, so its change never reached a table) is ignored.
namespace dbf::journal {

inline constexpr const char* kFileName = "velmora.jnl";

struct Entry {
    QString table;       // file name inside the journal's directory
    bool isSize = false; // true: `size` is the table's length before; false: `bytes` lay at `offset`
    uint64_t offset = 0; // or the length, for a size entry
    std::string bytes;
};

// Appends one encoded record to `out`.
void appendRange(std::string& out, const QString& table, uint64_t offset, std::string_view bytes);
void appendSize(std::string& out, const QString& table, uint64_t size);

// Decodes records up to the first one that is torn or damaged.
std::vector<Entry> decode(std::string_view data);

// Writes the before-images of `entries` for one table back through `fd` and cuts the file to its old
// length, then flushes it. Writing them twice gives the same file, so a recovery may be repeated.
void restore(int fd, const QString& path, const std::vector<const Entry*>& entries);

} // namespace dbf::journal

namespace dbf {

// Rolls back a journal left in `directory` by a transaction that did not finish (the process died):
// every table it names is put back as it was before the transaction, then the journal is removed.
// Call it before any table of the directory is opened. A table file that is gone is skipped. Throws
// dbf::Error when a table cannot be written (the journal then stays for the next attempt).
void recoverJournal(const QString& directory);

} // namespace dbf
