#pragma once

#include "buffer.h"
#include "expression.h"
#include "field.h"
#include "header.h"
#include "mdx.h"
#include "record.h"
#include "rowstore.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace dbf {

class OrderedIndex;
class Transaction;
namespace mdx {
class LiveIndex;
struct BlockWrite;
} // namespace mdx

struct TagInfo {
    QString name;
    QString expression;
};

enum class LocateOption { PartialKey = 1, CaseInsensitive = 2 };
using LocateOptions = int;

// One dBase table, opened exclusively (an OS lock on the file) for the lifetime of the object. Its rows are mapped
// from the file (see RowStore); every post writes the record, the header's count and date and the end-of-file byte
// through to the file at once. Tags are kept as ordered indexes in memory, and the .mdx on disk is kept current
// with them: each change rewrites the index nodes it touches when it is committed (a change of keys outside a
// transaction goes through one of its own, so rows and index pages reach the disk together). The whole .mdx is
// written when tags are added and after a pack or empty that writes the table anew (a pack in place: its leaves).
//
// Opening a large table whose .mdx is current reads only the header and the index file's header: the
// count of live rows and the tags' orders are made ready at their first use, or ahead of it on the
// engine's worker thread (prepareInBackground).
//
// The cursor moves in the order of the active tag (record order without one), skipping deleted rows and,
// while the filter is on, rows it rejects.
class Table {
public:
    enum class State { Browse, Edit, Insert };

    // Opens an existing file. Throws dbf::Error when the file is missing, locked by another open, or
    // unreadable.
    static std::unique_ptr<Table> open(const QString& path);
    // Creates a level 4 table (version 0x03, language driver 0x22) with the given fields and opens it.
    // An existing file (and its .mdx) is replaced.
    static std::unique_ptr<Table> create(const QString& path, const std::vector<FieldDef>& fields);

    ~Table(); // writes the .mdx when tags changed, releases the lock

    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const QString& path() const { return m_path; }
    QString mdxPath() const;
    const Header& header() const { return m_header; }
    const Schema& schema() const { return m_header.schema; }
    int level() const;
    int fieldIndex(QStringView name) const { return schema().indexOf(name); }
    int requireField(QStringView name) const; // throws dbf::Error naming the file and the field
    const FieldDef& field(QStringView name) const { return schema().at(requireField(name)); }

    // --- whole-table operations
    uint32_t recordCount() const;            // physical rows, deleted included
    uint32_t liveCount() const;              // rows not deleted
    RecordView record(uint32_t recno) const; // 1-based, deleted rows too
    // Drops deleted rows. When they all lie near the end (a sheet of the current month deleted), only the
    // rows from the first deleted one on are moved and written, with the index nodes that hold their
    // numbers, in a transaction (the caller's, or one of its own); otherwise the file and its .mdx are
    // written whole beside the old ones and renamed into place, which is refused inside a transaction.
    void pack();
    // Whether pack() would move only the rows after the first deleted one, and so may run inside a
    // transaction (also true when nothing is deleted: it then writes nothing). Inside a batch
    // (beginWrites) of a transaction its writes go out with the batch.
    bool packsInPlace() const;
    void empty(); // removes all rows
    // Appends every row of `source` whose fields match this table's in order (by position).
    void appendAll(const Table& source);
    // Appends rows given as values in this table's field order.
    void appendRow(const std::vector<QVariant>& values);

