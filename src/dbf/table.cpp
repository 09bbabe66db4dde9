#include "table.h"

#include "background.h"
#include "codepage852.h"
#include "collation.h"
#include "durable.h"
#include "error.h"
#include "files.h"
#include "headercheck.h"
#include "index.h"
#include "journal.h"
#include "mdx.h"
#include "mdxlayout.h"
#include "mdxlive.h"
#include "transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dbf {

namespace {

QString osError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

void put32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

constexpr char kEof = 0x1A;

// Below this many rows an open does everything at once: it costs less than handing it over.
std::atomic<uint32_t> deferredOpenFrom{20000};
// Whether an open writes an index file it could not use (see Table::holdIndexWritesAtOpen).
std::atomic<bool> indexWritesAtOpen{true};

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

// What an open leaves for later: claimed by whichever comes first, the worker or the table's own thread.
struct Table::Deferred {
    enum class State { Waiting, Running, Done, Cancelled };
    Table* table = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Waiting;

    std::unique_ptr<mdx::Reader> reader; // the table's current .mdx
    std::vector<size_t> fileTags;        // each tag's place among the file's tags
    QString stale;                       // why the file cannot be used as it is
    QStringList rebuilt;                 // tags built from the rows
    std::vector<mdx::Reader::Shape> shapes;
    uint32_t liveCount = 0;
    std::exception_ptr failure;

    bool claim() {
        std::lock_guard lock(mutex);
        if (state != State::Waiting)
            return false;
        state = State::Running;
        return true;
    }
    void finished() {
        {
            std::lock_guard lock(mutex);
            state = State::Done;
        }
        changed.notify_all();
    }
    // The table goes away: work not begun never begins, work begun is waited for.
    void cancel() {
        std::unique_lock lock(mutex);
        if (state == State::Waiting)
            state = State::Cancelled;
        changed.wait(lock, [this] { return state != State::Running; });
    }
    void waitDone() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return state == State::Done; });
    }
};

// ---------------------------------------------------------------- opening and creating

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
    const QByteArray native = QFile::encodeName(t->m_path);
    t->m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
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
    if (!head.empty() && ::pread(m_fd, head.data(), head.size(), 0) != ssize_t(head.size()))
        throw Error(QStringLiteral("A(z) %1 tábla nem olvasható: %2").arg(m_path, osError()));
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
            throw Error(QStringLiteral("A(z) %1 tábla nem olvasható: %2").arg(m_path, osError()));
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

// ---------------------------------------------------------------- what the open leaves for later

void Table::setDeferredOpenFrom(uint32_t rows) {
    deferredOpenFrom = rows;
}

void Table::holdIndexWritesAtOpen(bool hold) {
    indexWritesAtOpen = !hold;
}

void Table::writeHeldIndex() {
    ready();
    if (m_tagsDirty && !m_live && !readOnly())
        writeMdxFile(true);
}

void Table::prepareInBackground() {
    if (!m_deferred)
        return;
    try {
        background::run([d = m_deferred] {
            if (!d->claim())
                return;
            d->table->prepareDeferred(*d);
            d->finished();
        });
    } catch (const std::exception&) {
        // No memory to hand it over: the first call that needs the work does it on this thread.
    }
}

void Table::ready() const {
    if (!m_deferred)
        return;
    // Taken first, so that what finishing the open calls finds nothing left to wait for.
    const std::shared_ptr<Deferred> d = std::move(m_deferred);
    Table& self = const_cast<Table&>(*this);
    if (d->claim()) {
        self.prepareDeferred(*d);
        d->finished();
    } else {
        d->waitDone();
    }
    try {
        self.finishOpen(*d);
    } catch (const std::bad_alloc&) {
        // The tags could not be made: the table takes no writes, and the caller tells the clerk.
        self.refuseWrites(OutOfMemory::text(fileName()));
        throw OutOfMemory(fileName());
    }
}

