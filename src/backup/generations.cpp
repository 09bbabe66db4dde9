/*
 * Writes, reads, lists, prunes and unpacks generations: folders of gzip-packed tables plus a text
 * list of contents. write finds the tables named by backup::tableFiles and packs each through
 * pack, which also yields the size, modification time and gzip's CRC-32 of the table, and for
 * Lap.dbf the live row count through LiveRows. It then writes the list, syncs, and renames the
 * staging folder into place. read and list accept only folders whose name and list check out.
 * changed compares the Data directory with the newest generation, expired and prune pick and
 * remove old ones, and atExit runs changed, write and prune in that order.
 */
#include "generations.h"

#include "fd.h"
#include "tablefiles.h"

#include "dbf/durable.h"
#include "dbf/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtEndian>
#include <algorithm>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace generations {

namespace {

namespace durable = dbf::durable;
using backup::Fd;

const QString kContents = QStringLiteral("tartalom.txt");
const QByteArray kMagic = "velmora-generacio 1";
// The ".uj" suffix marks a generation still being written and the ".torolt-" prefix one being
// deleted. isGenerationName matches neither, so list never returns them, and removeLeftovers
// clears both.
const QString kStaging = QStringLiteral(".uj");
const QString kRemoved = QStringLiteral(".torolt-");
const QString kBusy = QStringLiteral("folyamatban");
// Names have minute resolution, so a time of 17:35 gives a base name ending "_1735"; freshName
// adds "_2", "_3" and so on for more generations in the same minute, which the optional suffix in
// isGenerationName accepts.
const QString kNameFormat = QStringLiteral("yyyy-MM-dd_HHmm");
constexpr size_t kChunk = size_t(4) << 20;

bool isGenerationName(const QString& name) {
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_\\d{4}(_\\d+)?$"));
    return shape.match(name).hasMatch();
}

QString packedName(const QString& table) {
    return table + QStringLiteral(".gz");
}

// Nanoseconds since the epoch from stat, or -1 when stat fails. changed compares this value
// exactly with the one recorded at packing.
qint64 mtimeNs(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The CRC-32 of a file, as gzip keeps it; nothing when it cannot be read.
std::optional<quint32> crcOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::string buffer(kChunk, '\0');
    // crc32(0, nullptr, 0) gives zlib's starting value, so the result is the same CRC-32 that a
    // gzip stream of these bytes carries.
    uLong crc = crc32(0, nullptr, 0);
    for (;;) {
        const qint64 n = f.read(buffer.data(), qint64(buffer.size()));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return quint32(crc);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), uInt(n));
    }
}

// Counts the live rows (deletion flag blank) of a dBase table as its bytes stream past in order.
class LiveRows {
public:
    // The first block carries the dBase header: record count at byte 4, header length at byte 8
    // and record length at byte 10, all little-endian. Row r's deletion flag sits at header + r ×
    // length; for example, header 322 and length 100 put row 3's flag at byte 622.
    void feed(const char* data, qint64 size, qint64 offset) {
        if (offset == 0 && size >= 12) {
            m_count = qFromLittleEndian<quint32>(data + 4);
            m_header = qFromLittleEndian<quint16>(data + 8);
            m_length = qFromLittleEndian<quint16>(data + 10);
        }
        // Until a header with a nonzero record length has been seen, nothing is counted.
        if (m_length == 0)
            return;
        // m_row persists between calls, so the scan resumes where the last block stopped and
        // breaks at the first flag beyond this block. Each flag is read in the block that holds
        // it.
        for (; m_row < m_count; ++m_row) {
            const qint64 flag = qint64(m_header) + qint64(m_row) * m_length;
            if (flag >= offset + size)
                break;
            if (flag >= offset && data[flag - offset] == ' ')
                ++m_live;
        }
    }
    int live() const { return m_live; }

private:
    quint32 m_count = 0;
    quint16 m_header = 0;
    quint16 m_length = 0;
    quint32 m_row = 0; // the next row whose flag is still to come
    int m_live = 0;
};