    // --- tags
    std::vector<TagInfo> tags() const;
    // The name of a tag whose expression is `expression` (case and outer blanks aside); empty when none.
    QString tagOn(const QString& expression) const;
    void addTag(const QString& name, const QString& expression); // replaces a tag of the same name
    // Adds or replaces several tags and writes the .mdx once.
    void addTags(const std::vector<TagInfo>& tags);
    // Adds those of `tags` that the table lacks (or holds with another expression), writing the .mdx once;
    // true when it added any.
    bool ensureTags(const std::vector<TagInfo>& tags);
    void dropAllTags();
    void setActiveTag(const QString& name); // empty: record order; throws for an unknown tag
    QString activeTag() const;
    // Recnos of live rows whose key under `tag` starts with the given key bytes, in index order.
    std::vector<uint32_t> seekAll(const QString& tag, const std::string& keyPrefix) const;
    // The first row in `tag`'s order whose key starts with the given key bytes and that the cursor can
    // visit (not deleted, accepted by the filter while it is on); 0 when there is none.
    uint32_t seekFirst(const QString& tag, std::string_view keyPrefix) const;
    // The live rows that share their whole key under `tag` with another live row, run by run in the tag's
    // order; no walk of the rows themselves, only of the keys. `nulInKeys` tells whether some row's key
    // (deleted rows included) holds a NUL byte, which a caller comparing fields without their trailing
    // blanks treats as a blank.
    struct Repeats {
        std::vector<std::vector<uint32_t>> runs;
        bool nulInKeys = false;
    };
    Repeats repeatedKeys(const QString& tag) const;
    const KeyExpression* tagExpression(const QString& name) const;
    // Every row the cursor can visit (not deleted, let through by the filter while it is on), in the active
    // order. A filter bounding some tag's leading character field has only that tag's stretch tested.
    std::vector<uint32_t> visibleRows() const;
    // The active order (record order without a tag) over every row, deleted and filtered-out ones too:
    // the row at a 0-based position (0 past the end), and the position of a row (nothing for no such row).
    uint32_t recnoAtPosition(uint32_t position) const;
    std::optional<uint32_t> positionOf(uint32_t recno) const;
    void writeMdx(); // writes the whole .mdx now (also done on close when it could not be kept current)

    // --- cursor
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;                      // no visible row
    uint32_t recNo() const { return m_recno; } // 0 when there is no current row
    uint32_t bookmark() const { return m_recno; }
    bool gotoBookmark(uint32_t recno); // false when the row is gone or not visible
    void refresh() {}                  // rows are always current; kept for the callers' sake

    // --- current row
    RecordView current() const; // the edit buffer while editing or inserting
    QVariant value(QStringView fieldName) const;
    QString text(QStringView fieldName) const;
    double number(QStringView fieldName) const;
    QDate date(QStringView fieldName) const;
    bool isBlank(QStringView fieldName) const;

    // --- editing
    State state() const { return m_state; }
    void append(); // blank buffer; post adds it at the end
    void insert() { append(); }
    void edit();
    void setValue(QStringView fieldName, const QVariant& value); // starts edit() in Browse state
    void setValue(int field, const QVariant& value);
    void post();
    void cancel();
    void remove(); // deletes the current row (deletion flag), moves to the next visible row

    // --- writes by record number that leave the cursor where it is (used by SQL statements)
    void updateRecord(uint32_t recno, const std::vector<std::pair<int, QVariant>>& values);
    void deleteRecord(uint32_t recno);
    uint32_t insertRecord(const std::vector<QVariant>& values); // values in field order; returns the recno
    // Appends many rows with one write; nothing is appended when a value does not fit.
    void insertRecords(const std::vector<std::vector<QVariant>>& rows);

    // Between beginWrites() and endWrites() changed rows are kept in memory and written together at the
    // end (one write per run of adjacent rows, the header once): one SQL statement is one write. Calls
    // nest; endWrites() throws dbf::Error when the file cannot be written.
    void beginWrites();
    void endWrites();

    // --- search
    bool locate(const QString& fieldNames, const std::vector<QVariant>& values, LocateOptions options = 0);
    QVariant lookup(const QString& fieldNames, const std::vector<QVariant>& values, const QString& resultField);

