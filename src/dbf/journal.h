#pragma once

#include "error.h"

#include <QString>
#include <QStringList>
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
    bool isIdentity = false; // `bytes` identify the file's state before (see appendIdentity), `offset` its length
};

// A byte range of a file as it is when a transaction first touches it.
struct Sample {
    uint64_t offset = 0;
    std::string_view bytes;
};

// Appends one encoded record to `out`.
void appendRange(std::string& out, const QString& table, uint64_t offset, std::string_view bytes);
void appendSize(std::string& out, const QString& table, uint64_t size);
// What identifies the file's state when the transaction first touches it: its length and the checksums of
// some of its ranges (a table's header, first and last row; an index file's first and last block).
// Recovery puts before-images back only onto a file that, with them, gives these ranges again.
void appendIdentity(std::string& out, const QString& file, uint64_t size, const std::vector<Sample>& samples);

// An identity record's ranges: where each lay and the checksum of its bytes. False when it is malformed.
struct SampleSum {
    uint64_t offset = 0;
    uint64_t length = 0;
    uint32_t sum = 0;
};
bool decodeIdentity(std::string_view bytes, std::vector<SampleSum>& out);
uint32_t checksum(std::string_view bytes); // the journal's CRC-32

// Decodes records up to the first one that is torn or damaged.
std::vector<Entry> decode(std::string_view data);

// Writes the before-images of `entries` for one table back through `fd` and cuts the file to its old
// length, then flushes it. Writing them twice gives the same file, so a recovery may be repeated.
void restore(int fd, const QString& path, const std::vector<const Entry*>& entries);

} // namespace dbf::journal

namespace dbf {

// A journal that does not belong to the files it names (another directory's, written by hand, or its files
// changed since): nothing of it was written back, and it was kept aside under another name.
class ForeignJournal : public Error {
public:
    ForeignJournal(const QString& message, const QString& keptAs, const QStringList& tables)
        : Error(message), m_keptAs(keptAs), m_tables(tables) {}
    const QString& keptAs() const { return m_keptAs; }
    const QStringList& tables() const { return m_tables; } // the table files it names
private:
    QString m_keptAs;
    QStringList m_tables;
};

// Rolls back a journal left in `directory` by a transaction that did not finish (the process died):
// every table it names is put back as it was before the transaction, then the journal is removed.
// Call it before any table of the directory is opened. A table file that is gone is skipped. Throws
// ForeignJournal when a record does not fit its file (see appendIdentity), after keeping the journal
// aside; dbf::Error when a table cannot be written (the journal then stays for the next attempt).
void recoverJournal(const QString& directory);

} // namespace dbf
