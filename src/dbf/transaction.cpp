#include "transaction.h"

#include "durable.h"
#include "error.h"
#include "index.h"
#include "oserror.h"
#include "table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace dbf {

namespace {

// The tail after the rows (end-of-file byte, bytes another tool left) is kept when it is small.
constexpr off_t kMaxTail = 1 << 20;

} // namespace

Transaction::Transaction(std::initializer_list<Table*> tables) : Transaction(std::vector<Table*>(tables)) {}

Transaction::Transaction(const std::vector<Table*>& tables, bool single) : m_single(single) {
    if (tables.empty())
        throw Error(QStringLiteral("Üres tranzakció: nincs megadva tábla"));
    for (Table* t : tables) {
        const QFileInfo info(t->path());
        const QString dir = info.absoluteDir().absolutePath();
        if (m_directory.isEmpty())
            m_directory = dir;
        else if (dir != m_directory)
            throw Error(QStringLiteral("A(z) %1 tábla nem a(z) %2 könyvtárban van, nem lehet a tranzakció része")
                            .arg(t->path(), m_directory));
        if (t->m_tx)
            throw Error(QStringLiteral("A(z) %1 tábla már egy másik tranzakció része").arg(t->path()));
        t->requireWritable();
        for (const Saved& s : m_saved) {
            if (s.table == t)
                throw Error(QStringLiteral("A(z) %1 tábla kétszer szerepel a tranzakcióban").arg(t->path()));
        }
        Saved s;
        s.table = t;
        s.name = info.fileName();
        m_saved.push_back(std::move(s));
    }
    m_journalPath = QDir(m_directory).filePath(QString::fromLatin1(journal::kFileName));
    if (QFileInfo::exists(m_journalPath))
        throw Error(QStringLiteral("A(z) %1 napló egy befejezetlen írásból maradt; előbb vissza kell állítani")
                        .arg(m_journalPath));
    for (Saved& s : m_saved)
        s.table->m_tx = this;
}

Transaction::~Transaction() {
    if (m_finished)
        return;
    try {
        rollback();
    } catch (const Error&) {
        // The journal stays; the next start rolls it back.
    }
}

Transaction::Saved& Transaction::saved(Table& table) {
    for (Saved& s : m_saved) {
        if (s.table == &table)
            return s;
    }
    throw Error(QStringLiteral("A(z) %1 tábla nem része a tranzakciónak").arg(table.path()));
}

void Transaction::touchTable(Saved& s) {
    if (s.touched)
        return;
    Table& t = *s.table;
    // Nothing is written to a file another program has changed or put in the table's place.
    t.checkFile();
    s.header = t.m_header;
    s.rowBytes = t.m_rows.size();
    s.fileSize = t.m_fileSize;
    s.liveCount = t.m_liveCount;
    s.writtenCount = t.m_writtenCount;
    std::memcpy(s.writtenDate, t.m_writtenDate, 3);
    // The header as the file holds it, so that a rollback gives back the very same bytes.
    s.headBytes.assign(std::min<size_t>(t.m_header.headerLength, size_t(s.fileSize)), '\0');
    if (!s.headBytes.empty()) {
        const ssize_t n = ::pread(t.m_fd, s.headBytes.data(), s.headBytes.size(), 0);
        if (n != ssize_t(s.headBytes.size()))
            throw Error(QStringLiteral("A(z) %1 állomány nem olvasható: %2").arg(t.path(), readErrorText(n)));
    }
    const off_t dataEnd = off_t(t.m_header.headerLength + s.rowBytes);
    if (s.fileSize > dataEnd && s.fileSize - dataEnd <= kMaxTail) {
        s.tailBytes.assign(size_t(s.fileSize - dataEnd), '\0');
        if (::pread(t.m_fd, s.tailBytes.data(), s.tailBytes.size(), dataEnd) != ssize_t(s.tailBytes.size()))
            s.tailBytes.clear();
    }
    // The header and the first and last rows identify the file's state for recovery.
    const size_t len = s.header.recordLength;
    const char* rows = std::as_const(t.m_rows).data();
    std::vector<journal::Sample> samples{{0, s.headBytes}};
    if (len > 0 && s.rowBytes >= len)
        samples.push_back({s.header.headerLength, std::string_view(rows, len)});
    if (len > 0 && s.rowBytes >= 2 * len)
        samples.push_back({s.header.headerLength + s.rowBytes - len, std::string_view(rows + s.rowBytes - len, len)});
    journal::appendIdentity(m_pending, s.name, uint64_t(s.fileSize), samples);
    journal::appendSize(m_pending, s.name, uint64_t(s.fileSize));
    journal::appendRange(m_pending, s.name, 0, s.headBytes);
    if (!s.tailBytes.empty())
        journal::appendRange(m_pending, s.name, uint64_t(dataEnd), s.tailBytes);
    s.touched = true;
}

