// The rows and their writes: every byte of the table file goes through fileWrite(), the transaction's
// journal first; a batch gathers rows and writes them together.

#include "tableparts.h"

#include "durable.h"
#include "error.h"
#include "mdxlive.h"
#include "transaction.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace dbf {

QString Table::fileName() const {
    return QFileInfo(m_path).fileName();
}

// Returns the field's position in the schema; an absent name throws an Error naming the table and
// the field.
int Table::requireField(QStringView name) const {
    const int i = schema().indexOf(name);
    if (i < 0)
        throw Error(QStringLiteral("A(z) %1 táblában nincs %2 nevű mező").arg(m_path, name));
    return i;
}

// Rethrows a codec error with the table's path added, so the message shows which table refused the
// value.
void Table::writeField(char* out, const FieldDef& f, const QVariant& value) const {
    try {
        codec::writeValue(out, f, value);
    } catch (const Error& e) {
        throw Error(QStringLiteral("%1 (%2)").arg(e.message(), m_path));
    }
}

// Only the first reason is kept; checkFile() alone overwrites it.
void Table::refuseWrites(const QString& reason) {
    if (m_readOnlyReason.isEmpty())
        m_readOnlyReason = reason;
}

void Table::requireWritable() const {
    if (!m_readOnlyReason.isEmpty())
        throw Error(QStringLiteral("A(z) %1 tábla csak olvasható, nem írható: %2").arg(m_path, m_readOnlyReason));
}