    // --- filter
    // Compiles now; throws dbf::Error for a bad expression and then keeps the previous filter. Typed values
    // go in `params` (":1" or "?" in the text), never into the text itself.
    void setFilter(const QString& text, const std::vector<QVariant>& params = {});
    const QString& filter() const { return m_filterText; }
    const std::vector<QVariant>& filterParams() const { return m_filterParams; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    void setFilterCaseInsensitive(bool on);

    // Mutation counter: changes whenever rows or order change (for callers that cache positions).
    uint64_t version() const { return m_version; }

    // A table whose header disagrees with its field descriptors or with the file's size (a count above
    // the whole rows, a partial last row), or whose rollback could not be written, is read only: every
    // write (its index file included) is refused with an error naming the file. The rows that are whole
    // can still be read.
    bool readOnly() const { return !m_readOnlyReason.isEmpty(); }
    const QString& readOnlyReason() const { return m_readOnlyReason; }
    // Starts making the count of live rows and the tags' orders ready on the engine's worker thread, for
    // a table whose open left them for later; the first call that needs them waits for that work, or does
    // it itself when the worker has not begun it. Without work left, nothing happens.
    void prepareInBackground();
    // Rows from which an open leaves that work for later (the default suits start-up; 0: every open).
    static void setDeferredOpenFrom(uint32_t rows);
    // While held, an open that cannot use the index file builds the tags in memory but does not write the
    // file: a caller that first checks the table's layout calls writeHeldIndex() on the tables it accepts,
    // and a table it refuses (refuseWrites) keeps its files as they are.
    static void holdIndexWritesAtOpen(bool hold);
    void writeHeldIndex();

    // Makes the table read only for the rest of its open (a caller found it is not the table it should
    // be); a reason already given stays.
    void refuseWrites(const QString& reason);

    // Whether the file is still the one the table wrote last: its path names the open file (device and
    // inode), its size and the header's count and date are what the engine wrote, and no page of it was
    // pulled away while mapped. Otherwise another program changed it: the table becomes read only and
    // dbf::Error says so by the table's name. Every write checks this before it reaches the file (a
    // transaction when it first touches the table and again at its commit).
    void checkFile();
    // Told (on the table's thread) the message of every table the first time checkFile finds it changed,
    // wherever that happens, so that the program can show it even where a caller reports failures in
    // words of its own.
    static void setChangeObserver(std::function<void(const QString& message)> observer);

private:
    friend class Transaction;
    // Every write to the table file: the transaction's journal is flushed first.
    void fileWrite(const char* data, size_t size, off_t offset);
    void fileTruncate(off_t size);
    void touchRow(uint32_t recno); // before the row's bytes change in memory (recordCount()+1: a new row)
    void requireWritable() const;
    QString changedMessage() const;
    static std::function<void(const QString&)>& changeObserver();
    void checkFileOutsideTransaction(); // inside a transaction or a batch the transaction checks
    uint32_t findFirst(const QString& fieldNames, const std::vector<QVariant>& values, LocateOptions options);
    // A cursor move posts a modified pending edit and cancels an unmodified one.
    void settlePending();
    void writeField(char* out, const FieldDef& f, const QVariant& value) const; // errors name the file
    void undoFailedWrite(uint32_t recno, off_t oldSize);
    QString fileName() const;
    Table() = default;
    void load();
    void readRows(size_t bytes, size_t room);
    void lockFile();
    void writeRecord(uint32_t recno);
    void replaceRow(uint32_t recno, const char* bytes);
    uint32_t appendBytes(const char* bytes);
    void appendBlock(const char* bytes, size_t count); // whole rows, written with one write
    void writeHeaderCountAndEof();
    // `renumbered`: each old row's new number (0: dropped), for the tags to keep their order.
    void rewriteWholeFile(ByteBuffer rows, const std::vector<uint32_t>* renumbered = nullptr);
    void afterRewrite();
    // The first deleted row when every deleted row lies among the last `tail` rows; 0 otherwise.
    uint32_t firstDeletedAmongLast(uint32_t tail) const;
    uint32_t inPlaceTail() const; // the most rows a pack in place moves
    // Where a pack in place of a table with deleted rows starts; 0 when the pack writes the table whole.
    uint32_t inPlaceFrom() const;
    void packInPlace(uint32_t from);
    bool visible(uint32_t recno) const;
    void seekVisible(bool forward, bool fromEnd);
    void indexInsert(uint32_t recno);
    void indexAppended(uint32_t before);
    void indexUpdate(uint32_t recno, const char* before = nullptr); // `before`: the row's previous bytes
    void rebuildIndexes();
    OrderedIndex* activeIndex() const;
    void markTagsDirty();
    void readMdxTags();
    // What the open left for later (see prepareInBackground); ready() finishes it on the calling thread.
    struct Deferred;
    mutable std::shared_ptr<Deferred> m_deferred;
    void ready() const;
    void prepareDeferred(Deferred& d); // rows and tag indexes only: safe beside the caller's reads
    void finishOpen(Deferred& d);
    void countLive();
    void setIndexFlags();
    // --- the .mdx kept current on disk
    mdx::Stamp stamp() const;
    void writeMdxFile(bool keepCurrent);
    std::vector<mdx::TagData> tagData() const;
    mdx::FileOptions mdxOptions() const;
    void keepMdxCurrent(); // reads the file just written to keep it current from now on
    void openLiveIndex(const mdx::Reader& reader, std::vector<mdx::Reader::Shape> shapes);
    void reloadLiveIndex(); // after a rollback put the file back
    void dropLiveIndex();   // the file is written whole on close instead
    void liveChange(size_t tag, uint32_t recno, bool insert);
    void flushIndexPages(); // the changed index blocks to the file (journaled inside a transaction)
    // The same in two steps, for a commit that journals every table's blocks with one flush: the changed
    // blocks (marked written) and the index file's length before them, then their writing.
    std::vector<mdx::BlockWrite> collectIndexPages(uint64_t& sizeBefore);
    void writeIndexPages(const std::vector<mdx::BlockWrite>& writes);
    void afterWrite(); // outside a transaction: the index blocks a plain write changed
    bool needsOwnTransaction() const;
    bool keysChange(uint32_t recno, const char* bytes) const;
    template <typename Write, typename KeysChange>
    void writeAlone(Write&& write, KeysChange&& keysChange);
    uint32_t appendBytesNow(const char* bytes);
    void replaceRowNow(uint32_t recno, const char* bytes);
    void appendBlockNow(const char* bytes, size_t count);
    void writeBatch();

    QString m_path;
    int m_fd = -1;
    Header m_header;
    RowStore m_rows; // recordCount * recordLength bytes
    off_t m_fileSize = 0;
    // Header date bytes (year since 1900, month, day), refreshed at most once a minute.
    char m_dateBytes[3] = {0, 0, 0};
    int64_t m_dateStamp = -1;
    // What the file's header holds now, so that an edit that changes neither is not written twice.
    uint32_t m_writtenCount = UINT32_MAX;
    int m_batchDepth = 0;
    std::vector<uint32_t> m_dirtyRows;
    bool m_headerDirty = false;
    char m_writtenDate[3] = {0, 0, 0};
    void refreshDate();
    uint32_t m_liveCount = 0;

    struct Tag {
        QString name;
        std::unique_ptr<KeyExpression> expression;
        std::unique_ptr<OrderedIndex> index;
    };
    std::vector<Tag> m_tags;
    const Tag* findTag(const QString& name) const; // nullptr when there is no such tag
    int m_activeTag = -1;
    bool m_tagsDirty = false;
    // The stretch of a tag that can hold a row the filter lets through: keys below `low` or above `high`
    // (sort keys of the tag's length; empty: that end is open) hold none.
    struct FilterRange {
        std::string low, high;
    };
    bool rangeOf(const Tag& tag, FilterRange& out) const; // false: the filter does not confine the tag

    uint32_t m_recno = 0;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Browse;
    std::vector<char> m_buffer;
    bool m_modified = false; // a value was set since append() or edit()

    QString m_filterText;
    std::vector<QVariant> m_filterParams;
    std::unique_ptr<FilterExpression> m_filter;
    bool m_filtered = false;
    bool m_filterCaseInsensitive = false;

    uint64_t m_version = 0;
    Transaction* m_tx = nullptr;
    std::unique_ptr<Transaction> m_batchTx; // a batch outside a transaction commits through its own
    std::unique_ptr<mdx::LiveIndex> m_live;
    QString m_readOnlyReason;
};

} // namespace dbf
