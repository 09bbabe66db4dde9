// The .mdx kept current on disk: the index blocks a change touches are written at its commit (journaled
// inside a transaction); the whole file is written when that cannot be done.

#include "tableparts.h"

#include "collation.h"
#include "durable.h"
#include "error.h"
#include "index.h"
#include "journal.h"
#include "mdx.h"
#include "mdxlayout.h"
#include "mdxlive.h"
#include "transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

namespace dbf {

// Builds the live view over the file the reader holds and keeps it only when the file's tags match
// the table's tags in count and, position by position, in name. Any Error, whether from building
// the view or from that mismatch, is logged and ends in dropLiveIndex(), so a table with tags is
// left for the whole file to be written later.
void Table::openLiveIndex(const mdx::Reader& reader, std::vector<mdx::Reader::Shape> shapes) {
    // Cleared first: if make_unique throws, m_live would otherwise keep the view of an earlier
    // file.
    m_live.reset();
    try {
        m_live = std::make_unique<mdx::LiveIndex>(mdxPath(), reader, std::move(shapes));
        // Position matters because liveChange() and collectIndexPages() pair live tag i with
        // m_tags[i].
        bool same = m_live->tagCount() == m_tags.size();
        for (size_t i = 0; same && i < m_tags.size(); ++i)
            same = m_live->tagName(i) == m_tags[i].name;
        if (!same)
            throw Error(QStringLiteral("the tags of the file are not the table's"));
    } catch (const Error& e) {
        qInfo("%s is written whole when the table closes: %s", qPrintable(QFileInfo(mdxPath()).fileName()),
              qPrintable(e.message()));
        dropLiveIndex();
    }
}

// Waits for any deferred open work, then forgets the live view. For a table with tags, m_tagsDirty
// makes writeHeldIndex or a later writer produce the whole file.
void Table::dropLiveIndex() {
    ready();
    m_live.reset();
    if (!m_tags.empty())
        m_tagsDirty = true;
}

// Reopens the file and keeps it live only when its stamp names this table's current state and each
// tag's stored order equals the order in memory. Otherwise the file is written whole from memory,
// and if even that fails, the live view is dropped. Read-only tables and tables without tags end
// with no live view.
void Table::reloadLiveIndex() {
    ready();
    m_live.reset();
    if (m_tags.empty() || readOnly())
        return;
    try {
        const mdx::Reader reader(mdxPath());
        // The stamp holds the row count, file size and written date, so a file written for another
        // state of the table fails here.
        if (reader.stamp() != stamp() || reader.tags().size() != m_tags.size())
            throw Error(QStringLiteral("stale"));
        std::vector<mdx::Reader::Shape> shapes;
        for (size_t i = 0; i < m_tags.size(); ++i) {
            shapes.push_back(reader.shape(i));
            std::vector<uint32_t> inMemory;
            inMemory.reserve(m_tags[i].index->size());
            // The record numbers are gathered in index order, so the comparison checks every
            // position. For example, 3,1,2 against 3,2,1 is stale.
            m_tags[i].index->forEach([&](uint32_t r) { inMemory.push_back(r); });
            if (shapes.back().order() != inMemory)
                throw Error(QStringLiteral("stale"));
        }
        openLiveIndex(reader, std::move(shapes));
    } catch (const Error&) {
        try {
            // Passing true reopens the live view through keepMdxCurrent().
            writeMdxFile(true);
        } catch (const Error& e) {
            qWarning("%s", qPrintable(e.message()));
            dropLiveIndex();
        }
    }
}

// Built from what the table file's header last received (m_writtenDate, m_fileSize), not from
// pending values. The date bytes are packed into one number: year byte 124, month 3, day 15 gives
// 124<<16 | 3<<8 | 15 = 8127247.
mdx::Stamp Table::stamp() const {
    return mdx::Stamp{recordCount(), uint64_t(m_fileSize),
                      uint32_t(uchar(m_writtenDate[0])) << 16 | uint32_t(uchar(m_writtenDate[1])) << 8 |
                          uchar(m_writtenDate[2])};
}

namespace {

// One tag's order and file keys, as the index file's tree asks for them.
class TagKeys : public mdx::KeySource {
public:
    // Holds references only, so each TagKeys must not outlive the call that builds it (liveChange,
    // collectIndexPages).
    TagKeys(const Table& table, const KeyExpression& expression, const OrderedIndex& index)
        : m_table(table), m_expression(expression), m_index(index), m_length(size_t(index.keyLength())) {}
    // Equal keys are ordered by record number, so the order is total. Rows 9 and 5 with the same
    // key sort 5 before 9.
    bool less(uint32_t a, uint32_t b) const override {
        const int c = std::memcmp(m_index.keyOf(a), m_index.keyOf(b), m_length);
        return c < 0 || (c == 0 && a < b);
    }
    // Turns the in-memory sort key back into the bytes the file stores. Character keys are mapped
    // byte by byte through collation::byteOf. Numeric and date keys are computed again from the
    // row itself, so the row must still hold its bytes.
    void fileKey(uint32_t recno, char* out) const override {
        switch (m_expression.type()) {
        case KeyType::Character: {
            // A character sort key is the collation weight of each byte of the key.
            const char* weights = m_index.keyOf(recno);
            for (size_t i = 0; i < size_t(m_expression.length()); ++i)
                out[i] = char(collation::byteOf(uchar(weights[i])));
            break;
        }
        case KeyType::Numeric: {
            const std::string bcd = mdx::encodeBcd(m_expression.numericValue(m_table.record(recno)));
            std::memcpy(out, bcd.data(), bcd.size());
            break;
        }
        case KeyType::Date:
            mdx::layout::putDouble(out, m_expression.numericValue(m_table.record(recno)));
            break;
        }
    }

private:
    const Table& m_table;
    const KeyExpression& m_expression;
    const OrderedIndex& m_index;
    size_t m_length;
};

} // namespace

// Inserts or erases one record number in one tag's tree, using the keys as they stand now. An
// erase must therefore come while the row still holds its old bytes. On Error the live view is
// dropped and the whole file is written later.
void Table::liveChange(size_t tag, uint32_t recno, bool insert) {
    ready();
    if (!m_live)
        return;
    try {
        const Tag& t = m_tags[tag];
        const TagKeys keys(*this, *t.expression, *t.index);
        if (insert)
            m_live->tag(tag).insert(recno, keys, m_live->space());
        else
            m_live->tag(tag).erase(recno, keys, m_live->space());
    } catch (const Error& e) {
        qWarning("%s", qPrintable(e.message()));
        dropLiveIndex();
    }
}

// Runs ready() first, because finishing a deferred open may set up or drop the live view.
void Table::markTagsDirty() {
    ready();
    // A file kept current needs no writing on close.
    if (!m_tags.empty() && !m_live)
        m_tagsDirty = true;
}

void Table::writeMdx() {
    ready();
    writeMdxFile(true);
}

// Produces each tag's definition and its entries in index order. Key length is the expression's
// length for character keys, 12 for numeric and 8 otherwise. Character entries carry key bytes;
// the others carry the numeric value read from the row.
std::vector<mdx::TagData> Table::tagData() const {
    ready();
    std::vector<mdx::TagData> data;
    data.reserve(m_tags.size());
    for (const auto& t : m_tags) {
        mdx::TagData td;
        td.definition.name = t.name;
        td.definition.expression = t.expression->text();
        td.definition.keyType = t.expression->type();
        td.definition.keyLength = t.expression->type() == KeyType::Character ? t.expression->length()
                                  : t.expression->type() == KeyType::Numeric ? 12
                                                                             : 8;
        td.entries.reserve(t.index->size());
        const bool character = t.expression->type() == KeyType::Character;
        const size_t keyLength = size_t(t.expression->length());
        t.index->forEach([&](uint32_t r) {
            mdx::TagData::Entry e;
            if (character) {
                // A character sort key is the collation weight of each byte of the key.
                const char* weights = t.index->keyOf(r);
                e.key.resize(keyLength);
                for (size_t i = 0; i < keyLength; ++i)
                    e.key[i] = char(collation::byteOf(uchar(weights[i])));
            } else
                e.value = t.expression->numericValue(record(r));
            e.recno = r;
            td.entries.push_back(std::move(e));
        });
        data.push_back(std::move(td));
    }
    return data;
}

// completeBaseName drops only the last suffix: "visits.dbf" gives "visits", "a.b.dbf" gives "a.b".
mdx::FileOptions Table::mdxOptions() const {
    mdx::FileOptions options;
    options.tableName = QFileInfo(m_path).completeBaseName();
    options.languageDriver = m_header.languageDriver;
    options.stamp = stamp();
    return options;
}

// The live view is let go before mdx::write, so the file comes only from memory. m_tagsDirty is
// cleared only once the write returns, so a throwing write leaves the tags dirty.
void Table::writeMdxFile(bool keepCurrent) {
    ready();
    requireWritable();
    m_live.reset();
    if (m_tags.empty())
        return;
    mdx::write(mdxPath(), mdxOptions(), tagData());
    m_tagsDirty = false;
    if (keepCurrent)
        keepMdxCurrent();
}

// Reads back the file just written and takes every tag's shape. A failure is only logged: the
// table keeps working with m_tagsDirty set.
void Table::keepMdxCurrent() {
    try {
        const mdx::Reader reader(mdxPath());
        std::vector<mdx::Reader::Shape> shapes;
        for (size_t i = 0; i < reader.tags().size(); ++i)
            shapes.push_back(reader.shape(i));
        openLiveIndex(reader, std::move(shapes));
    } catch (const Error& e) {
        qWarning("%s", qPrintable(e.message()));
        dropLiveIndex();
    }
}

// Inside a transaction, the changed blocks and the file's size before them go to
// beforeIndexWrite() before any block is written. If that throws, the live view is dropped and the
// error passed on.
void Table::flushIndexPages() {
    ready();
    uint64_t sizeBefore = 0;
    const std::vector<mdx::BlockWrite> writes = collectIndexPages(sizeBefore);
    if (writes.empty())
        return;
    if (m_tx) {
        try {
            m_tx->beforeIndexWrite(*this, writes, sizeBefore);
        } catch (const Error&) {
            dropLiveIndex();
            throw;
        }
    }
    writeIndexPages(writes);
}

// Returns no blocks when there is no live view. sizeBefore is read before collect(). A collect
// failure drops the live view and yields nothing to write.
std::vector<mdx::BlockWrite> Table::collectIndexPages(uint64_t& sizeBefore) {
    ready();
    if (!m_live)
        return {};
    std::vector<TagKeys> sources;
    sources.reserve(m_tags.size());
    for (const Tag& t : m_tags)
        sources.emplace_back(*this, *t.expression, *t.index);
    std::vector<const mdx::KeySource*> keys;
    for (const TagKeys& k : sources)
        keys.push_back(&k);
    sizeBefore = m_live->fileSize();
    try {
        return m_live->collect(keys, stamp());
    } catch (const Error& e) {
        qWarning("%s", qPrintable(e.message()));
        dropLiveIndex();
        return {};
    }
}

// A failed block write leaves the tree unknown on disk, so the live view is dropped before
// rethrowing.
void Table::writeIndexPages(const std::vector<mdx::BlockWrite>& writes) {
    if (!m_live)
        return;
    try {
        for (const mdx::BlockWrite& w : writes)
            durable::writeAt(m_live->fd(), w.bytes.data(), w.bytes.size(), off_t(w.offset), m_live->path());
    } catch (const Error&) {
        dropLiveIndex();
        throw;
    }
}

// Only a plain write (no transaction, no batch) flushes here; the others flush at their commit or
// at endWrites.
void Table::afterWrite() {
    ready();
    if (m_tx || m_batchDepth > 0 || !m_live)
        return;
    try {
        flushIndexPages();
    } catch (const Error& e) {
        // The rows are written; the index file is written whole on close, and until then its stamp no
        // longer names the table file, so no open takes its order.
        qWarning("%s", qPrintable(e.message()));
    }
}

// True only with no transaction, no batch, a live view, a writable table, and no journal file in
// the table's directory.
bool Table::needsOwnTransaction() const {
    ready();
    if (m_tx || m_batchDepth > 0 || !m_live || readOnly())
        return false;
    // Another transaction of the directory is under way: the plain write, the stamp written last.
    return !QFileInfo::exists(QFileInfo(m_path).dir().filePath(QString::fromLatin1(journal::kFileName)));
}

} // namespace dbf