// Packs one table into a gzip file (private to the account) and flushes it; returns the table's entry.
Table pack(const QString& from, const QString& to, qint64& done, qint64 total, const Progress& progress,
           LiveRows* rows) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw dbf::Error(QStringLiteral("Nem olvasható a(z) %1 állomány").arg(from));
    // The size is taken when the file is opened. The byte count actually read is compared with it
    // after the last block.
    Table t{QFileInfo(from).fileName(), source.size(), mtimeNs(from), {}};
    // Mode 0600 keeps the packed copy private to the account, and O_TRUNC empties a file left by
    // an earlier attempt under this name.
    const Fd target(::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (target.get() < 0)
        throw dbf::Error(QStringLiteral("Nem hozható létre a(z) %1 állomány").arg(to));
    z_stream z{};
    // Level 1: tables are mostly blanks and repeated codes, which the fastest level already packs well.
    if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw dbf::Error(QStringLiteral("Nem tömöríthető a(z) %1 állomány").arg(from));
    // deflateEnd runs on every exit, including each throw below.
    const auto end = qScopeGuard([&z] { deflateEnd(&z); });
    std::string in(kChunk, '\0'), out(kChunk, '\0');
    off_t written = 0;
    qint64 offset = 0;
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        const qint64 n = source.read(in.data(), qint64(in.size()));
        if (n < 0)
            throw dbf::Error(QStringLiteral("Nem olvasható a(z) %1 állomány").arg(from));
        // LiveRows sees each block with its file offset before compression, so it counts from the
        // table's raw bytes.
        if (rows)
            rows->feed(in.data(), n, offset);
        offset += n;
        // Z_FINISH is chosen for the block that reaches the end, or for an empty read. The loop
        // stops after the pass that used it, so a table whose size is an exact multiple of the
        // chunk still gets a finished stream.
        flush = n == 0 || source.atEnd() ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = uInt(n);
        // A completely filled output buffer means deflate may hold more, so it is called again
        // until some output space is left over.
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            if (deflate(&z, flush) == Z_STREAM_ERROR)
                throw dbf::Error(QStringLiteral("Nem tömöríthető a(z) %1 állomány").arg(from));
            const size_t have = out.size() - z.avail_out;
            if (have > 0) {
                durable::writeAt(target.get(), out.data(), have, written, to);
                written += off_t(have);
            }
        } while (z.avail_out == 0);
        // done runs across all tables, so the callback reports the overall bytes read against the
        // sum of all table sizes.
        done += n;
        if (progress)
            progress(done, total);
    }
    // A different byte count means the table grew or shrank while it was being read, and the
    // recorded size would not describe the packed bytes.
    if (offset != t.size)
        throw dbf::Error(QStringLiteral("Olvasás közben változott a(z) %1 állomány").arg(from));
    durable::sync(target.get(), to);
    t.crc = quint32(z.adler); // gzip's own CRC-32 of the table, counted on the way
    return t;
}

// The list has a magic line, an "ido" line with the ISO time, a "lapok" line with the live sheet
// rows, then one tab-separated "tabla" line per table: name, size, mtime in ns and CRC in hex.
// read parses exactly this layout.
QByteArray contentsText(const Generation& g) {
    QByteArray text = kMagic + '\n';
    text += "ido " + g.when.toString(Qt::ISODate).toLatin1() + '\n';
    text += "lapok " + QByteArray::number(g.sheets) + '\n';
    for (const Table& t : g.tables)
        text += "tabla\t" + QFile::encodeName(t.fileName) + '\t' + QByteArray::number(t.size) + '\t' +
                QByteArray::number(t.mtimeNs) + '\t' + QByteArray::number(t.crc, 16) + '\n';
    return text;
}

} // namespace

// Every check rejects rather than repairs. A missing list, a wrong magic or header line, a table
// line without five fields, a CRC that is not hex, or a missing .gz each yield nothing.
std::optional<Generation> read(const QString& path) {
    QFile f(QDir(path).filePath(kContents));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.size() < 3 || lines[0] != kMagic || !lines[1].startsWith("ido ") || !lines[2].startsWith("lapok "))
        return std::nullopt;
    Generation g;
    g.path = path;
    g.when = QDateTime::fromString(QString::fromLatin1(lines[1].mid(4)), Qt::ISODate);
    bool ok = g.when.isValid();
    g.sheets = lines[2].mid(6).toInt(&ok);
    if (!ok || !g.when.isValid())
        return std::nullopt;
    // Empty lines are skipped, which absorbs the newline after the last table line.
    for (qsizetype i = 3; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QList<QByteArray> p = lines[i].split('\t');
        if (p.size() != 5 || p[0] != "tabla")
            return std::nullopt;
        bool crcOk = false;
        Table t{QFile::decodeName(p[1]), p[2].toLongLong(), p[3].toLongLong(), p[4].toUInt(&crcOk, 16)};
        const QFileInfo packed(QDir(path).filePath(packedName(t.fileName)));
        if (!crcOk || !packed.isFile())
            return std::nullopt;
        // packed sums the sizes of the .gz files found on disk; the list records no such figure.
        g.packed += packed.size();
        g.tables.push_back(std::move(t));
    }
    // Every table of the backup set, none else.
    if (g.tables.size() != size_t(backup::tableFiles().size()))
        return std::nullopt;
    // When the expected names differ from one another even ignoring case, equal counts plus a
    // match for each name leave no room for an extra or repeated table.
    for (const QString& name : backup::tableFiles()) {
        if (std::none_of(g.tables.begin(), g.tables.end(),
                         [&](const Table& t) { return t.fileName.compare(name, Qt::CaseInsensitive) == 0; }))
            return std::nullopt;
    }
    return g;
}