void Transaction::touchRow(Table& table, uint32_t recno) {
    Saved& s = saved(table);
    touchTable(s);
    const size_t len = s.header.recordLength;
    // Rows added by this transaction lie past the old length and go with it.
    if (size_t(recno) * len > s.rowBytes)
        return;
    const auto [it, first] = s.rows.try_emplace(recno);
    if (!first)
        return;
    try {
        it->second.assign(table.m_rows.data() + size_t(recno - 1) * len, len);
        journal::appendRange(m_pending, s.name, uint64_t(s.header.headerLength + size_t(recno - 1) * len), it->second);
    } catch (...) {
        s.rows.erase(it); // not journaled: the next touch of the row tries again
        throw;
    }
}

void Transaction::beforeFileWrite(Table& table) {
    touchTable(saved(table));
    flushJournal();
}

void Transaction::beforeIndexWrite(Table& table, const std::vector<mdx::BlockWrite>& writes, uint64_t sizeBefore) {
    journalIndexBlocks(saved(table), writes, sizeBefore);
    flushJournal();
}

void Transaction::journalIndexBlocks(Saved& s, const std::vector<mdx::BlockWrite>& writes, uint64_t sizeBefore) {
    Table& table = *s.table;
    touchTable(s);
    if (!s.indexTouched) {
        s.indexPath = table.m_live->path();
        s.indexName = QFileInfo(s.indexPath).fileName();
        s.indexSize = sizeBefore;
        // Its first and last blocks identify the index file's state for recovery.
        constexpr uint64_t kBlock = 1024;
        std::string first(size_t(std::min(kBlock, sizeBefore)), '\0');
        std::string last(size_t(sizeBefore > kBlock ? std::min(kBlock, sizeBefore - kBlock) : 0), '\0');
        const uint64_t lastAt = sizeBefore - last.size();
        for (auto [bytes, at] : {std::pair{&first, uint64_t(0)}, std::pair{&last, lastAt}}) {
            const ssize_t n = ::pread(table.m_live->fd(), bytes->data(), bytes->size(), off_t(at));
            if (n != ssize_t(bytes->size()))
                throw Error(
                    QStringLiteral("A(z) %1 indexállomány nem olvasható: %2").arg(s.indexPath, readErrorText(n)));
        }
        journal::appendIdentity(m_pending, s.indexName, sizeBefore, {{0, first}, {lastAt, last}});
        journal::appendSize(m_pending, s.indexName, sizeBefore);
        s.indexTouched = true;
    }
    for (const mdx::BlockWrite& w : writes) {
        if (w.offset >= s.indexSize || s.indexBlocks.count(w.offset))
            continue;
        const size_t length = size_t(std::min<uint64_t>(w.bytes.size(), s.indexSize - w.offset));
        std::string before(length, '\0');
        const ssize_t n = ::pread(table.m_live->fd(), before.data(), length, off_t(w.offset));
        if (n != ssize_t(length))
            throw Error(QStringLiteral("A(z) %1 indexállomány nem olvasható: %2").arg(s.indexPath, readErrorText(n)));
        journal::appendRange(m_pending, s.indexName, w.offset, before);
        s.indexBlocks.emplace(w.offset, std::move(before));
    }
}

void Transaction::flushJournal() {
    if (m_pending.empty())
        return;
    const bool created = m_journalFd < 0;
    if (created) {
        m_journalFd = durable::openPrivate(m_journalPath, O_WRONLY | O_TRUNC);
        if (m_journalFd < 0)
            throw Error(QStringLiteral("A(z) %1 napló nem hozható létre: %2").arg(m_journalPath, osErrorText(errno)));
        m_journalCreated = true;
    }
    durable::writeAt(m_journalFd, m_pending.data(), m_pending.size(), m_journalSize, m_journalPath);
    durable::sync(m_journalFd, m_journalPath);
    // The new journal's name is flushed after its bytes, before any table byte is written: the file system
    // then commits the file and its name in one flush of its log, where flushing the name first took two.
    if (created)
        durable::syncDirectory(m_directory);
    m_journalSize += off_t(m_pending.size());
    m_pending.clear();
}

