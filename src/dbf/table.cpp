// Opening and creating a table: the header, the rows, the lock, and the tags as the .mdx holds them.

#include "tableparts.h"

#include "durable.h"
#include "error.h"
#include "files.h"
#include "headercheck.h"
#include "index.h"
#include "mdx.h"
#include "mdxlive.h"
#include "transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbf {

namespace {

// What the rows of one table may take: the machine's memory, or less when the process is limited.
size_t memoryForRows() {
    uint64_t limit = UINT64_MAX;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        limit = uint64_t(pages) * uint64_t(pageSize);
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit rl {};
        if (::getrlimit(resource, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
            limit = std::min<uint64_t>(limit, uint64_t(rl.rlim_cur));
    }
    return size_t(std::min<uint64_t>(limit, SIZE_MAX));
}

} // namespace

std::unique_ptr<Table> Table::open(const QString& path) {
    std::unique_ptr<Table> t(new Table);
    t->m_path = resolveCase(path);
    const QByteArray native = QFile::encodeName(t->m_path);
    t->m_fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (t->m_fd < 0)
        throw Error(QStringLiteral("A(z) %1 tábla nem nyitható meg: %2").arg(t->m_path, osError()));
    t->lockFile();
    try {
        t->load();
    } catch (const std::bad_alloc&) {
        throw OutOfMemory(t->fileName());
    }
    return t;
}

std::unique_ptr<Table> Table::create(const QString& path, const std::vector<FieldDef>& fields) {
    if (fields.empty())
        throw Error(QStringLiteral("A(z) %1 tábla nem hozható létre mezők nélkül").arg(path));
    for (const auto& f : fields) {
        if (f.name.isEmpty() || f.name.size() > 10)
            throw Error(QStringLiteral("A(z) %1 tábla nem hozható létre: hibás mezőnév: „%2”").arg(path, f.name));
        const bool ok = (f.type == FieldType::Character && f.width >= 1 && f.width <= 254) ||
                        (f.type == FieldType::Date && f.width == 8) ||
                        ((f.type == FieldType::Numeric || f.type == FieldType::Float) && f.width >= 1 &&
                         f.width <= 20 && f.decimals >= 0 && (f.decimals == 0 || f.decimals <= f.width - 2)) ||
                        (f.type == FieldType::Logical && f.width == 1);
        if (!ok)
            throw Error(
                QStringLiteral("A(z) %1 tábla nem hozható létre: a(z) %2 mező leírása hibás").arg(path, f.name));
    }
    std::unique_ptr<Table> t(new Table);
    t->m_path = resolveCase(path);
    t->m_fd = durable::openPrivate(t->m_path, O_RDWR);
    if (t->m_fd < 0)
        throw Error(QStringLiteral("A(z) %1 tábla nem hozható létre: %2").arg(t->m_path, osError()));
    t->lockFile();
    durable::remove(siblingWithSuffix(t->m_path, QStringLiteral(".mdx")));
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
    t->fileTruncate(0);
    t->fileWrite(bytes.data(), bytes.size(), 0);
    t->m_fileSize = off_t(bytes.size());
    // What the header holds: an index written before the first row names this count and date.
    std::memcpy(t->m_writtenDate, bytes.data() + 1, 3);
    t->m_writtenCount = 0;
    return t;
}

Table::~Table() {
    if (m_deferred)
        m_deferred->cancel(); // nothing was changed, so nothing is left to write
    m_batchTx.reset();        // a batch that never ended is undone
    try {
        // A read-only table's files stay as they are, its index file too.
        if (m_tagsDirty && !readOnly())
            writeMdxFile(false);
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
            throw Error(
                QStringLiteral(
                    "A(z) %1 táblát egy másik program (vagy ablak) már megnyitotta, ezért most nem nyitható meg")
                    .arg(m_path));
        errno = err;
        throw Error(QStringLiteral("A(z) %1 tábla nem zárolható: %2").arg(m_path, osError()));
    }
}

void Table::load() {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw Error(QStringLiteral("A(z) %1 tábla nem olvasható: %2").arg(m_path, osError()));
    const size_t fileSize = size_t(st.st_size);
    m_fileSize = st.st_size;
    std::vector<char> head(std::min<size_t>(fileSize, 65536));
    if (!head.empty()) {
        const ssize_t n = ::pread(m_fd, head.data(), head.size(), 0);
        if (n != ssize_t(head.size()))
            throw Error(QStringLiteral("A(z) %1 tábla nem olvasható: %2").arg(m_path, readErrorText(n)));
    }
    try {
        m_header = parseHeader(head.data(), head.size());
    } catch (const Error& e) {
        throw Error(QStringLiteral("A(z) %1 nem olvasható dBase tábla: %2").arg(m_path, e.message()));
    }
    m_readOnlyReason = tableDisagreement(std::string_view(head.data(), head.size()), m_header, fileSize);
    // What the file's header holds now: the index stamp names it, and an unchanged header is not rewritten.
    if (head.size() >= 8) {
        std::memcpy(m_writtenDate, head.data() + 1, 3);
        m_writtenCount = m_header.recordCount;
    }
    const size_t recLen = m_header.recordLength;
    const size_t dataStart = m_header.headerLength;
    const size_t available = fileSize > dataStart ? fileSize - dataStart : 0;
    // Whole rows only: the header's count may be below them (a write cut short before the count was
    // updated); a count above them or a partial row has made the table read only above.
    const size_t fullRows = available / recLen;
    const size_t rows = fullRows;
    const size_t bytes = rows * recLen;
    // Room to append without moving every row at the first post.
    const size_t room = std::max<size_t>(bytes / 8, 64 * recLen);
    if (bytes == 0 || !m_rows.map(m_fd, dataStart, bytes, room))
        readRows(bytes, room);
    if (rows > m_header.recordCount) {
        size_t keep = m_header.recordCount;
        while (keep < rows &&
               (std::as_const(m_rows)[keep * recLen] == ' ' || std::as_const(m_rows)[keep * recLen] == '*'))
            ++keep;
        m_rows.resize(keep * recLen);
    }
    m_header.recordCount = recordCount();
    readMdxTags();
    if (!m_deferred) {
        countLive();
        m_rows.releaseUnchanged(); // what the count read stays in the page cache
    } else if (readOnly() || recordCount() < deferredOpenFrom.load()) {
        ready();
    }
    first();
}

void Table::countLive() {
    const size_t recLen = m_header.recordLength;
    const uint32_t count = recordCount();
    uint32_t live = 0;
    const char* p = std::as_const(m_rows).data();
    for (uint32_t r = 0; r < count; ++r, p += recLen)
        live += *p != '*';
    m_liveCount = live;
}

// Reads the rows whole into memory, for a file that cannot be mapped. A file larger than the memory is
// refused rather than half read.
void Table::readRows(size_t bytes, size_t room) {
    const size_t dataStart = m_header.headerLength;
    const QString what = QStringLiteral("%1, %2 MB").arg(fileName()).arg(qulonglong(m_fileSize >> 20));
    if (bytes > memoryForRows())
        throw OutOfMemory(what);
    ByteBuffer rows;
    try {
        rows.reserve(bytes + room);
        rows.resize(bytes);
    } catch (const std::bad_alloc&) {
        throw OutOfMemory(what);
    }
    size_t done = 0;
    constexpr size_t kChunk = size_t(1) << 20;
    while (done < bytes) {
        const ssize_t n = ::pread(m_fd, rows.data() + done, std::min(kChunk, bytes - done), off_t(dataStart + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw Error(QStringLiteral("A(z) %1 tábla nem olvasható: %2").arg(m_path, readErrorText(n)));
        done += size_t(n);
    }
    m_rows = std::move(rows);
}

// Takes each tag's order from the .mdx when its stamp says it belongs to the table file as it is (the
// engine keeps it current with every change) and that order checks out against keys computed from the
// rows; the file is then kept current in place. Otherwise the tags are built from the rows and the file
// is written anew at once. A stale, foreign or damaged file thus never gives a wrong order. For a current
// file, computing the keys and checking the order is left for later (see prepareInBackground).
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
        stale = QStringLiteral("it carries no stamp of this engine");
    else if (reader->languageDriver() != m_header.languageDriver)
        stale = QStringLiteral("its language driver is not the table's");
    else if (stamp->recordCount != count)
        stale = QStringLiteral("it was written for %1 rows, the table has %2").arg(stamp->recordCount).arg(count);
    else if (*stamp != this->stamp())
        stale = QStringLiteral("the table file was changed after it was written");

    auto d = std::make_shared<Deferred>();
    d->table = this;
    d->stale = stale;
    const std::vector<mdx::TagDefinition>& defs = reader->tags();
    for (size_t i = 0; i < defs.size(); ++i) {
        Tag tag;
        tag.name = defs[i].name.toUpper();
        try {
            tag.expression = std::make_unique<KeyExpression>(defs[i].expression, schema());
        } catch (const Error& e) {
            qInfo("%s: tag %s is left out: %s", qPrintable(file), qPrintable(tag.name), qPrintable(e.message()));
            d->rebuilt.append(tag.name);
            continue;
        }
        tag.index = std::make_unique<OrderedIndex>(tag.expression->sortKeyLength());
        d->fileTags.push_back(i);
        m_tags.push_back(std::move(tag));
    }
    d->reader = std::move(reader);
    m_deferred = std::move(d);
    // A stale file is written again at once (see finishOpen); only a current one waits for its first use.
    if (!m_deferred->stale.isEmpty() || !m_deferred->rebuilt.isEmpty())
        ready();
}

QString Table::mdxPath() const {
    return siblingWithSuffix(m_path, QStringLiteral(".mdx"));
}

int Table::level() const {
    return tableLevel(m_header.version, m_header.languageDriver, m_header.productionIndex);
}

} // namespace dbf