namespace {

// Tries the base name, then "_2", "_3" and so on, passing over any name taken either by a finished
// generation or by its staging folder.
QString freshName(const QString& root, const QDateTime& when) {
    const QString base = when.toString(kNameFormat);
    QString name = base;
    for (int n = 2;
         QFileInfo::exists(QDir(root).filePath(name)) || QFileInfo::exists(QDir(root).filePath(name + kStaging)); ++n)
        name = base + QStringLiteral("_%1").arg(n);
    return name;
}

void makePrivateDir(const QString& path) {
    if (QFileInfo(path).isDir())
        return;
    // The folder is created with mode 0700. If mkdir fails but the directory exists by then,
    // another process created it first, and that is accepted.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && !QFileInfo(path).isDir())
        throw dbf::Error(QStringLiteral("Nem hozható létre a(z) %1 könyvtár").arg(path));
}

// Folders a run cut short left: a generation not yet named, or one being removed.
void removeLeftovers(const QString& root) {
    const QDir dir(root);
    // Hidden is needed because the removal prefix begins with a dot, which makes those folders
    // hidden on Unix.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (name.endsWith(kStaging) || name.startsWith(kRemoved))
            QDir(dir.filePath(name)).removeRecursively();
    }
}

} // namespace

QString folder(const QString& dataDir) {
    return QDir(dataDir).filePath(QStringLiteral("AUTOMENT"));
}

std::vector<Generation> list(const QString& root) {
    std::vector<Generation> out;
    const QDir dir(root);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!isGenerationName(name))
            continue;
        if (auto g = read(dir.filePath(name)))
            out.push_back(std::move(*g));
    }
    // Newest time first; equal times fall back to the folder path in descending order, so the
    // order does not depend on the listing.
    std::sort(out.begin(), out.end(), [](const Generation& a, const Generation& b) {
        return a.when != b.when ? a.when > b.when : a.path > b.path;
    });
    return out;
}

// Only the newest generation is compared. A table missing from the Data directory counts as a
// change, and so does having no generation at all.
bool changed(const QString& dataDir, const QString& root) {
    const std::vector<Generation> all = list(root);
    if (all.empty())
        return true;
    for (const Table& t : all.front().tables) {
        const QString path = backup::findNoCase(dataDir, t.fileName);
        if (path.isEmpty())
            return true;
        // The same size and time say nothing was written since; otherwise the bytes decide.
        if (QFileInfo(path).size() == t.size && mtimeNs(path) == t.mtimeNs)
            continue;
        // crcOf gives nullopt when the table cannot be read, and nullopt compares unequal to any
        // CRC, so an unreadable table also counts as changed.
        if (crcOf(path) != t.crc)
            return true;
    }
    return false;
}

Generation write(const QString& dataDir, const QString& root, const QDateTime& when, const Progress& progress) {
    // The root is created and cleared of leftovers before a name is chosen, so a staging folder
    // from an interrupted run does not push the new name to a numbered suffix.
    makePrivateDir(root);
    removeLeftovers(root);
    const QString name = freshName(root, when);
    const QString staging = QDir(root).filePath(name + kStaging);
    makePrivateDir(staging);
    try {
        QStringList sources;
        qint64 total = 0;
        // All tables are located and their sizes summed before packing starts, so a missing table
        // fails early and the progress total is known from the first callback.
        for (const QString& table : backup::tableFiles()) {
            const QString path = backup::findNoCase(dataDir, table);
            if (path.isEmpty())
                throw dbf::Error(QStringLiteral("Nincs meg a(z) %1 állomány").arg(table));
            sources << path;
            total += QFileInfo(path).size();
        }
        Generation g;
        g.when = when;
        qint64 done = 0;
        if (progress)
            progress(0, total);
        for (qsizetype i = 0; i < sources.size(); ++i) {
            // sources follows the order of tableFiles(), so index i pairs each found path with its
            // listed name.
            const QString table = backup::tableFiles()[i];
            LiveRows rows;
            const bool sheets = table == QStringLiteral("Lap.dbf");
            Table t = pack(sources[i], QDir(staging).filePath(packedName(table)), done, total, progress,
                           sheets ? &rows : nullptr);
            // The listed name from tableFiles() is recorded, not the spelling that findNoCase
            // found on disk.
            t.fileName = table;
            if (sheets)
                g.sheets = rows.live();
            g.packed += QFileInfo(QDir(staging).filePath(packedName(table))).size();
            g.tables.push_back(std::move(t));
        }
        const QByteArray text = contentsText(g);
        // The list is written after every .gz has been synced, so a folder that holds a list also
        // holds complete tables.
        durable::writeFile(QDir(staging).filePath(kContents), text.constData(), size_t(text.size()));
        durable::syncDirectory(staging);
        // The name makes it a generation.
        g.path = QDir(root).filePath(name);
        // The rename is the last step, so whenever the catch below runs, the folder still carries
        // the staging suffix.
        durable::renameOver(staging, g.path);
        return g;
    } catch (...) {
        QDir(staging).removeRecursively();
        throw;
    }
}

