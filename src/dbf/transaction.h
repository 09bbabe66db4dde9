#pragma once

#include "header.h"
#include "journal.h"
#include "mdxlive.h"

#include <QString>
#include <initializer_list>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace dbf {

class Table;

// One write across several open tables of one directory that happens whole or not at all:
//
//     dbf::Transaction tx({&lap, &elrend, &lapb});
//     ... posts, inserts, updates, deletes as usual ...
//     tx.commit();   // the destructor rolls back when commit() was not reached
//
// Before the first change of a row (or of a table's header or length) reaches a table file, its
// before-image is written to the journal (velmora.jnl in the tables' directory) and flushed. Commit
// flushes the tables and removes the journal; rollback puts the rows back in memory, in the files and
// in the tags. A process that dies leaves the journal for recoverJournal(). empty(), and a pack() that
// writes the table whole (see Table::packsInPlace), are refused inside a transaction. The tables must
// outlive the transaction.
class Transaction {
public:
    Transaction(std::initializer_list<Table*> tables);
    // `single`: the one write of one table that the table makes atomic by itself; its rollback leaves the
    // table's cursor and pending edit as the failed write left them.
    explicit Transaction(const std::vector<Table*>& tables, bool single = false);
    ~Transaction();

    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws dbf::Error when the tables cannot be flushed; the transaction is then rolled back by the
    // destructor (or by rollback()).
    void commit();
    void rollback();
    bool active() const { return !m_finished; }

private:
    friend class Table;

    struct Saved {
        Table* table = nullptr;
        QString name; // file name in the directory
        bool touched = false;
        // The table as it was when the transaction first touched it.
        Header header;
        size_t rowBytes = 0;
        off_t fileSize = 0;
        uint32_t liveCount = 0;
        uint32_t writtenCount = 0;
        char writtenDate[3] = {0, 0, 0};
        std::string headBytes;
        std::string tailBytes;
        std::unordered_map<uint32_t, std::string> rows;
        // The table's index file, once the transaction writes to it.
        bool indexTouched = false;
        QString indexName;
        QString indexPath;
        uint64_t indexSize = 0;
        std::unordered_map<uint64_t, std::string> indexBlocks; // before-images by offset
    };

    // Called by Table before a row's bytes change in memory, and before any write to its file.
    void touchRow(Table& table, uint32_t recno);
    void beforeFileWrite(Table& table);
    // Before changed blocks of a table's index file are written: their before-images and the file's
    // length before the transaction go to the journal first.
    void beforeIndexWrite(Table& table, const std::vector<mdx::BlockWrite>& writes, uint64_t sizeBefore);
    void journalIndexBlocks(Saved& s, const std::vector<mdx::BlockWrite>& writes, uint64_t sizeBefore);

    Saved& saved(Table& table);
    void touchTable(Saved& s);
    void flushJournal();
    void restoreMemory(Saved& s);
    void restoreFile(Saved& s);
    void restoreIndexFile(Saved& s);
    void finish();
    void closeJournal();

    QString m_directory;
    QString m_journalPath;
    std::vector<Saved> m_saved;
    std::string m_pending; // journal records not yet on disk
    int m_journalFd = -1;
    bool m_journalCreated = false; // some change may have reached a table file
    off_t m_journalSize = 0;
    bool m_finished = false;
    bool m_single = false;
};

} // namespace dbf
