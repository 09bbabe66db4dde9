// The pack (deleted rows dropped) and the empty table: in place for a short tail, otherwise the whole file
// written beside the old one and renamed into place.

#include "tableparts.h"

#include "durable.h"
#include "error.h"
#include "index.h"
#include "mdx.h"
#include "mdxlive.h"
#include "transaction.h"

#include <QFile>
#include <QtDebug>
#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace dbf {

// Writes the rows to a new file beside the table, flushes it and renames it over the table, so that a
// crash leaves the old file or the new one whole. The new file is locked before the rename.
void Table::rewriteWholeFile(ByteBuffer rows, const std::vector<uint32_t>* renumbered) {
    ready();
    requireWritable();
    if (m_tx)
        throw Error(QStringLiteral("A(z) %1 tábla nem tömöríthető és nem üríthető tranzakció közben").arg(m_path));
    checkFile(); // the rename would put the rows over another program's file
    refreshDate();
    const uint32_t count = uint32_t(rows.size() / m_header.recordLength);
    // The header as the file holds it (another tool's padding kept), with the new count and date.
    std::string head(m_header.headerLength, '\0');
    if (const ssize_t n = ::pread(m_fd, head.data(), head.size(), 0); n != ssize_t(head.size()))
        throw Error(QStringLiteral("A(z) %1 állomány nem olvasható: %2").arg(m_path, readErrorText(n)));
    std::memcpy(head.data() + 1, m_dateBytes, 3);
    put32(head.data() + 4, count);
    const QString temp = m_path + QStringLiteral(".tmp");
    const int fd = durable::openPrivate(temp, O_RDWR | O_TRUNC);
    if (fd < 0)
        throw Error(QStringLiteral("A(z) %1 állomány nem hozható létre: %2").arg(temp, osError()));
    try {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            throw Error(QStringLiteral("A(z) %1 állomány nem zárolható: %2").arg(temp, osError()));
        const char eof = kEof;
        durable::writeAt(fd, head.data(), head.size(), 0, temp);
        durable::writeAt(fd, rows.data(), rows.size(), off_t(head.size()), temp);
        durable::writeAt(fd, &eof, 1, off_t(head.size() + rows.size()), temp);
        durable::sync(fd, temp);
    } catch (...) {
        ::close(fd);
        ::unlink(QFile::encodeName(temp).constData()); // a leftover is harmless; this only tidies up
        throw;
    }
    // The new rows take over in memory and their index file is written beside the old one; then the
    // table and its index file are renamed into place, in that order. A crash between the two renames
    // leaves a whole index file whose stamp names the new table, which recovery renames into place.
    RowStore oldRows;
    oldRows.swap(m_rows);
    const uint32_t oldCount = m_header.recordCount;
    const off_t oldSize = m_fileSize;
    const uint32_t oldWrittenCount = m_writtenCount;
    char oldWrittenDate[3];
    std::memcpy(oldWrittenDate, m_writtenDate, 3);
    m_rows = std::move(rows);
    m_header.recordCount = count;
    m_fileSize = off_t(head.size() + m_rows.size() + 1);
    m_writtenCount = count;
    std::memcpy(m_writtenDate, m_dateBytes, 3);
    m_live.reset();
    if (renumbered) {
        for (auto& t : m_tags)
            t.index->renumber(*renumbered, count);
    } else {
        rebuildIndexes();
    }
    QString indexTemp;
    if (!m_tags.empty()) {
        try {
            indexTemp = mdx::writeBeside(mdxPath(), mdxOptions(), tagData());
        } catch (const Error& e) {
            qWarning("%s", qPrintable(e.message()));
        }
    }
    try {
        durable::renameOver(temp, m_path);
    } catch (...) {
        ::close(fd);
        ::unlink(QFile::encodeName(temp).constData());
        if (!indexTemp.isEmpty())
            ::unlink(QFile::encodeName(indexTemp).constData());
        m_rows.swap(oldRows);
        m_header.recordCount = oldCount;
        m_fileSize = oldSize;
        m_writtenCount = oldWrittenCount;
        std::memcpy(m_writtenDate, oldWrittenDate, 3);
        rebuildIndexes();
        reloadLiveIndex();
        throw;
    }
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = fd;
    if (m_tags.empty())
        return;
    // The rows are committed by now. An index file that cannot be written is written again on close, and
    // an open never takes its order from the stale one (its stamp no longer names the table file).
    try {
        if (indexTemp.isEmpty())
            throw Error(QStringLiteral("A(z) %1 indexállomány nem készült el").arg(mdxPath()));
        durable::renameOver(indexTemp, mdxPath());
        m_tagsDirty = false;
        keepMdxCurrent();
    } catch (const Error& e) {
        qWarning("%s", qPrintable(e.message()));
        dropLiveIndex();
    }
}