namespace {

// Little-endian, the order put32 writes: bytes 0x10 0x27 0x00 0x00 give 10000.
uint32_t get32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

QString Table::changedMessage() const {
    return QStringLiteral("A(z) %1 táblát egy másik program megváltoztatta, miközben ez a program használta, ezért "
                          "a program nem ír bele többé; lépjen ki és indítsa újra a programot!")
        .arg(fileName());
}

// Treats the file as changed by another program when the path no longer names the descriptor's
// file, the size differs from m_fileSize, or, once a count has been written, the header's date
// bytes or count differ from what this table last wrote. Once found, every later call throws at
// once, and the observer hears of it only the first time.
void Table::checkFile() {
    if (m_fd < 0)
        return;
    const QString changed = changedMessage();
    if (m_readOnlyReason == changed)
        throw Error(changed);
    struct stat byPath {};
    struct stat held {};
    // A failing stat or fstat counts as a change, as does m_rows.pulled().
    bool same = !m_rows.pulled() && ::stat(QFile::encodeName(m_path).constData(), &byPath) == 0 &&
                ::fstat(m_fd, &held) == 0 && byPath.st_dev == held.st_dev && byPath.st_ino == held.st_ino &&
                held.st_size == m_fileSize;
    // UINT32_MAX in m_writtenCount skips the header comparison.
    if (same && m_writtenCount != UINT32_MAX) {
        unsigned char head[8];
        same = ::pread(m_fd, head, sizeof head, 0) == ssize_t(sizeof head) &&
               std::memcmp(head + 1, m_writtenDate, 3) == 0 && get32(head + 4) == m_writtenCount;
    }
    if (same)
        return;
    // Whatever it was read only for before, this is what the clerk must act on.
    m_readOnlyReason = changed;
    if (changeObserver())
        changeObserver()(changed);
    throw Error(changed);
}

// One function-local observer shared by every table; it is empty until setChangeObserver is
// called.
std::function<void(const QString&)>& Table::changeObserver() {
    static std::function<void(const QString&)> observer;
    return observer;
}

void Table::setChangeObserver(std::function<void(const QString&)> observer) {
    changeObserver() = std::move(observer);
}

void Table::checkFileOutsideTransaction() {
    if (!m_tx && m_batchDepth == 0)
        checkFile();
}

// The only path by which row and header bytes reach the file: deferred open work is finished
// first, a read-only table throws, and an open transaction is told before the bytes are
// overwritten.
void Table::fileWrite(const char* data, size_t size, off_t offset) {
    ready();
    requireWritable();
    if (m_tx)
        m_tx->beforeFileWrite(*this);
    durable::writeAt(m_fd, data, size, offset, m_path);
}

void Table::fileTruncate(off_t size) {
    ready();
    requireWritable();
    if (m_tx)
        m_tx->beforeFileWrite(*this);
    durable::truncate(m_fd, size, m_path);
}

// After a failed write the file is put back as the rows in memory are, as far as it takes writes. Inside
// a transaction its rollback does this; inside a batch nothing has reached the file yet.
void Table::undoFailedWrite(uint32_t recno, off_t oldSize) {
    // A nonzero recno writes that row again from memory, which the caller has already restored.
    // Zero truncates the file to oldSize, undoing an append. Any error here is swallowed, so the
    // caller's original exception is the one passed on.
    if (m_tx || m_batchDepth > 0)
        return;
    try {
        if (recno != 0) {
            writeRecord(recno);
        } else {
            fileTruncate(oldSize);
            m_fileSize = oldSize;
        }
    } catch (const Error&) {
        // The header's count still names the old rows; a later write puts the rest right.
    }
}

void Table::touchRow(uint32_t recno) {
    ready();
    if (m_tx)
        m_tx->touchRow(*this, recno);
}

// Derived from the bytes held: 1000 bytes of 100-byte rows make 10 rows.
uint32_t Table::recordCount() const {
    return uint32_t(m_rows.size() / m_header.recordLength);
}

uint32_t Table::liveCount() const {
    ready();
    return m_liveCount;
}

// Record numbers start at 1; anything outside 1..recordCount() throws.
RecordView Table::record(uint32_t recno) const {
    if (recno < 1 || recno > recordCount())
        throw Error(QStringLiteral("A(z) %1 táblának nincs %2. rekordja").arg(m_path).arg(recno));
    return RecordView(schema(), m_rows.data() + size_t(recno - 1) * m_header.recordLength);
}

// Inside a batch only the number is noted; writeBatch() writes it at the outermost endWrites.
void Table::writeRecord(uint32_t recno) {
    if (m_batchDepth > 0) {
        m_dirtyRows.push_back(recno);
        return;
    }
    const size_t len = m_header.recordLength;
    const off_t at = off_t(m_header.headerLength + size_t(recno - 1) * len);
    // Example: header 97 bytes, rows of 50, row 3 of 3 is written at 197 as 51 bytes, so
    // m_fileSize becomes at least 248.
    if (recno == recordCount()) {
        // The last row goes out together with the end-of-file byte.
        std::vector<char> bytes(m_rows.data() + size_t(recno - 1) * len, m_rows.data() + size_t(recno) * len);
        bytes.push_back(kEof);
        fileWrite(bytes.data(), bytes.size(), at);
        m_fileSize = std::max<off_t>(m_fileSize, at + off_t(bytes.size()));
        return;
    }
    fileWrite(m_rows.data() + size_t(recno - 1) * len, len, at);
}

void Table::beginWrites() {
    // Outside a transaction a batch commits through one of its own, so that its rows and the index
    // blocks they change reach the disk together.
    if (m_batchDepth == 0 && !m_batchTx && needsOwnTransaction())
        m_batchTx = std::make_unique<Transaction>(std::vector<Table*>{this}, true);
    ++m_batchDepth;
}

// Only the outermost endWrites writes anything. A call with no batch open does nothing.
void Table::endWrites() {
    if (m_batchDepth == 0 || --m_batchDepth > 0)
        return;
    std::unique_ptr<Transaction> own = std::move(m_batchTx); // rolled back when the writes fail
    // With no transaction at all, the file is checked once for the whole batch. A transaction
    // checks at its own first write.
    if (!own && !m_tx)
        checkFile();
    writeBatch();
    if (own)
        own->commit();
    else
        afterWrite();
}

// Sorts and deduplicates the noted rows, then writes each run of consecutive rows in one call. For
// example, 7,3,4,4,5 becomes 3,4,5,7 and is written as rows 3–5 and then row 7. The header is
// rewritten when rows were written or a header change was noted.
void Table::writeBatch() {
    ready();
    std::vector<uint32_t> rows;
    rows.swap(m_dirtyRows);
    const bool header = m_headerDirty;
    m_headerDirty = false;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const size_t len = m_header.recordLength;
    for (size_t i = 0; i < rows.size();) {
        size_t j = i + 1;
        while (j < rows.size() && rows[j] == rows[j - 1] + 1)
            ++j;
        const uint32_t first = rows[i];
        const size_t count = j - i;
        fileWrite(m_rows.data() + size_t(first - 1) * len, count * len,
                  off_t(m_header.headerLength + size_t(first - 1) * len));
        i = j;
    }
    if (header || !rows.empty())
        writeHeaderCountAndEof();
}

// The date bytes are worked out at most once per 60 seconds of the steady clock. The year is
// stored as an offset from 1900, clamped to 0..255, so 2024 is stored as 124.
void Table::refreshDate() {
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (m_dateStamp >= 0 && now - m_dateStamp < 60)
        return;
    const QDate today = QDate::currentDate();
    m_dateBytes[0] = char(std::clamp(today.year() - 1900, 0, 255));
    m_dateBytes[1] = char(today.month());
    m_dateBytes[2] = char(today.day());
    m_header.lastUpdate = today;
    m_dateStamp = now;
}

// Inside a batch, only marks the header for the batch's end. Otherwise it puts the end-of-file
// byte right after the rows and cuts off anything beyond it. It then writes the 8-byte header only
// when the count or date differs from what was last written, which saves a write for changes that
// leave the count the same within a day.
void Table::writeHeaderCountAndEof() {
    if (m_batchDepth > 0) {
        m_headerDirty = true;
        return;
    }
    refreshDate();
    char buf[8];
    buf[0] = char(m_header.version);
    std::memcpy(buf + 1, m_dateBytes, 3);
    put32(buf + 4, recordCount());
    m_header.recordCount = recordCount();
    const off_t end = off_t(m_header.headerLength + m_rows.size());
    if (m_fileSize != end + 1) {
        const char eof = kEof;
        fileWrite(&eof, 1, end);
        if (m_fileSize > end + 1)
            fileTruncate(end + 1);
        m_fileSize = end + 1;
    }
    if (m_writtenCount == recordCount() && std::memcmp(m_writtenDate, m_dateBytes, 3) == 0)
        return;
    fileWrite(buf, 8, 0);
    m_writtenCount = recordCount();
    std::memcpy(m_writtenDate, m_dateBytes, 3);
}

// Fields are paired by position up to the shorter schema. Pairs with the same type, width and
// decimals are copied as raw bytes; the others go through value conversion. Deleted source rows
// are skipped, and target fields beyond the pairs stay blank.
void Table::appendAll(const Table& source) {
    if (m_state != State::Browse)
        cancel();
    const Schema& from = source.schema();
    const Schema& to = schema();
    const int n = std::min(from.count(), to.count());
    std::vector<bool> sameLayout(static_cast<size_t>(n), false);
    for (int i = 0; i < n; ++i) {
        const FieldDef& a = from.at(i);
        const FieldDef& b = to.at(i);
        sameLayout[size_t(i)] = a.type == b.type && a.width == b.width && a.decimals == b.decimals;
    }
    // The rows are built apart first, so a value that does not fit leaves the table untouched.
    const size_t len = m_header.recordLength;
    ByteBuffer bytes;
    std::vector<char> row(len);
    for (uint32_t r = 1; r <= source.recordCount(); ++r) {
        const RecordView src = source.record(r);
        if (src.deleted())
            continue;
        std::fill(row.begin(), row.end(), ' ');
        for (int i = 0; i < n; ++i) {
            const FieldDef& b = to.at(i);
            if (sameLayout[size_t(i)]) {
                const std::string_view raw = src.raw(i);
                std::memcpy(row.data() + b.offset, raw.data(), raw.size());
            } else {
                writeField(row.data() + b.offset, b, src.value(i));
            }
        }
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    appendBlock(bytes.data(), bytes.size() / len);
}

void Table::appendBlock(const char* bytes, size_t count) {
    if (count == 0)
        return;
    writeAlone([&] { appendBlockNow(bytes, count); }, [] { return true; });
}

// The first row past the end is touched before anything changes. The rows are added in memory
// first; on any failure memory is cut back and the file truncated to its old size. indexAppended
// receives the old count so it indexes only the new rows.
void Table::appendBlockNow(const char* bytes, size_t count) {
    const size_t len = m_header.recordLength;
    const uint32_t before = recordCount();
    requireWritable();
    touchRow(before + 1);
    const off_t oldSize = m_fileSize;
    m_rows.insert(m_rows.end(), bytes, bytes + count * len);
    try {
        fileWrite(bytes, count * len, off_t(m_header.headerLength + size_t(before) * len));
        writeHeaderCountAndEof();
    } catch (...) {
        m_rows.resize(size_t(before) * len);
        undoFailedWrite(0, oldSize);
        throw;
    }
    m_liveCount += uint32_t(count);
    indexAppended(before);
    markTagsDirty();
    ++m_version;
}

void Table::insertRecords(const std::vector<std::vector<QVariant>>& rows) {
    if (rows.empty())
        return;
    const size_t len = m_header.recordLength;
    std::vector<char> bytes(rows.size() * len, ' ');
    for (size_t r = 0; r < rows.size(); ++r) {
        char* row = bytes.data() + r * len;
        for (size_t i = 0; i < rows[r].size() && int(i) < schema().count(); ++i) {
            const FieldDef& f = schema().at(int(i));
            writeField(row + f.offset, f, rows[r][i]);
        }
    }
    appendBlock(bytes.data(), rows.size());
}

void Table::appendRow(const std::vector<QVariant>& values) {
    append();
    for (size_t i = 0; i < values.size() && int(i) < schema().count(); ++i)
        setValue(int(i), values[i]);
    post();
}

uint32_t Table::appendBytes(const char* bytes) {
    uint32_t recno = 0;
    writeAlone([&] { recno = appendBytesNow(bytes); }, [] { return true; });
    return recno;
}

// The first byte (the deletion flag) is forced to blank, so the appended row is always counted as
// live.
uint32_t Table::appendBytesNow(const char* bytes) {
    const size_t len = m_header.recordLength;
    requireWritable();
    touchRow(recordCount() + 1);
    const off_t oldSize = m_fileSize;
    m_rows.insert(m_rows.end(), bytes, bytes + len);
    m_rows[m_rows.size() - len] = ' ';
    const uint32_t recno = recordCount();
    try {
        writeRecord(recno);
        writeHeaderCountAndEof();
    } catch (...) {
        m_rows.resize(m_rows.size() - len);
        undoFailedWrite(0, oldSize);
        throw;
    }
    ++m_liveCount;
    indexInsert(recno);
    markTagsDirty();
    ++m_version;
    return recno;
}

// keysChange(recno, bytes) decides whether the write needs a transaction of its own.
void Table::replaceRow(uint32_t recno, const char* bytes) {
    writeAlone([&] { replaceRowNow(recno, bytes); }, [&] { return keysChange(recno, bytes); });
}

// Outside a transaction, a write that changes keys runs in a one-table transaction of its own, so that the
// row and its index blocks reach the disk together; any other write is followed by the index blocks it
// changed. Inside a transaction or a batch, the write is simply made.
template <typename Write, typename KeysChange>
void Table::writeAlone(Write&& write, KeysChange&& keysChange) {
    ready();
    std::optional<Transaction> own;
    // keysChange() is called only when a transaction of its own would be possible.
    if (needsOwnTransaction() && keysChange())
        own.emplace(std::vector<Table*>{this}, true);
    else
        checkFileOutsideTransaction(); // a transaction checks at its first write
    write();
    if (own)
        own->commit();
    else
        afterWrite();
}

// The old bytes are kept both to restore the row if the write fails and to let indexUpdate() move
// the row away from its old keys.
void Table::replaceRowNow(uint32_t recno, const char* bytes) {
    const size_t len = m_header.recordLength;
    char* row = m_rows.data() + size_t(recno - 1) * len;
    std::vector<char> old(row, row + len);
    requireWritable();
    touchRow(recno);
    std::memcpy(row, bytes, len);
    try {
        writeRecord(recno);
        writeHeaderCountAndEof();
    } catch (...) {
        std::memcpy(row, old.data(), len);
        undoFailedWrite(recno, m_fileSize);
        throw;
    }
    indexUpdate(recno, old.data());
    markTagsDirty();
    ++m_version;
}

// Values are written into a copy of the row; replaceRow() runs only when some byte differs, so
// setting a field to its current value writes nothing.
void Table::updateRecord(uint32_t recno, const std::vector<std::pair<int, QVariant>>& values) {
    const RecordView rec = record(recno);
    std::vector<char> row(rec.data(), rec.data() + m_header.recordLength);
    for (const auto& [field, value] : values) {
        const FieldDef& f = schema().at(field);
        writeField(row.data() + f.offset, f, value);
    }
    if (std::memcmp(row.data(), rec.data(), row.size()) != 0)
        replaceRow(recno, row.data());
}

// Deleting a row that is already deleted does nothing. Otherwise the flag is set in memory,
// written, and restored if the write fails. The live count drops by one, and the tags keep the
// row.
void Table::deleteRecord(uint32_t recno) {
    ready();
    if (record(recno).deleted())
        return;
    requireWritable();
    checkFileOutsideTransaction();
    const size_t at = size_t(recno - 1) * m_header.recordLength;
    touchRow(recno);
    m_rows[at] = '*';
    try {
        writeRecord(recno);
        writeHeaderCountAndEof();
    } catch (...) {
        m_rows[at] = ' ';
        undoFailedWrite(recno, m_fileSize);
        throw;
    }
    --m_liveCount;
    markTagsDirty();
    ++m_version;
    afterWrite();
}

// Values fill fields by position, values beyond the schema are ignored, and the new record number
// is returned.
uint32_t Table::insertRecord(const std::vector<QVariant>& values) {
    std::vector<char> row(m_header.recordLength, ' ');
    for (size_t i = 0; i < values.size() && int(i) < schema().count(); ++i) {
        const FieldDef& f = schema().at(int(i));
        writeField(row.data() + f.offset, f, values[i]);
    }
    return appendBytes(row.data());
}

} // namespace dbf
