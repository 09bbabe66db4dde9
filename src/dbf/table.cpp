#include "table.h"

#include "codepage852.h"
#include "collation.h"
#include "durable.h"
#include "error.h"
#include "files.h"
#include "fingerprint.h"
#include "index.h"
#include "mdx.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbf {

namespace {

QString osError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

void writeAll(int fd, const char* data, size_t size, off_t offset, const QString& path) {
    durable::writeAt(fd, data, size, offset, path);
}

void put32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

constexpr char kEof = 0x1A;

// Fills in the sort key of every row for one tag.
void computeKeys(const Table& table, const KeyExpression& expression, OrderedIndex& index) {
    const uint32_t count = table.recordCount();
    index.reserveRecords(count);
    for (uint32_t r = 1; r <= count; ++r)
        expression.sortKey(table.record(r), index.keyOf(r));
}

bool isOwnTag(const FieldDef& field, const KeyExpression& expression) {
    return expression.text().trimmed().compare(field.name, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---------------------------------------------------------------- opening and creating

std::unique_ptr<Table> Table::open(const QString& path) {
    std::unique_ptr<Table> t(new Table);
    t->m_path = resolveCase(path);
    const QByteArray native = QFile::encodeName(t->m_path);
    t->m_fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (t->m_fd < 0)
        throw Error(QStringLiteral("Cannot open %1: %2").arg(t->m_path, osError()));
    t->lockFile();
    t->load();
    return t;
}

std::unique_ptr<Table> Table::create(const QString& path, const std::vector<FieldDef>& fields) {
    if (fields.empty())
        throw Error(QStringLiteral("Cannot create %1 without fields").arg(path));
    for (const auto& f : fields) {
        if (f.name.isEmpty() || f.name.size() > 10)
            throw Error(QStringLiteral("Invalid field name '%1'").arg(f.name));
        const bool ok = (f.type == FieldType::Character && f.width >= 1 && f.width <= 254) ||
                        (f.type == FieldType::Date && f.width == 8) ||
                        ((f.type == FieldType::Numeric || f.type == FieldType::Float) && f.width >= 1 &&
                         f.width <= 20 && f.decimals >= 0 && (f.decimals == 0 || f.decimals <= f.width - 2)) ||
                        (f.type == FieldType::Logical && f.width == 1);
        if (!ok)
            throw Error(QStringLiteral("Invalid definition of field %1").arg(f.name));
    }
    std::unique_ptr<Table> t(new Table);
    t->m_path = resolveCase(path);
    const QByteArray native = QFile::encodeName(t->m_path);
    t->m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (t->m_fd < 0)
        throw Error(QStringLiteral("Cannot create %1: %2").arg(t->m_path, osError()));
    t->lockFile();
    const QString mdx = siblingWithSuffix(t->m_path, QStringLiteral(".mdx"));
    if (QFileInfo::exists(mdx))
        QFile::remove(mdx);
    Header& h = t->m_header;
    h.version = 0x03;
    h.languageDriver = kLanguageDriverHun852;
    h.productionIndex = false;
    h.lastUpdate = QDate::currentDate();
    h.schema = Schema(fields);
    std::string bytes = buildHeader(h);
    h.headerLength = uint16_t(bytes.size());
    h.recordLength = uint16_t(h.schema.recordLength());
    bytes.push_back(kEof);
    durable::truncate(t->m_fd, 0, t->m_path);
    writeAll(t->m_fd, bytes.data(), bytes.size(), 0, t->m_path);
    t->m_fileSize = off_t(bytes.size());
    return t;
}

Table::~Table() {
    try {
        if (m_tagsDirty)
            writeMdx();
    } catch (const Error&) {
        // The tags are rebuilt from the rows on the next open; a stale .mdx loses nothing.
    }
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}

void Table::lockFile() {
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(m_fd);
        m_fd = -1;
        if (err == EWOULDBLOCK)
            throw Error(QStringLiteral("Table %1 is already open elsewhere").arg(QFileInfo(m_path).fileName()));
        errno = err;
        throw Error(QStringLiteral("Cannot lock %1: %2").arg(m_path, osError()));
    }
}

void Table::load() {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw Error(QStringLiteral("Cannot read %1: %2").arg(m_path, osError()));
    const size_t fileSize = size_t(st.st_size);
    m_fileSize = st.st_size;
    std::vector<char> head(std::min<size_t>(fileSize, 65536));
    if (!head.empty() && ::pread(m_fd, head.data(), head.size(), 0) != ssize_t(head.size()))
        throw Error(QStringLiteral("Cannot read %1: %2").arg(m_path, osError()));
    try {
        m_header = parseHeader(head.data(), head.size());
    } catch (const Error& e) {
        throw Error(QStringLiteral("%1: %2").arg(QFileInfo(m_path).fileName(), e.message()));
    }
    const size_t recLen = m_header.recordLength;
    const size_t dataStart = m_header.headerLength;
    const size_t available = fileSize > dataStart ? fileSize - dataStart : 0;
    // Read what the file holds: the header's count may be stale in either direction.
    const size_t fullRows = available / recLen;
    size_t rows = m_header.recordCount;
    if (rows > fullRows) {
        // A truncated file: keep a partial last row (padded with blanks) rather than drop it.
        rows = fullRows + ((available % recLen) > 1 ? 1 : 0);
    } else if (rows < fullRows) {
        // Rows written after the header's count (a write cut short before the count was updated) are
        // taken while they look like rows.
        rows = fullRows;
    }
    // Room to append without moving every row at the first post.
    m_rows.reserve(rows * recLen + std::max<size_t>(rows * recLen / 8, 64 * recLen));
    m_rows.resize(rows * recLen);
    const size_t toRead = std::min(rows * recLen, available);
    size_t done = 0;
    constexpr size_t kChunk = size_t(1) << 20;
    while (done < toRead) {
        const ssize_t n = ::pread(m_fd, m_rows.data() + done, std::min(kChunk, toRead - done), off_t(dataStart + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw Error(QStringLiteral("Cannot read %1: %2").arg(m_path, osError()));
        done += size_t(n);
    }
    if (toRead < rows * recLen) {
        std::fill(m_rows.begin() + long(toRead), m_rows.end(), ' ');
        // The padded tail of a partial row must not carry the end-of-file byte.
        std::replace(m_rows.begin() + long(toRead - (toRead % recLen)), m_rows.end(), kEof, ' ');
    }
    if (rows > m_header.recordCount && rows == fullRows) {
        size_t keep = m_header.recordCount;
        while (keep < rows && (m_rows[keep * recLen] == ' ' || m_rows[keep * recLen] == '*'))
            ++keep;
        m_rows.resize(keep * recLen);
    }
    const uint32_t count = recordCount();
    m_liveCount = 0;
    const char* p = m_rows.data();
    for (uint32_t r = 0; r < count; ++r, p += recLen)
        m_liveCount += *p != '*';
    m_header.recordCount = count;
    readMdxTags();
    first();
}

// Takes each tag's order from the .mdx when the file was written from exactly the rows the table holds
// (its stamp) and that order checks out against keys computed from the rows; rebuilds the tags otherwise.
// A stale, foreign or damaged file thus never gives a wrong order, and a good one saves the sorting.
void Table::readMdxTags() {
    if (!m_header.productionIndex)
        return;
    const QString path = mdxPath();
    if (!QFileInfo::exists(path))
        return;
    const QString file = QFileInfo(path).fileName();
    std::unique_ptr<mdx::Reader> reader;
    try {
        reader = std::make_unique<mdx::Reader>(path);
    } catch (const Error& e) {
        qInfo("%s cannot be read, its tags are built again when added: %s", qPrintable(file), qPrintable(e.message()));
        return;
    }

    const uint32_t count = recordCount();
    QString stale;
    const std::optional<mdx::Stamp> stamp = reader->stamp();
    if (reader->tableName() != mdx::storedTableName(QFileInfo(m_path).completeBaseName()))
        stale = QStringLiteral("it belongs to table %1").arg(reader->tableName());
    else if (!stamp)
        stale = QStringLiteral("another program wrote it");
    else if (reader->languageDriver() != m_header.languageDriver)
        stale = QStringLiteral("its language driver is not the table's");
    else if (stamp->recordCount != count)
        stale = QStringLiteral("it was written for %1 rows, the table has %2").arg(stamp->recordCount).arg(count);
    else if (stamp->fingerprint != rowsFingerprint())
        stale = QStringLiteral("the rows changed after it was written");

    QStringList rebuilt;
    const std::vector<mdx::TagDefinition>& defs = reader->tags();
    for (size_t i = 0; i < defs.size(); ++i) {
        Tag tag;
        tag.name = defs[i].name.toUpper();
        try {
            tag.expression = std::make_unique<KeyExpression>(defs[i].expression, schema());
        } catch (const Error& e) {
            qInfo("%s: tag %s is left out: %s", qPrintable(file), qPrintable(tag.name), qPrintable(e.message()));
            continue;
        }
        tag.index = std::make_unique<OrderedIndex>(tag.expression->sortKeyLength());
        computeKeys(*this, *tag.expression, *tag.index);
        bool taken = false;
        if (stale.isEmpty()) {
            try {
                taken = tag.index->adopt(reader->recordOrder(i), count);
                if (!taken)
                    stale = QStringLiteral("tag %1 disagrees with the rows").arg(tag.name);
            } catch (const Error& e) {
                stale = e.message();
            }
        }
        if (!taken) {
            tag.index->build(count);
            rebuilt.append(tag.name);
        }
        m_tags.push_back(std::move(tag));
    }
    if (!rebuilt.isEmpty()) {
        qInfo("%s: tags %s rebuilt from the rows: %s", qPrintable(file), qPrintable(rebuilt.join(u',')),
              qPrintable(stale));
        m_tagsDirty = true; // written anew on close, so the next open can use it
    }
}

uint64_t Table::rowsFingerprint() const {
    // The fields' layout as well as the rows: a key depends on both.
    QByteArray layout;
    for (const FieldDef& f : schema().fields())
        layout += QStringLiteral("%1:%2:%3:%4;").arg(f.name).arg(char(f.type)).arg(f.width).arg(f.decimals).toUtf8();
    const uint64_t seed = fingerprint(layout.constData(), size_t(layout.size()), m_header.recordLength);
    return fingerprint(m_rows.data(), m_rows.size(), seed);
}

QString Table::mdxPath() const {
    return siblingWithSuffix(m_path, QStringLiteral(".mdx"));
}

int Table::level() const {
    return tableLevel(m_header.version, m_header.languageDriver, m_header.productionIndex);
}

// ---------------------------------------------------------------- rows

uint32_t Table::recordCount() const {
    return uint32_t(m_rows.size() / m_header.recordLength);
}

uint32_t Table::liveCount() const {
    return m_liveCount;
}

RecordView Table::record(uint32_t recno) const {
    if (recno < 1 || recno > recordCount())
        throw Error(QStringLiteral("Record %1 out of range").arg(recno));
    return RecordView(schema(), m_rows.data() + size_t(recno - 1) * m_header.recordLength);
}

void Table::writeRecord(uint32_t recno) {
    if (m_batchDepth > 0) {
        m_dirtyRows.push_back(recno);
        return;
    }
    const size_t len = m_header.recordLength;
    const off_t at = off_t(m_header.headerLength + size_t(recno - 1) * len);
    if (recno == recordCount()) {
        // The last row goes out together with the end-of-file byte.
        std::vector<char> bytes(m_rows.data() + size_t(recno - 1) * len, m_rows.data() + size_t(recno) * len);
        bytes.push_back(kEof);
        writeAll(m_fd, bytes.data(), bytes.size(), at, m_path);
        m_fileSize = std::max<off_t>(m_fileSize, at + off_t(bytes.size()));
        return;
    }
    writeAll(m_fd, m_rows.data() + size_t(recno - 1) * len, len, at, m_path);
}

void Table::beginWrites() {
    ++m_batchDepth;
}

void Table::endWrites() {
    if (m_batchDepth == 0 || --m_batchDepth > 0)
        return;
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
        writeAll(m_fd, m_rows.data() + size_t(first - 1) * len, count * len,
                 off_t(m_header.headerLength + size_t(first - 1) * len), m_path);
        i = j;
    }
    if (header || !rows.empty())
        writeHeaderCountAndEof();
}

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
        writeAll(m_fd, &eof, 1, end, m_path);
        if (m_fileSize > end + 1)
            durable::truncate(m_fd, end + 1, m_path);
        m_fileSize = end + 1;
    }
    if (m_writtenCount == recordCount() && std::memcmp(m_writtenDate, m_dateBytes, 3) == 0)
        return;
    writeAll(m_fd, buf, 8, 0, m_path);
    m_writtenCount = recordCount();
    std::memcpy(m_writtenDate, m_dateBytes, 3);
}

void Table::rewriteWholeFile() {
    m_header.recordCount = recordCount();
    m_header.lastUpdate = QDate::currentDate();
    const std::string head = buildHeader(m_header);
    if (head.size() != m_header.headerLength) {
        // A header written by another tool may be longer (padding); keep its length and our bytes.
        std::vector<char> old(m_header.headerLength, '\0');
        std::memcpy(old.data(), head.data(), std::min(head.size(), old.size()));
        // Rows first: a cut-short rewrite leaves the old count, so no row is lost.
        writeAll(m_fd, m_rows.data(), m_rows.size(), m_header.headerLength, m_path);
        writeAll(m_fd, old.data(), std::min<size_t>(32, old.size()), 0, m_path);
    } else {
        writeAll(m_fd, m_rows.data(), m_rows.size(), m_header.headerLength, m_path);
        writeAll(m_fd, head.data(), head.size(), 0, m_path);
    }
    const off_t end = off_t(m_header.headerLength + m_rows.size());
    const char eof = kEof;
    writeAll(m_fd, &eof, 1, end, m_path);
    durable::truncate(m_fd, end + 1, m_path);
    m_fileSize = end + 1;
}

void Table::pack() {
    if (m_state != State::Browse)
        cancel();
    const size_t len = m_header.recordLength;
    size_t out = 0;
    for (size_t in = 0; in < m_rows.size(); in += len) {
        if (m_rows[in] == '*')
            continue;
        if (out != in)
            std::memmove(m_rows.data() + out, m_rows.data() + in, len);
        out += len;
    }
    m_rows.resize(out);
    m_liveCount = recordCount();
    rewriteWholeFile();
    rebuildIndexes();
    if (!m_tags.empty())
        writeMdx();
    ++m_version;
    first();
}

void Table::empty() {
    if (m_state != State::Browse)
        cancel();
    m_rows.clear();
    m_liveCount = 0;
    rewriteWholeFile();
    rebuildIndexes();
    if (!m_tags.empty())
        writeMdx();
    ++m_version;
    first();
}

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
                codec::writeValue(row.data() + b.offset, b, src.value(i));
            }
        }
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    appendBlock(bytes.data(), bytes.size() / len);
}