// Reads the rows and fills in the tags' own indexes only, nothing the caller's thread may change while it
// runs: every call that changes rows or tags, or reads the tags' orders, first waits in ready().
void Table::prepareDeferred(Deferred& d) {
    try {
        const uint32_t count = recordCount();
        const size_t recLen = m_header.recordLength;
        for (Tag& tag : m_tags)
            tag.index->reserveRecords(count);
        // One pass over the rows for every tag, a stretch at a time; the pages of a stretch go back to the
        // page cache once its keys are made, so the rows never stay in the program's memory whole.
        constexpr uint32_t kStretch = 8192;
        for (uint32_t from = 1; from <= count; from += kStretch) {
            const uint32_t to = std::min(count, from + kStretch - 1);
            for (uint32_t r = from; r <= to; ++r) {
                const RecordView row = record(r);
                d.liveCount += !row.deleted();
                for (Tag& tag : m_tags)
                    tag.expression->sortKey(row, tag.index->keyOf(r));
            }
            m_rows.releaseUnchanged(size_t(from - 1) * recLen, size_t(to) * recLen);
        }
        for (size_t k = 0; k < m_tags.size(); ++k) {
            Tag& tag = m_tags[k];
            bool taken = false;
            if (d.stale.isEmpty()) {
                try {
                    mdx::Reader::Shape shape = d.reader->shape(d.fileTags[k]);
                    d.reader->releasePages();
                    taken = tag.index->adopt(shape.order(), count);
                    if (!taken)
                        d.stale = QStringLiteral("tag %1 disagrees with the rows").arg(tag.name);
                    else
                        d.shapes.push_back(std::move(shape));
                } catch (const Error& e) {
                    d.stale = e.message();
                }
            }
            if (!taken) {
                tag.index->build(count);
                d.rebuilt.append(tag.name);
            }
        }
    } catch (...) {
        d.failure = std::current_exception();
    }
}

void Table::finishOpen(Deferred& d) {
    if (d.failure) {
        // Out of memory, most likely: the tags are built again here, and what fails again is the caller's.
        countLive();
        rebuildIndexes();
        if (!readOnly())
            markTagsDirty();
        return;
    }
    m_liveCount = d.liveCount;
    if (readOnly())
        return; // its files stay as they are
    if (!d.rebuilt.isEmpty() || !d.stale.isEmpty()) {
        const QString file = QFileInfo(mdxPath()).fileName();
        qInfo("%s: tags %s rebuilt from the rows: %s", qPrintable(file), qPrintable(d.rebuilt.join(u',')),
              qPrintable(d.stale));
        d.reader.reset();
        if (!indexWritesAtOpen.load()) {
            m_tagsDirty = true; // written by writeHeldIndex once the caller knows the table is its own
            return;
        }
        try {
            writeMdxFile(true); // current from now on, so the next open can use it
        } catch (const Error& e) {
            qWarning("%s", qPrintable(e.message()));
            m_tagsDirty = true;
        }
        return;
    }
    openLiveIndex(*d.reader, std::move(d.shapes));
    d.reader.reset();
}