void Transaction::commit() {
    if (m_finished)
        throw Error(QStringLiteral("A tranzakció már lezárult"));
    for (const Saved& s : m_saved) {
        if (s.table->m_batchDepth > 0)
            throw Error(QStringLiteral("A(z) %1 táblán egy írássorozat még nem zárult le").arg(s.table->path()));
    }
    // A file another program changed while the transaction wrote to it is not committed: the rollback
    // puts back what this transaction wrote, and the next start's checks take over.
    for (const Saved& s : m_saved) {
        if (s.touched)
            s.table->checkFile();
    }
    // The index blocks the changes touched, journaled like the rows: every table's before-images with one
    // flush, then the blocks.
    std::vector<std::pair<Table*, std::vector<mdx::BlockWrite>>> blocks;
    try {
        for (Saved& s : m_saved) {
            if (!s.touched)
                continue;
            uint64_t sizeBefore = 0;
            std::vector<mdx::BlockWrite> writes = s.table->collectIndexPages(sizeBefore);
            if (writes.empty())
                continue;
            blocks.emplace_back(s.table, std::vector<mdx::BlockWrite>{});
            journalIndexBlocks(s, writes, sizeBefore);
            blocks.back().second = std::move(writes);
        }
        flushJournal();
    } catch (const Error&) {
        // The trees count the collected blocks as written: they are read again from the files.
        for (const auto& b : blocks)
            b.first->dropLiveIndex();
        throw;
    }
    for (const auto& [table, writes] : blocks)
        table->writeIndexPages(writes);
    if (m_journalCreated) {
        for (const Saved& s : m_saved) {
            if (s.touched)
                durable::sync(s.table->m_fd, s.table->path());
            if (s.indexTouched && s.table->m_live)
                durable::sync(s.table->m_live->fd(), s.indexPath);
        }
        durable::remove(m_journalPath);
        closeJournal();
    }
    finish();
}

void Transaction::restoreMemory(Saved& s) {
    Table& t = *s.table;
    if (!m_single)
        t.cancel();
    const size_t len = s.header.recordLength;
    t.m_rows.resize(s.rowBytes);
    for (const auto& [recno, bytes] : s.rows)
        std::memcpy(t.m_rows.data() + size_t(recno - 1) * len, bytes.data(), len);
    t.m_header = s.header;
    t.m_fileSize = s.fileSize;
    t.m_liveCount = s.liveCount;
    t.m_writtenCount = s.writtenCount;
    std::memcpy(t.m_writtenDate, s.writtenDate, 3);
    t.m_dirtyRows.clear();
    t.m_headerDirty = false;
    t.rebuildIndexes();
    ++t.m_version;
    if (m_single)
        return; // the failed write left the cursor and the pending edit as they were
    if (!t.gotoBookmark(t.m_recno))
        t.first();
}

void Transaction::restoreFile(Saved& s) {
    Table& t = *s.table;
    std::vector<journal::Entry> entries;
    entries.push_back({s.name, true, uint64_t(s.fileSize), {}});
    entries.push_back({s.name, false, 0, s.headBytes});
    if (!s.tailBytes.empty())
        entries.push_back({s.name, false, uint64_t(s.header.headerLength + s.rowBytes), s.tailBytes});
    for (const auto& [recno, bytes] : s.rows)
        entries.push_back(
            {s.name, false, uint64_t(s.header.headerLength + size_t(recno - 1) * s.header.recordLength), bytes});
    std::vector<const journal::Entry*> list;
    for (const auto& e : entries)
        list.push_back(&e);
    journal::restore(t.m_fd, t.path(), list);
}

void Transaction::restoreIndexFile(Saved& s) {
    std::vector<journal::Entry> entries;
    entries.push_back({s.indexName, true, s.indexSize, {}});
    for (const auto& [offset, bytes] : s.indexBlocks)
        entries.push_back({s.indexName, false, offset, bytes});
    std::vector<const journal::Entry*> list;
    for (const auto& e : entries)
        list.push_back(&e);
    const int fd = ::open(QFile::encodeName(s.indexPath).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw Error(QStringLiteral("A(z) %1 indexállomány nem nyitható meg: %2").arg(s.indexPath, osErrorText(errno)));
    try {
        journal::restore(fd, s.indexPath, list);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

void Transaction::rollback() {
    if (m_finished)
        return;
    // Nothing reached a file before the journal existed, so without one only memory changed.
    const bool files = m_journalCreated;
    QString failure;
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (!it->touched)
            continue;
        restoreMemory(*it);
        if (!files)
            continue;
        try {
            restoreFile(*it);
            if (it->indexTouched)
                restoreIndexFile(*it);
        } catch (const Error& e) {
            // The file no longer matches what the program holds; the journal puts it right at the next
            // start, and until then the table takes no writes.
            it->table->m_readOnlyReason = e.message();
            failure = e.message();
        }
    }
    closeJournal();
    finish();
    if (!failure.isEmpty()) {
        for (Saved& s : m_saved) {
            if (s.touched)
                s.table->dropLiveIndex();
        }
        throw Error(failure);
    }
    if (files)
        durable::remove(m_journalPath);
    // The index trees in memory held the undone changes; they are read again from the files put back.
    for (Saved& s : m_saved) {
        if (s.touched)
            s.table->reloadLiveIndex();
    }
}

void Transaction::closeJournal() {
    if (m_journalFd >= 0)
        ::close(m_journalFd);
    m_journalFd = -1;
}

void Transaction::finish() {
    m_finished = true;
    m_pending.clear();
    for (Saved& s : m_saved)
        s.table->m_tx = nullptr;
}

} // namespace dbf