void Table::appendBlock(const char* bytes, size_t count) {
    if (count == 0)
        return;
    const size_t len = m_header.recordLength;
    const uint32_t before = recordCount();
    m_rows.insert(m_rows.end(), bytes, bytes + count * len);
    try {
        writeAll(m_fd, bytes, count * len, off_t(m_header.headerLength + size_t(before) * len), m_path);
        writeHeaderCountAndEof();
    } catch (...) {
        m_rows.resize(size_t(before) * len);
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
            codec::writeValue(row + f.offset, f, rows[r][i]);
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

// ---------------------------------------------------------------- tags

std::vector<TagInfo> Table::tags() const {
    std::vector<TagInfo> out;
    for (const auto& t : m_tags)
        out.push_back({t.name, t.expression->text()});
    return out;
}

void Table::addTag(const QString& name, const QString& expression) {
    addTags({{name, expression}});
}

void Table::addTags(const std::vector<TagInfo>& specs) {
    if (specs.empty())
        return;
    // Every tag is built before any is installed, so a bad expression changes nothing.
    std::vector<Tag> built;
    for (const TagInfo& spec : specs) {
        const QString upper = spec.name.trimmed().toUpper();
        if (upper.isEmpty() || upper.size() > 10)
            throw Error(QStringLiteral("Invalid tag name '%1'").arg(spec.name));
        Tag tag;
        tag.name = upper;
        tag.expression = std::make_unique<KeyExpression>(spec.expression, schema());
        tag.index = std::make_unique<OrderedIndex>(tag.expression->sortKeyLength());
        computeKeys(*this, *tag.expression, *tag.index);
        tag.index->build(recordCount());
        built.push_back(std::move(tag));
    }
    const QString active = activeTag();
    for (Tag& tag : built) {
        auto existing = std::find_if(m_tags.begin(), m_tags.end(), [&](const Tag& t) { return t.name == tag.name; });
        if (existing != m_tags.end())
            *existing = std::move(tag);
        else
            m_tags.push_back(std::move(tag));
    }
    if (!active.isEmpty())
        setActiveTag(active);
    setIndexFlags();
    writeMdx();
    ++m_version;
}

bool Table::ensureTags(const std::vector<TagInfo>& specs) {
    std::vector<TagInfo> missing;
    for (const TagInfo& spec : specs) {
        const KeyExpression* have = tagExpression(spec.name);
        if (!have || have->text().trimmed().compare(spec.expression.trimmed(), Qt::CaseInsensitive) != 0)
            missing.push_back(spec);
    }
    if (missing.empty())
        return false;
    QStringList names;
    for (const TagInfo& spec : missing)
        names.append(spec.name);
    qInfo("%s: tags %s built from the rows", qPrintable(QFileInfo(mdxPath()).fileName()), qPrintable(names.join(u',')));
    addTags(missing);
    return true;
}

void Table::dropAllTags() {
    m_tags.clear();
    m_activeTag = -1;
    setIndexFlags();
    durable::remove(mdxPath());
    m_tagsDirty = false;
    ++m_version;
}

// Byte 28 says the table has a production index; a field's descriptor byte 31 says that a tag of its own
// (keyed on that field alone) is in it, as dBase IV sets them.
void Table::setIndexFlags() {
    const bool on = !m_tags.empty();
    if (m_header.productionIndex != on || (on && m_header.languageDriver == 0)) {
        m_header.productionIndex = on;
        if (on && m_header.languageDriver == 0)
            m_header.languageDriver = kLanguageDriverHun852;
        const char b[2] = {char(on ? 1 : 0), char(m_header.languageDriver)};
        writeAll(m_fd, b, 2, 28, m_path);
    }
    const bool level7 = m_header.version == 0x04 || m_header.version == 0x8C;
    const size_t prefix = level7 ? 68 : 32;
    const size_t size = level7 ? 48 : 32;
    const size_t flagAt = level7 ? 36 : 31;
    auto& fields = m_header.schema.fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        FieldDef& f = fields[i];
        const bool own =
            std::any_of(m_tags.begin(), m_tags.end(), [&](const Tag& t) { return isOwnTag(f, *t.expression); });
        if (f.indexed == own)
            continue;
        f.indexed = own;
        const size_t at = prefix + i * size + flagAt;
        const char flag = own ? 1 : 0;
        if (at < m_header.headerLength)
            writeAll(m_fd, &flag, 1, off_t(at), m_path);
    }
}

void Table::setActiveTag(const QString& name) {
    if (name.trimmed().isEmpty()) {
        m_activeTag = -1;
    } else {
        const QString upper = name.trimmed().toUpper();
        int found = -1;
        for (size_t i = 0; i < m_tags.size(); ++i) {
            if (m_tags[i].name == upper)
                found = int(i);
        }
        if (found < 0)
            throw Error(QStringLiteral("No index tag named %1 on %2").arg(name, QFileInfo(m_path).fileName()));
        m_activeTag = found;
    }
    ++m_version;
}

QString Table::activeTag() const {
    return m_activeTag >= 0 ? m_tags[size_t(m_activeTag)].name : QString();
}

OrderedIndex* Table::activeIndex() const {
    return m_activeTag >= 0 ? m_tags[size_t(m_activeTag)].index.get() : nullptr;
}

const KeyExpression* Table::tagExpression(const QString& name) const {
    for (const auto& t : m_tags) {
        if (t.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return t.expression.get();
    }
    return nullptr;
}

std::vector<uint32_t> Table::seekAll(const QString& tagName, const std::string& keyPrefix) const {
    const Tag* tag = nullptr;
    for (const auto& t : m_tags) {
        if (t.name.compare(tagName.trimmed(), Qt::CaseInsensitive) == 0)
            tag = &t;
    }
    if (!tag)
        throw Error(QStringLiteral("No index tag named %1").arg(tagName));
    std::vector<uint32_t> out;
    const KeyExpression& expr = *tag->expression;
    const OrderedIndex& index = *tag->index;
    const size_t keyLen = size_t(expr.length());
    if (expr.type() != KeyType::Character) {
        // Numeric and date keys: the prefix is the whole 8-byte key.
        std::string probe = keyPrefix;
        probe.resize(8, '\0');
        OrderedIndex::Pos pos;
        if (!index.lowerBound(probe.data(), 0, pos))
            return out;
        do {
            const uint32_t r = index.at(pos);
            if (std::memcmp(index.keyOf(r), probe.data(), 8) != 0)
                break;
            if (!record(r).deleted())
                out.push_back(r);
        } while (index.next(pos));
        return out;
    }
    const size_t plen = std::min(keyPrefix.size(), keyLen);
    std::string probe(size_t(index.keyLength()), '\0');
    for (size_t i = 0; i < plen; ++i)
        probe[i] = char(collation::weight(uint8_t(keyPrefix[i])));
    OrderedIndex::Pos pos;
    if (!index.lowerBound(probe.data(), 0, pos))
        return out;
    do {
        const uint32_t r = index.at(pos);
        const char* k = index.keyOf(r);
        if (std::memcmp(k, probe.data(), plen) != 0)
            break;
        if (!record(r).deleted())
            out.push_back(r);
    } while (index.next(pos));
    return out;
}

void Table::rebuildIndexes() {
    for (auto& t : m_tags) {
        computeKeys(*this, *t.expression, *t.index);
        t.index->build(recordCount());
    }
}

void Table::indexInsert(uint32_t recno) {
    for (auto& t : m_tags) {
        t.index->reserveRecords(recno);
        t.expression->sortKey(record(recno), t.index->keyOf(recno));
        t.index->insert(recno);
    }
}

void Table::indexAppended(uint32_t before) {
    const uint32_t after = recordCount();
    // Many rows at once: sorting anew is cheaper than inserting one by one.
    if (after - before > 4096 && after - before > before / 8) {
        rebuildIndexes();
        return;
    }
    for (uint32_t r = before + 1; r <= after; ++r)
        indexInsert(r);
}

void Table::indexUpdate(uint32_t recno) {
    std::vector<char> key;
    for (auto& t : m_tags) {
        key.resize(size_t(t.index->keyLength()));
        t.expression->sortKey(record(recno), key.data());
        if (std::memcmp(key.data(), t.index->keyOf(recno), key.size()) == 0)
            continue;
        t.index->erase(recno);
        std::memcpy(t.index->keyOf(recno), key.data(), key.size());
        t.index->insert(recno);
    }
}

void Table::markTagsDirty() {
    if (!m_tags.empty())
        m_tagsDirty = true;
}

void Table::writeMdx() {
    if (m_tags.empty())
        return;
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
    mdx::FileOptions options;
    options.tableName = QFileInfo(m_path).completeBaseName();
    options.languageDriver = m_header.languageDriver;
    options.stamp = mdx::Stamp{recordCount(), rowsFingerprint()};
    mdx::write(mdxPath(), options, data);
    m_tagsDirty = false;
}

// ---------------------------------------------------------------- cursor

bool Table::visible(uint32_t recno) const {
    if (recno < 1 || recno > recordCount())
        return false;
    const RecordView rec = record(recno);
    if (rec.deleted())
        return false;
    return !(m_filtered && m_filter && !m_filter->matches(rec));
}

// Finds the first visible row from one end, or the next one from the current row.
void Table::seekVisible(bool forward, bool fromEnd) {
    OrderedIndex* index = activeIndex();
    uint32_t found = 0;
    if (index) {
        OrderedIndex::Pos pos;
        bool ok;
        if (fromEnd) {
            ok = forward ? index->first(pos) : index->last(pos);
        } else {
            ok = m_recno != 0 && index->find(m_recno, pos);
            if (ok)
                ok = forward ? index->next(pos) : index->prior(pos);
        }
        while (ok) {
            const uint32_t r = index->at(pos);
            if (visible(r)) {
                found = r;
                break;
            }
            ok = forward ? index->next(pos) : index->prior(pos);
        }
    } else {
        const uint32_t count = recordCount();
        if (forward) {
            for (uint32_t r = fromEnd ? 1 : m_recno + 1; r <= count; ++r) {
                if (visible(r)) {
                    found = r;
                    break;
                }
            }
        } else {
            for (uint32_t r = fromEnd ? count : (m_recno == 0 ? 0 : m_recno - 1); r >= 1; --r) {
                if (visible(r)) {
                    found = r;
                    break;
                }
            }
        }
    }
    if (fromEnd) {
        m_recno = found;
        m_eof = found == 0 || !forward;
        m_bof = found == 0 || forward;
        return;
    }
    if (found) {
        m_recno = found;
        m_eof = m_bof = false;
    } else if (forward) {
        m_eof = true;
    } else {
        m_bof = true;
    }
}

void Table::first() {
    if (m_state != State::Browse)
        cancel();
    seekVisible(true, true);
}

void Table::last() {
    if (m_state != State::Browse)
        cancel();
    seekVisible(false, true);
}

void Table::next() {
    if (m_state != State::Browse)
        post();
    if (m_recno == 0) {
        m_eof = true;
        return;
    }
    seekVisible(true, false);
}

void Table::prior() {
    if (m_state != State::Browse)
        post();
    if (m_recno == 0) {
        m_bof = true;
        return;
    }
    seekVisible(false, false);
}

bool Table::isEmpty() const {
    if (m_recno != 0 && visible(m_recno))
        return false;
    if (!m_filtered && !activeIndex())
        return m_liveCount == 0;
    for (uint32_t r = 1; r <= recordCount(); ++r) {
        if (visible(r))
            return false;
    }
    return true;
}

bool Table::gotoBookmark(uint32_t recno) {
    if (!visible(recno))
        return false;
    if (m_state != State::Browse)
        cancel();
    m_recno = recno;
    m_eof = m_bof = false;
    return true;
}

// ---------------------------------------------------------------- current row

RecordView Table::current() const {
    if (m_state != State::Browse)
        return RecordView(schema(), m_buffer.data());
    if (m_recno == 0)
        throw Error(QStringLiteral("No current record in %1").arg(QFileInfo(m_path).fileName()));
    return record(m_recno);
}

QVariant Table::value(QStringView fieldName) const {
    return current().value(schema().require(fieldName));
}
QString Table::text(QStringView fieldName) const {
    return current().text(schema().require(fieldName));
}
double Table::number(QStringView fieldName) const {
    return current().number(schema().require(fieldName));
}
QDate Table::date(QStringView fieldName) const {
    return current().date(schema().require(fieldName));
}
bool Table::isBlank(QStringView fieldName) const {
    return current().isBlank(schema().require(fieldName));
}

// ---------------------------------------------------------------- editing

void Table::append() {
    if (m_state != State::Browse)
        cancel();
    m_buffer.assign(m_header.recordLength, ' ');
    m_state = State::Insert;
}

void Table::edit() {
    if (m_state != State::Browse)
        return;
    if (m_recno == 0)
        throw Error(QStringLiteral("No current record to edit in %1").arg(QFileInfo(m_path).fileName()));
    const RecordView rec = record(m_recno);
    m_buffer.assign(rec.data(), rec.data() + m_header.recordLength);
    m_state = State::Edit;
}

void Table::setValue(QStringView fieldName, const QVariant& value) {
    setValue(schema().require(fieldName), value);
}

void Table::setValue(int field, const QVariant& value) {
    if (m_state == State::Browse)
        edit();
    const FieldDef& f = schema().at(field);
    codec::writeValue(m_buffer.data() + f.offset, f, value);
}

uint32_t Table::appendBytes(const char* bytes) {
    const size_t len = m_header.recordLength;
    m_rows.insert(m_rows.end(), bytes, bytes + len);
    m_rows[m_rows.size() - len] = ' ';
    const uint32_t recno = recordCount();
    try {
        writeRecord(recno);
        writeHeaderCountAndEof();
    } catch (...) {
        m_rows.resize(m_rows.size() - len);
        throw;
    }
    ++m_liveCount;
    indexInsert(recno);
    markTagsDirty();
    ++m_version;
    return recno;
}

void Table::replaceRow(uint32_t recno, const char* bytes) {
    const size_t len = m_header.recordLength;
    char* row = m_rows.data() + size_t(recno - 1) * len;
    std::vector<char> old(row, row + len);
    std::memcpy(row, bytes, len);
    try {
        writeRecord(recno);
        writeHeaderCountAndEof();
    } catch (...) {
        std::memcpy(row, old.data(), len);
        throw;
    }
    indexUpdate(recno);
    markTagsDirty();
    ++m_version;
}

void Table::post() {
    if (m_state == State::Browse)
        return;
    // On a write failure the buffer stays, so the caller may correct and post again or cancel.
    if (m_state == State::Insert) {
        m_recno = appendBytes(m_buffer.data());
        m_eof = m_bof = false;
    } else {
        replaceRow(m_recno, m_buffer.data());
    }
    m_state = State::Browse;
}

void Table::updateRecord(uint32_t recno, const std::vector<std::pair<int, QVariant>>& values) {
    const RecordView rec = record(recno);
    std::vector<char> row(rec.data(), rec.data() + m_header.recordLength);
    for (const auto& [field, value] : values) {
        const FieldDef& f = schema().at(field);
        codec::writeValue(row.data() + f.offset, f, value);
    }
    if (std::memcmp(row.data(), rec.data(), row.size()) != 0)
        replaceRow(recno, row.data());
}

void Table::deleteRecord(uint32_t recno) {
    if (record(recno).deleted())
        return;
    const size_t at = size_t(recno - 1) * m_header.recordLength;
    m_rows[at] = '*';
    try {
        writeRecord(recno);
        writeHeaderCountAndEof();
    } catch (...) {
        m_rows[at] = ' ';
        throw;
    }
    --m_liveCount;
    markTagsDirty();
    ++m_version;
}

uint32_t Table::insertRecord(const std::vector<QVariant>& values) {
    std::vector<char> row(m_header.recordLength, ' ');
    for (size_t i = 0; i < values.size() && int(i) < schema().count(); ++i) {
        const FieldDef& f = schema().at(int(i));
        codec::writeValue(row.data() + f.offset, f, values[i]);
    }
    return appendBytes(row.data());
}

void Table::cancel() {
    m_state = State::Browse;
    m_buffer.clear();
}

void Table::remove() {
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (m_recno == 0 || record(m_recno).deleted())
        throw Error(QStringLiteral("No current record to delete in %1").arg(QFileInfo(m_path).fileName()));
    const uint32_t recno = m_recno;
    deleteRecord(recno);
    // The next visible row becomes current; at the end, the last one.
    seekVisible(true, false);
    if (m_recno == recno || m_eof) {
        m_recno = recno;
        seekVisible(false, false);
        if (m_recno == recno) {
            m_recno = 0;
            m_eof = m_bof = true;
        } else {
            m_eof = true;
        }
    }
}

// ---------------------------------------------------------------- search

namespace {

struct Criterion {
    int field;
    FieldType type;
    std::string bytes; // expected bytes (character: trimmed text; date: YYYYMMDD)
    QString folded;    // lower-case text for case-insensitive matching
    double number = 0;
    bool blank = false;
};

} // namespace

bool Table::locate(const QString& fieldNames, const std::vector<QVariant>& values, LocateOptions options) {
    const QStringList names = fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.isEmpty() || size_t(names.size()) != values.size())
        throw Error(QStringLiteral("Locate needs one value per field (%1)").arg(fieldNames));
    const bool partial = options & int(LocateOption::PartialKey);
    const bool caseless = options & int(LocateOption::CaseInsensitive);
    std::vector<Criterion> criteria;
    for (qsizetype i = 0; i < names.size(); ++i) {
        Criterion c;
        c.field = schema().require(names[i]);
        const FieldDef& f = schema().at(c.field);
        c.type = f.type;
        const QVariant& v = values[size_t(i)];
        c.blank = v.isNull() || v.toString().trimmed().isEmpty();
        if (f.type == FieldType::Date) {
            std::string d(8, ' ');
            if (!c.blank)
                codec::writeValue(d.data(), FieldDef{f.name, FieldType::Date, 8, 0, 0, false}, v);
            c.bytes = d;
        } else if (f.type == FieldType::Numeric || f.type == FieldType::Float) {
            c.number = v.toDouble();
        } else {
            QString t = v.toString();
            while (t.endsWith(QLatin1Char(' ')))
                t.chop(1);
            c.bytes = cp852::encode(t);
            c.folded = t.toLower();
        }
        criteria.push_back(std::move(c));
    }
    const auto matches = [&](const RecordView& rec) {
        for (const Criterion& c : criteria) {
            const std::string_view raw = rec.raw(c.field);
            if (c.blank) {
                if (!codec::isBlank(raw) && !partial)
                    return false;
                continue;
            }
            switch (c.type) {
            case FieldType::Numeric:
            case FieldType::Float: {
                bool ok = false;
                const double n = codec::parseNumber(raw, &ok);
                if (!ok || n != c.number)
                    return false;
                break;
            }
            case FieldType::Date:
                if (raw != c.bytes)
                    return false;
                break;
            default: {
                const std::string_view t = codec::trimmed(raw, c.type);
                if (caseless) {
                    const QString text = cp852::decode(t).toLower();
                    if (partial ? !text.startsWith(c.folded) : text != c.folded)
                        return false;
                } else if (partial) {
                    if (t.substr(0, c.bytes.size()) != c.bytes)
                        return false;
                } else if (t != c.bytes) {
                    return false;
                }
            }
            }
        }
        return true;
    };
    if (m_state != State::Browse)
        cancel();
    // Walk in the current order so that the first match is the one the user sees first.
    const uint32_t saved = m_recno;
    const bool savedEof = m_eof, savedBof = m_bof;
    seekVisible(true, true);
    while (m_recno != 0 && !m_eof) {
        if (matches(record(m_recno)))
            return true;
        seekVisible(true, false);
    }
    m_recno = saved;
    m_eof = savedEof;
    m_bof = savedBof;
    return false;
}

QVariant Table::lookup(const QString& fieldNames, const std::vector<QVariant>& values, const QString& resultField) {
    const uint32_t saved = m_recno;
    const bool savedEof = m_eof, savedBof = m_bof;
    QVariant result;
    if (locate(fieldNames, values))
        result = value(resultField);
    m_recno = saved;
    m_eof = savedEof;
    m_bof = savedBof;
    return result;
}

// ---------------------------------------------------------------- filter

void Table::setFilter(const QString& text) {
    if (text.trimmed().isEmpty()) {
        m_filter.reset();
    } else {
        m_filter = std::make_unique<FilterExpression>(text, schema(), m_filterCaseInsensitive);
    }
    m_filterText = text;
    ++m_version;
    if (m_filtered)
        first();
}

void Table::setFiltered(bool on) {
    m_filtered = on;
    ++m_version;
    first();
}

void Table::setFilterCaseInsensitive(bool on) {
    m_filterCaseInsensitive = on;
    if (!m_filterText.trimmed().isEmpty())
        m_filter = std::make_unique<FilterExpression>(m_filterText, schema(), on);
}

} // namespace dbf