std::vector<QString> expired(const std::vector<Generation>& all, const QDate& today, int keep) {
    std::vector<QString> out;
    std::set<int> months;
    const QDate yearAgo = today.addYears(-1);
    for (size_t i = 0; i < all.size(); ++i) {
        const QDate day = all[i].when.date();
        // The first `keep` entries of the newest-first list are kept by count; a negative keep
        // counts as 0.
        bool kept = i < size_t(std::max(keep, 0));
        if (day >= yearAgo && day <= today) {
            const int month = day.year() * 12 + day.month();
            // insert is evaluated first in the ||, so the month is claimed even by a generation
            // already kept by count. For example, with keep 2 and four generations from one recent
            // month, the first two are kept and the other two expire.
            kept = months.insert(month).second || kept;
        }
        if (!kept)
            out.push_back(all[i].path);
    }
    return out;
}

void prune(const QString& root, const QDate& today, int keep) {
    for (const QString& path : expired(list(root), today, keep)) {
        // Out of the way first: a folder half removed must not look like a generation.
        const QString aside = QDir(root).filePath(kRemoved + QFileInfo(path).fileName());
        durable::renameOver(path, aside);
        QDir(aside).removeRecursively();
    }
    // The closing sweep also removes any aside folder whose recursive removal stopped partway.
    removeLeftovers(root);
}

void unpack(const Generation& g, const QString& into) {
    for (const Table& t : g.tables) {
        const QString from = QDir(g.path).filePath(packedName(t.fileName));
        // The target is opened with Truncate, so an existing file of the same name in `into` is
        // overwritten.
        const QString to = QDir(into).filePath(t.fileName);
        const auto bad = [&] { return dbf::Error(QStringLiteral("Sérült a(z) %1 állomány").arg(from)); };
        QFile source(from);
        QFile target(to);
        if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw bad();
        z_stream z{};
        // The gzip windowBits make inflate check the wrapper's CRC-32 and length, and leave the
        // CRC in z.adler for the comparison below.
        if (inflateInit2(&z, 15 + 16) != Z_OK)
            throw bad();
        const auto end = qScopeGuard([&z] { inflateEnd(&z); });
        std::string in(kChunk, '\0'), out(kChunk, '\0');
        qint64 size = 0;
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            const qint64 n = source.read(in.data(), qint64(in.size()));
            // Reaching the end of the .gz before Z_STREAM_END means the stream was cut short.
            if (n <= 0)
                throw bad(); // cut short
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = uInt(n);
            while (z.avail_in > 0 && rc != Z_STREAM_END) {
                z.next_out = reinterpret_cast<Bytef*>(out.data());
                z.avail_out = uInt(out.size());
                rc = inflate(&z, Z_NO_FLUSH);
                if (rc != Z_OK && rc != Z_STREAM_END)
                    throw bad();
                const qint64 have = qint64(out.size() - z.avail_out);
                if (target.write(out.data(), have) != have)
                    throw dbf::Error(QStringLiteral("Nem írható a(z) %1 állomány").arg(to));
                size += have;
            }
        }
        // zlib has checked the stream's own CRC-32; the list's must be the same table.
        if (z.avail_in > 0 || !source.atEnd() || size != t.size || quint32(z.adler) != t.crc)
            throw bad();
    }
}

// Creates an empty marker file in root. If the folder cannot be made, the constructor returns
// early. If the file cannot be opened, the path is cleared so that the destructor removes nothing.
BusyMark::BusyMark(const QString& root) : m_path(QDir(root).filePath(kBusy)) {
    try {
        makePrivateDir(root);
    } catch (const dbf::Error&) {
        return;
    }
    QFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        m_path.clear();
}

BusyMark::~BusyMark() {
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

// Only the marker file's presence counts; its contents are never read.
bool busy(const QString& root) {
    return QFileInfo::exists(QDir(root).filePath(kBusy));
}

// A keep of 0 or less turns the feature off. An unchanged Data directory writes nothing and skips
// pruning as well. prune takes the date of `when` as today, so the year window is measured from
// the end of the run.
Outcome atExit(const QString& dataDir, int keep, const QDateTime& when, const Progress& progress) {
    if (keep <= 0)
        return Outcome::Off;
    const QString root = folder(dataDir);
    if (!changed(dataDir, root))
        return Outcome::Unchanged;
    write(dataDir, root, when, progress);
    prune(root, when.date(), keep);
    return Outcome::Written;
}

} // namespace generations