void Table::pack() {
    ready();
    if (m_state != State::Browse)
        cancel();
    requireWritable();
    if (m_liveCount == recordCount())
        return; // nothing deleted: nothing to write
    if (const uint32_t from = inPlaceFrom()) {
        packInPlace(from);
        return;
    }
    const size_t len = m_header.recordLength;
    const size_t bytes = size_t(m_liveCount) * len;
    ByteBuffer packed;
    // Room to append without moving every row at the first post after the pack.
    packed.reserve(bytes + std::max<size_t>(bytes / 8, 64 * len));
    packed.resize(bytes);
    // Each kept row's new number: the tags keep their order, renumbered, without sorting again.
    std::vector<uint32_t> renumbered(size_t(recordCount()) + 1, 0);
    char* out = packed.data();
    uint32_t next = 0;
    const char* in = std::as_const(m_rows).data();
    for (uint32_t r = 1; r <= recordCount(); ++r, in += len) {
        if (*in == '*')
            continue;
        std::memcpy(out, in, len);
        out += len;
        renumbered[r] = ++next;
    }
    rewriteWholeFile(std::move(packed), &renumbered);
    m_liveCount = recordCount();
    afterRewrite();
}

// Moving a row in place costs its journaling, its write and the index leaves that hold its number; a
// whole rewrite costs every row and the whole index file once. On 780,000 visit rows with two tags the
// two meet at a tail of about a fifth of the rows (about 380 ms); below a sixth the pack in place wins.
uint32_t Table::inPlaceTail() const {
    return std::max<uint32_t>(recordCount() / 6, 64);
}

uint32_t Table::firstDeletedAmongLast(uint32_t tail) const {
    ready();
    const uint32_t count = recordCount();
    uint32_t deleted = count - m_liveCount;
    const size_t len = m_header.recordLength;
    const char* rows = std::as_const(m_rows).data();
    // From the end: the rows before the first deleted one are never read.
    for (uint32_t r = count; r >= 1 && count - r < tail; --r) {
        if (rows[size_t(r - 1) * len] == '*' && --deleted == 0)
            return r;
    }
    return 0;
}

bool Table::packsInPlace() const {
    ready();
    return m_liveCount == recordCount() || inPlaceFrom() != 0;
}

uint32_t Table::inPlaceFrom() const {
    // A table without tags, or whose index file is not kept current, is written whole; so is one with bytes
    // after its rows beyond the end-of-file byte, which the journal would not hold once they are cut off.
    if ((m_batchDepth > 0 && !m_tx) || m_tags.empty() || !m_live || readOnly() ||
        m_fileSize > off_t(m_header.headerLength + m_rows.size() + 1))
        return 0;
    if (!m_tx && !needsOwnTransaction())
        return 0;
    return firstDeletedAmongLast(inPlaceTail());
}

// The rows from the first deleted one to the end are journaled, the kept ones moved down and written, the
// file cut after them. The tags lose the dropped rows and the rows after them are renumbered, in memory and
// in the index file's tree: keys do not change and kept rows keep their order, so no order changes and
// only the leaves holding a changed number are written, at the commit.
void Table::packInPlace(uint32_t from) {
    ready();
    std::optional<Transaction> own;
    if (!m_tx)
        own.emplace(std::vector<Table*>{this}, true);
    const uint32_t count = recordCount();
    const size_t len = m_header.recordLength;
    std::vector<uint32_t> to(count - from + 1, 0);
    uint32_t kept = from - 1;
    const char* rows = std::as_const(m_rows).data();
    for (uint32_t r = from; r <= count; ++r) {
        if (rows[size_t(r - 1) * len] != '*')
            to[r - from] = ++kept;
    }
    for (uint32_t r = from; r <= count; ++r)
        touchRow(r);
    // The tags first, while the dropped rows' keys and bytes are where they were.
    for (size_t i = 0; i < m_tags.size(); ++i) {
        for (uint32_t r = from; r <= count && m_live; ++r) {
            if (to[r - from] == 0)
                liveChange(i, r, false);
        }
        m_tags[i].index->renumberFrom(from, to);
        if (!m_live)
            continue;
        try {
            m_live->tag(i).renumber(from, to);
        } catch (const Error& e) {
            qWarning("%s", qPrintable(e.message()));
            dropLiveIndex();
        }
    }
    char* data = m_rows.data();
    for (uint32_t r = from; r <= count; ++r) {
        const uint32_t n = to[r - from];
        if (n != 0 && n != r)
            std::memmove(data + size_t(n - 1) * len, data + size_t(r - 1) * len, len);
    }
    m_rows.resize(size_t(kept) * len);
    if (m_batchDepth > 0) {
        // The moved rows go out with the batch's other rows; rows past the new end are gone.
        m_dirtyRows.erase(std::remove_if(m_dirtyRows.begin(), m_dirtyRows.end(), [&](uint32_t r) { return r >= from; }),
                          m_dirtyRows.end());
        for (uint32_t r = from; r <= kept; ++r)
            m_dirtyRows.push_back(r);
        m_headerDirty = true;
    } else if (kept >= from) {
        fileWrite(std::as_const(m_rows).data() + size_t(from - 1) * len, size_t(kept - from + 1) * len,
                  off_t(m_header.headerLength + size_t(from - 1) * len));
    }
    writeHeaderCountAndEof();
    if (own)
        own->commit();
    afterRewrite();
}

void Table::empty() {
    ready();
    if (m_state != State::Browse)
        cancel();
    requireWritable();
    if (m_rows.empty())
        return;
    rewriteWholeFile({});
    m_liveCount = 0;
    afterRewrite();
}

void Table::afterRewrite() {
    ++m_version;
    first();
}

} // namespace dbf