void Table::openLiveIndex(const mdx::Reader& reader, std::vector<mdx::Reader::Shape> shapes) {
    m_live.reset();
    try {
        m_live = std::make_unique<mdx::LiveIndex>(mdxPath(), reader, std::move(shapes));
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

void Table::dropLiveIndex() {
    ready();
    m_live.reset();
    if (!m_tags.empty())
        m_tagsDirty = true;
}

void Table::reloadLiveIndex() {
    ready();
    m_live.reset();
    if (m_tags.empty() || readOnly())
        return;
    try {
        const mdx::Reader reader(mdxPath());
        if (reader.stamp() != stamp() || reader.tags().size() != m_tags.size())
            throw Error(QStringLiteral("stale"));
        std::vector<mdx::Reader::Shape> shapes;
        for (size_t i = 0; i < m_tags.size(); ++i) {
            shapes.push_back(reader.shape(i));
            std::vector<uint32_t> inMemory;
            inMemory.reserve(m_tags[i].index->size());
            m_tags[i].index->forEach([&](uint32_t r) { inMemory.push_back(r); });
            if (shapes.back().order() != inMemory)
                throw Error(QStringLiteral("stale"));
        }
        openLiveIndex(reader, std::move(shapes));
    } catch (const Error&) {
        try {
            writeMdxFile(true);
        } catch (const Error& e) {
            qWarning("%s", qPrintable(e.message()));
            dropLiveIndex();
        }
    }
}

mdx::Stamp Table::stamp() const {
    return mdx::Stamp{recordCount(), uint64_t(m_fileSize),
                      uint32_t(uchar(m_writtenDate[0])) << 16 | uint32_t(uchar(m_writtenDate[1])) << 8 |
                          uchar(m_writtenDate[2])};
}

QString Table::mdxPath() const {
    return siblingWithSuffix(m_path, QStringLiteral(".mdx"));
}

int Table::level() const {
    return tableLevel(m_header.version, m_header.languageDriver, m_header.productionIndex);
}

// ---------------------------------------------------------------- rows

QString Table::fileName() const {
    return QFileInfo(m_path).fileName();
}

int Table::requireField(QStringView name) const {
    const int i = schema().indexOf(name);
    if (i < 0)
        throw Error(QStringLiteral("A(z) %1 táblában nincs %2 nevű mező").arg(m_path, name));
    return i;
}

void Table::writeField(char* out, const FieldDef& f, const QVariant& value) const {
    try {
        codec::writeValue(out, f, value);
    } catch (const Error& e) {
        throw Error(QStringLiteral("%1 (%2)").arg(e.message(), m_path));
    }
}

void Table::refuseWrites(const QString& reason) {
    if (m_readOnlyReason.isEmpty())
        m_readOnlyReason = reason;
}

void Table::requireWritable() const {
    if (!m_readOnlyReason.isEmpty())
        throw Error(QStringLiteral("A(z) %1 tábla csak olvasható, nem írható: %2").arg(m_path, m_readOnlyReason));
}

namespace {

uint32_t get32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

QString Table::changedMessage() const {
    return QStringLiteral("A(z) %1 táblát egy másik program megváltoztatta, miközben ez a program használta, ezért "
                          "a program nem ír bele többé; lépjen ki és indítsa újra a programot!")
        .arg(fileName());
}

void Table::checkFile() {
    if (m_fd < 0)
        return;
    const QString changed = changedMessage();
    if (m_readOnlyReason == changed)
        throw Error(changed);
    struct stat byPath {};
    struct stat held {};
    bool same = !m_rows.pulled() && ::stat(QFile::encodeName(m_path).constData(), &byPath) == 0 &&
                ::fstat(m_fd, &held) == 0 && byPath.st_dev == held.st_dev && byPath.st_ino == held.st_ino &&
                held.st_size == m_fileSize;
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

uint32_t Table::recordCount() const {
    return uint32_t(m_rows.size() / m_header.recordLength);
}

uint32_t Table::liveCount() const {
    ready();
    return m_liveCount;
}

RecordView Table::record(uint32_t recno) const {
    if (recno < 1 || recno > recordCount())
        throw Error(QStringLiteral("A(z) %1 táblának nincs %2. rekordja").arg(m_path).arg(recno));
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

void Table::endWrites() {
    if (m_batchDepth == 0 || --m_batchDepth > 0)
        return;
    std::unique_ptr<Transaction> own = std::move(m_batchTx); // rolled back when the writes fail
    if (!own && !m_tx)
        checkFile();
    writeBatch();
    if (own)
        own->commit();
    else
        afterWrite();
}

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
    if (::pread(m_fd, head.data(), head.size(), 0) != ssize_t(head.size()))
        throw Error(QStringLiteral("A(z) %1 állomány nem olvasható: %2").arg(m_path, osError()));
    std::memcpy(head.data() + 1, m_dateBytes, 3);
    put32(head.data() + 4, count);
    const QString temp = m_path + QStringLiteral(".tmp");
    const int fd = ::open(QFile::encodeName(temp).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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

// ---------------------------------------------------------------- tags

std::vector<TagInfo> Table::tags() const {
    std::vector<TagInfo> out;
    for (const auto& t : m_tags)
        out.push_back({t.name, t.expression->text()});
    return out;
}

QString Table::tagOn(const QString& expression) const {
    for (const auto& t : m_tags) {
        if (t.expression->text().trimmed().compare(expression.trimmed(), Qt::CaseInsensitive) == 0)
            return t.name;
    }
    return {};
}

void Table::addTag(const QString& name, const QString& expression) {
    addTags({{name, expression}});
}

void Table::addTags(const std::vector<TagInfo>& defs) {
    ready();
    requireWritable();
    if (defs.empty())
        return;
    // Every tag is built before any is installed, so a bad expression changes nothing.
    std::vector<Tag> built;
    for (const TagInfo& def : defs) {
        const QString upper = def.name.trimmed().toUpper();
        if (upper.isEmpty() || upper.size() > 10)
            throw Error(QStringLiteral("Hibás indexnév a(z) %1 táblán: „%2”").arg(m_path, def.name));
        Tag tag;
        tag.name = upper;
        try {
            tag.expression = std::make_unique<KeyExpression>(def.expression, schema());
        } catch (const Error& e) {
            throw Error(
                QStringLiteral("A(z) %1 tábla %2 indexe nem készíthető el: %3").arg(m_path, upper, e.message()));
        }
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

bool Table::ensureTags(const std::vector<TagInfo>& defs) {
    std::vector<TagInfo> missing;
    for (const TagInfo& def : defs) {
        const KeyExpression* have = tagExpression(def.name);
        if (!have || have->text().trimmed().compare(def.expression.trimmed(), Qt::CaseInsensitive) != 0)
            missing.push_back(def);
    }
    if (missing.empty())
        return false;
    QStringList names;
    for (const TagInfo& def : missing)
        names.append(def.name);
    qInfo("%s: tags %s built from the rows", qPrintable(QFileInfo(mdxPath()).fileName()), qPrintable(names.join(u',')));
    addTags(missing);
    return true;
}

void Table::dropAllTags() {
    ready();
    requireWritable();
    m_tags.clear();
    m_activeTag = -1;
    m_live.reset();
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
        fileWrite(b, 2, 28);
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
            fileWrite(&flag, 1, off_t(at));
    }
}

void Table::setActiveTag(const QString& name) {
    settlePending();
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
            throw Error(QStringLiteral("A(z) %1 táblán nincs %2 nevű index").arg(m_path, name));
        m_activeTag = found;
    }
    ++m_version;
}

QString Table::activeTag() const {
    return m_activeTag >= 0 ? m_tags[size_t(m_activeTag)].name : QString();
}

OrderedIndex* Table::activeIndex() const {
    if (m_activeTag < 0)
        return nullptr;
    ready();
    return m_tags[size_t(m_activeTag)].index.get();
}

const KeyExpression* Table::tagExpression(const QString& name) const {
    for (const auto& t : m_tags) {
        if (t.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return t.expression.get();
    }
    return nullptr;
}

const Table::Tag* Table::findTag(const QString& name) const {
    ready();
    const QString wanted = name.trimmed();
    const Tag* tag = nullptr;
    for (const auto& t : m_tags) {
        if (t.name.compare(wanted, Qt::CaseInsensitive) == 0)
            tag = &t;
    }
    return tag;
}

uint32_t Table::seekFirst(const QString& tagName, std::string_view keyPrefix) const {
    const Tag* tag = findTag(tagName);
    if (!tag)
        throw Error(QStringLiteral("A(z) %1 táblán nincs %2 nevű index").arg(m_path, tagName));
    if (tag->expression->type() != KeyType::Character) {
        for (const uint32_t r : seekAll(tagName, std::string(keyPrefix))) {
            if (visible(r))
                return r;
        }
        return 0;
    }
    // Character keys are held as collation weights; the prefix is compared as weights too. Keys are short,
    // so the weights fit on the stack and a keystroke's seek allocates nothing.
    const OrderedIndex& index = *tag->index;
    char weights[256];
    const size_t length = std::min({keyPrefix.size(), size_t(index.keyLength()), sizeof weights});
    for (size_t i = 0; i < length; ++i)
        weights[i] = char(collation::weight(uint8_t(keyPrefix[i])));
    OrderedIndex::Pos pos;
    if (!index.lowerBoundPrefix(weights, length, pos))
        return 0;
    do {
        const uint32_t r = index.at(pos);
        if (std::memcmp(index.keyOf(r), weights, length) != 0)
            break;
        if (visible(r))
            return r;
    } while (index.next(pos));
    return 0;
}

uint32_t Table::recnoAtPosition(uint32_t position) const {
    if (position >= recordCount())
        return 0;
    const OrderedIndex* index = activeIndex();
    if (!index)
        return position + 1;
    return position < index->size() ? index->at(index->posAt(position)) : 0;
}

std::optional<uint32_t> Table::positionOf(uint32_t recno) const {
    if (recno < 1 || recno > recordCount())
        return std::nullopt;
    const OrderedIndex* index = activeIndex();
    if (!index)
        return recno - 1;
    OrderedIndex::Pos pos;
    if (!index->find(recno, pos))
        return std::nullopt;
    return uint32_t(index->rank(pos));
}

std::vector<uint32_t> Table::seekAll(const QString& tagName, const std::string& keyPrefix) const {
    const Tag* tag = findTag(tagName);
    if (!tag)
        throw Error(QStringLiteral("A(z) %1 táblán nincs %2 nevű index").arg(m_path, tagName));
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

Table::Repeats Table::repeatedKeys(const QString& tagName) const {
    const Tag* tag = findTag(tagName);
    if (!tag)
        throw Error(QStringLiteral("A(z) %1 táblán nincs %2 nevű index").arg(m_path, tagName));
    const OrderedIndex& index = *tag->index;
    const size_t length = size_t(index.keyLength());
    // A character key holds one weight a byte, and only the NUL byte weighs nothing.
    const bool character = tag->expression->type() == KeyType::Character;
    const char nul = char(collation::weight(0));
    Repeats out;
    std::vector<uint32_t> run;
    const auto endRun = [&] {
        std::erase_if(run, [this](uint32_t r) { return record(r).deleted(); });
        if (run.size() > 1)
            out.runs.push_back(run);
        run.clear();
    };
    uint32_t previous = 0;
    index.forEach([&](uint32_t r) {
        const char* key = index.keyOf(r);
        if (character && !out.nulInKeys && std::memchr(key, nul, length))
            out.nulInKeys = true;
        if (previous && std::memcmp(index.keyOf(previous), key, length) == 0) {
            if (run.empty())
                run.push_back(previous);
            run.push_back(r);
        } else if (!run.empty()) {
            endRun();
        }
        previous = r;
    });
    endRun();
    return out;
}

void Table::rebuildIndexes() {
    ready();
    for (auto& t : m_tags) {
        computeKeys(*this, *t.expression, *t.index);
        t.index->build(recordCount());
    }
}

namespace {

// One tag's order and file keys, as the index file's tree asks for them.
class TagKeys : public mdx::KeySource {
public:
    TagKeys(const Table& table, const KeyExpression& expression, const OrderedIndex& index)
        : m_table(table), m_expression(expression), m_index(index), m_length(size_t(index.keyLength())) {}
    bool less(uint32_t a, uint32_t b) const override {
        const int c = std::memcmp(m_index.keyOf(a), m_index.keyOf(b), m_length);
        return c < 0 || (c == 0 && a < b);
    }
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

void Table::indexInsert(uint32_t recno) {
    ready();
    for (size_t i = 0; i < m_tags.size(); ++i) {
        Tag& t = m_tags[i];
        t.index->reserveRecords(recno);
        t.expression->sortKey(record(recno), t.index->keyOf(recno));
        t.index->insert(recno);
        liveChange(i, recno, true);
    }
}

void Table::indexAppended(uint32_t before) {
    ready();
    const uint32_t after = recordCount();
    // Many rows at once: sorting anew is cheaper than inserting one by one.
    if (after - before > 4096 && after - before > before / 8) {
        rebuildIndexes();
        for (size_t i = 0; i < m_tags.size(); ++i) {
            for (uint32_t r = before + 1; r <= after && m_live; ++r)
                liveChange(i, r, true);
        }
        return;
    }
    for (uint32_t r = before + 1; r <= after; ++r)
        indexInsert(r);
}

void Table::indexUpdate(uint32_t recno, const char* before) {
    ready();
    std::vector<char> key;
    for (size_t i = 0; i < m_tags.size(); ++i) {
        Tag& t = m_tags[i];
        // Only the tags whose key reads a changed field are recomputed.
        if (before && t.expression->sameInputs(RecordView(schema(), before), record(recno)))
            continue;
        key.resize(size_t(t.index->keyLength()));
        t.expression->sortKey(record(recno), key.data());
        if (std::memcmp(key.data(), t.index->keyOf(recno), key.size()) == 0)
            continue;
        liveChange(i, recno, false); // while the row's old key is still in place
        t.index->erase(recno);
        std::memcpy(t.index->keyOf(recno), key.data(), key.size());
        t.index->insert(recno);
        liveChange(i, recno, true);
    }
}

bool Table::keysChange(uint32_t recno, const char* bytes) const {
    ready();
    const RecordView now = record(recno);
    const RecordView next(schema(), bytes);
    return std::any_of(m_tags.begin(), m_tags.end(),
                       [&](const Tag& t) { return !t.expression->sameInputs(now, next); });
}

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

mdx::FileOptions Table::mdxOptions() const {
    mdx::FileOptions options;
    options.tableName = QFileInfo(m_path).completeBaseName();
    options.languageDriver = m_header.languageDriver;
    options.stamp = stamp();
    return options;
}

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

bool Table::needsOwnTransaction() const {
    ready();
    if (m_tx || m_batchDepth > 0 || !m_live || readOnly())
        return false;
    // Another transaction of the directory is under way: the plain write, the stamp written last.
    return !QFileInfo::exists(QFileInfo(m_path).dir().filePath(QString::fromLatin1(journal::kFileName)));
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

// A filter that bounds a tag's leading character field ("idoszak>=:1 and idoszak<=:2" on
// Idoszak+Sorsz+Resz) confines its rows to one stretch of the tag. Such comparisons go by the collation
// with trailing blanks aside, and a key holds the field's bytes as weights with its pads (weighing 0 or 1,
// less than any other byte): a value not below the lower literal has a key not below the literal's
// weights followed by zeros; a value not above the upper literal has a key not above its weights followed
// by 0xFF, unless that literal has a blank or NUL inside (a shorter value's pad could then weigh more).
bool Table::rangeOf(const Tag& tag, FilterRange& out) const {
    out = {};
    if (!m_filtered || !m_filter || tag.expression->type() != KeyType::Character)
        return false;
    const int f = schema().indexOf(tag.expression->text().section(QLatin1Char('+'), 0, 0).trimmed());
    if (f < 0 || schema().at(f).type != FieldType::Character)
        return false;
    const FieldDef& field = schema().at(f);
    const FilterExpression::Bounds bounds = m_filter->bounds(field.offset);
    const size_t keyLength = size_t(tag.index->keyLength());
    const auto probe = [&](const std::string& literal, char fill) {
        std::string key(keyLength, fill);
        for (size_t i = 0; i < std::min({literal.size(), size_t(field.width), keyLength}); ++i)
            key[i] = char(collation::weight(uint8_t(literal[i])));
        return key;
    };
    if (bounds.lower)
        out.low = probe(*bounds.lower, '\0');
    if (bounds.upper && bounds.upper->find_first_of(std::string_view(" \0", 2)) == std::string::npos)
        out.high = probe(*bounds.upper, '\xFF');
    return !out.low.empty() || !out.high.empty();
}

std::vector<uint32_t> Table::visibleRows() const {
    ready();
    std::vector<uint32_t> out;
    const OrderedIndex* active = activeIndex();
    // The tag whose stretch the filter confines most (both ends before one): only its rows are tested.
    const Tag* narrow = nullptr;
    FilterRange range;
    const auto closed = [](const FilterRange& r) { return !r.low.empty() && !r.high.empty(); };
    for (const Tag& tag : m_tags) {
        FilterRange r;
        if (rangeOf(tag, r) && (!narrow || (closed(r) && !closed(range)))) {
            narrow = &tag;
            range = r;
        }
    }
    if (!narrow) {
        if (active) {
            active->forEach([&](uint32_t r) {
                if (visible(r))
                    out.push_back(r);
            });
        } else {
            for (uint32_t r = 1; r <= recordCount(); ++r) {
                if (visible(r))
                    out.push_back(r);
            }
        }
        return out;
    }
    const OrderedIndex& index = *narrow->index;
    const size_t length = size_t(index.keyLength());
    OrderedIndex::Pos pos;
    bool ok = range.low.empty() ? index.first(pos) : index.lowerBound(range.low.data(), 0, pos);
    for (; ok; ok = index.next(pos)) {
        const uint32_t r = index.at(pos);
        if (!range.high.empty() && std::memcmp(index.keyOf(r), range.high.data(), length) > 0)
            break;
        if (visible(r))
            out.push_back(r);
    }
    if (active == &index)
        return out;
    if (active) {
        const size_t activeLength = size_t(active->keyLength());
        std::sort(out.begin(), out.end(), [&](uint32_t a, uint32_t b) {
            const int c = std::memcmp(active->keyOf(a), active->keyOf(b), activeLength);
            return c < 0 || (c == 0 && a < b);
        });
    } else {
        std::sort(out.begin(), out.end());
    }
    return out;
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

void Table::settlePending() {
    if (m_state == State::Browse)
        return;
    if (m_modified)
        post(); // on failure the edit stays, and the cursor does not move
    else
        cancel();
}

void Table::first() {
    settlePending();
    seekVisible(true, true);
}

void Table::last() {
    settlePending();
    seekVisible(false, true);
}

void Table::next() {
    settlePending();
    if (m_recno == 0) {
        m_eof = true;
        return;
    }
    seekVisible(true, false);
}

void Table::prior() {
    settlePending();
    if (m_recno == 0) {
        m_bof = true;
        return;
    }
    seekVisible(false, false);
}

bool Table::isEmpty() const {
    ready();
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
    settlePending();
    if (!visible(recno))
        return false;
    m_recno = recno;
    m_eof = m_bof = false;
    return true;
}

// ---------------------------------------------------------------- current row

RecordView Table::current() const {
    if (m_state != State::Browse)
        return RecordView(schema(), m_buffer.data());
    if (m_recno == 0)
        throw Error(QStringLiteral("A(z) %1 táblában nincs aktuális rekord").arg(m_path));
    return record(m_recno);
}

QVariant Table::value(QStringView fieldName) const {
    return current().value(requireField(fieldName));
}
QString Table::text(QStringView fieldName) const {
    return current().text(requireField(fieldName));
}
double Table::number(QStringView fieldName) const {
    return current().number(requireField(fieldName));
}
QDate Table::date(QStringView fieldName) const {
    return current().date(requireField(fieldName));
}
bool Table::isBlank(QStringView fieldName) const {
    return current().isBlank(requireField(fieldName));
}

// ---------------------------------------------------------------- editing

void Table::append() {
    if (m_state != State::Browse)
        cancel();
    m_buffer.assign(m_header.recordLength, ' ');
    m_state = State::Insert;
    m_modified = false;
}

void Table::edit() {
    if (m_state != State::Browse)
        return;
    if (m_recno == 0)
        throw Error(QStringLiteral("A(z) %1 táblában nincs szerkeszthető aktuális rekord").arg(m_path));
    const RecordView rec = record(m_recno);
    m_buffer.assign(rec.data(), rec.data() + m_header.recordLength);
    m_state = State::Edit;
    m_modified = false;
}

void Table::setValue(QStringView fieldName, const QVariant& value) {
    setValue(requireField(fieldName), value);
}

void Table::setValue(int field, const QVariant& value) {
    if (m_state == State::Browse)
        edit();
    const FieldDef& f = schema().at(field);
    writeField(m_buffer.data() + f.offset, f, value);
    m_modified = true;
}

uint32_t Table::appendBytes(const char* bytes) {
    uint32_t recno = 0;
    writeAlone([&] { recno = appendBytesNow(bytes); }, [] { return true; });
    return recno;
}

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
    m_modified = false;
}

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

uint32_t Table::insertRecord(const std::vector<QVariant>& values) {
    std::vector<char> row(m_header.recordLength, ' ');
    for (size_t i = 0; i < values.size() && int(i) < schema().count(); ++i) {
        const FieldDef& f = schema().at(int(i));
        writeField(row.data() + f.offset, f, values[i]);
    }
    return appendBytes(row.data());
}

void Table::cancel() {
    m_state = State::Browse;
    m_modified = false;
    m_buffer.clear();
}

void Table::remove() {
    ready();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (m_recno == 0 || record(m_recno).deleted())
        throw Error(QStringLiteral("A(z) %1 táblában nincs törölhető aktuális rekord").arg(m_path));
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
    std::string bytes; // expected bytes (character: the text, trailing blanks kept; date: YYYYMMDD)
    QString folded;    // lower-case text for case-insensitive matching
    double number = 0;
    bool blank = false;
    bool impossible = false; // a value no row can hold (text that is not a number for a numeric field)
};

bool numberOf(const QVariant& v, double& out) {
    bool ok = false;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        out = v.toDouble(&ok);
        return ok;
    default:
        out = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok;
    }
}

} // namespace

uint32_t Table::findFirst(const QString& fieldNames, const std::vector<QVariant>& values, LocateOptions options) {
    const QStringList names = fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.isEmpty() || size_t(names.size()) != values.size())
        throw Error(
            QStringLiteral("Keresés a(z) %1 táblában: minden mezőhöz (%2) egy érték kell").arg(m_path, fieldNames));
    const bool partial = options & int(LocateOption::PartialKey);
    const bool caseless = options & int(LocateOption::CaseInsensitive);
    std::vector<Criterion> criteria;
    for (qsizetype i = 0; i < names.size(); ++i) {
        Criterion c;
        c.field = requireField(names[i]);
        const FieldDef& f = schema().at(c.field);
        c.type = f.type;
        const QVariant& v = values[size_t(i)];
        c.blank = v.isNull() || v.toString().trimmed().isEmpty();
        if (c.blank) {
            criteria.push_back(std::move(c));
            continue;
        }
        if (f.type == FieldType::Date) {
            std::string d(8, ' ');
            writeField(d.data(), FieldDef{f.name, FieldType::Date, 8, 0, 0, false}, v);
            c.bytes = d;
        } else if (f.type == FieldType::Numeric || f.type == FieldType::Float) {
            c.impossible = !numberOf(v, c.number);
        } else {
            QString t = v.toString();
            // Trailing blanks are not content in an exact match, but a partial key keeps them.
            if (!partial) {
                while (t.endsWith(QLatin1Char(' ')))
                    t.chop(1);
            }
            c.impossible = !cp852::encodeExact(t, c.bytes);
            c.folded = t.toLower();
        }
        criteria.push_back(std::move(c));
    }
    for (const Criterion& c : criteria) {
        if (c.impossible)
            return 0;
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
                if (partial) {
                    if (caseless ? !cp852::decode(raw).toLower().startsWith(c.folded)
                                 : raw.substr(0, c.bytes.size()) != c.bytes)
                        return false;
                    break;
                }
                const std::string_view t = codec::trimmed(raw, c.type);
                if (caseless ? cp852::decode(t).toLower() != c.folded : t != c.bytes)
                    return false;
            }
            }
        }
        return true;
    };
    const auto accept = [&](uint32_t r) { return visible(r) && matches(record(r)); };
    OrderedIndex* index = activeIndex();
    if (!index) {
        const uint32_t count = recordCount();
        for (uint32_t r = 1; r <= count; ++r) {
            if (accept(r))
                return r;
        }
        return 0;
    }
    // The located fields lead the active tag's key: only the rows under that key prefix can match.
    const KeyExpression* expr = tagExpression(activeTag());
    const QStringList parts = expr->text().split(QLatin1Char('+'));
    bool seek = !caseless && expr->type() == KeyType::Character && parts.size() >= names.size() &&
                (!partial || names.size() == 1);
    std::string prefix;
    for (qsizetype i = 0; seek && i < names.size(); ++i) {
        const Criterion& c = criteria[size_t(i)];
        seek = !c.blank && c.type == FieldType::Character && schema().indexOf(parts[i].trimmed()) == c.field;
        if (!seek)
            break;
        prefix += c.bytes;
        if (i + 1 < names.size())
            prefix.resize(prefix.size() + size_t(schema().at(c.field).width) - c.bytes.size(), ' ');
    }
    if (seek && prefix.size() <= size_t(expr->length())) {
        for (const uint32_t r : seekAll(activeTag(), prefix)) {
            if (accept(r))
                return r;
        }
        return 0;
    }
    // Otherwise one walk in the tag's order, so that the first match is the one the user sees first.
    OrderedIndex::Pos pos;
    for (bool ok = index->first(pos); ok; ok = index->next(pos)) {
        if (accept(index->at(pos)))
            return index->at(pos);
    }
    return 0;
}

bool Table::locate(const QString& fieldNames, const std::vector<QVariant>& values, LocateOptions options) {
    settlePending();
    const uint32_t found = findFirst(fieldNames, values, options);
    if (found == 0)
        return false;
    m_recno = found;
    m_eof = m_bof = false;
    return true;
}

QVariant Table::lookup(const QString& fieldNames, const std::vector<QVariant>& values, const QString& resultField) {
    settlePending();
    const int field = requireField(resultField);
    const uint32_t found = findFirst(fieldNames, values, 0);
    return found ? record(found).value(field) : QVariant();
}

// ---------------------------------------------------------------- filter

void Table::setFilter(const QString& text, const std::vector<QVariant>& params) {
    settlePending();
    if (text.trimmed().isEmpty()) {
        m_filter.reset();
    } else {
        m_filter = std::make_unique<FilterExpression>(text, schema(), m_filterCaseInsensitive, params);
    }
    m_filterText = text;
    m_filterParams = params;
    ++m_version;
    if (m_filtered)
        first();
}

void Table::setFiltered(bool on) {
    settlePending();
    m_filtered = on;
    ++m_version;
    first();
}

void Table::setFilterCaseInsensitive(bool on) {
    if (!m_filterText.trimmed().isEmpty())
        m_filter = std::make_unique<FilterExpression>(m_filterText, schema(), on, m_filterParams);
    m_filterCaseInsensitive = on;
    ++m_version; // the filter may now accept other rows
}

} // namespace dbf
