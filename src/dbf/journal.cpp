#include "journal.h"

#include "durable.h"
#include "error.h"
#include "mdx.h"
#include "oserror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbf::journal {

namespace {

constexpr uint32_t kMagic = 0x314A4C56; // "VLJ1"

// CRC-32 (the zlib polynomial) eight bytes a step: every row a transaction changes passes through it.
uint32_t crc32(std::string_view data) {
    static const std::array<std::array<uint32_t, 256>, 8> table = [] {
        std::array<std::array<uint32_t, 256>, 8> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (size_t k = 1; k < 8; ++k) {
            for (uint32_t i = 0; i < 256; ++i)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        }
        return t;
    }();
    const auto byte = [&](size_t i) { return uint32_t(uint8_t(data[i])); };
    uint32_t c = 0xFFFFFFFFu;
    size_t i = 0;
    for (; i + 8 <= data.size(); i += 8) {
        const uint32_t one = c ^ (byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | byte(i + 3) << 24);
        const uint32_t two = byte(i + 4) | byte(i + 5) << 8 | byte(i + 6) << 16 | byte(i + 7) << 24;
        c = table[7][one & 0xFF] ^ table[6][(one >> 8) & 0xFF] ^ table[5][(one >> 16) & 0xFF] ^ table[4][one >> 24] ^
            table[3][two & 0xFF] ^ table[2][(two >> 8) & 0xFF] ^ table[1][(two >> 16) & 0xFF] ^ table[0][two >> 24];
    }
    for (; i < data.size(); ++i)
        c = table[0][(c ^ byte(i)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void putInt(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

uint64_t getInt(std::string_view& in, int bytes, bool& ok) {
    if (in.size() < size_t(bytes)) {
        ok = false;
        return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint64_t(uint8_t(in[size_t(i)])) << (8 * i);
    in.remove_prefix(size_t(bytes));
    return v;
}

// A transaction names the same table in record after record: its name is encoded once.
const QByteArray& utf8Name(const QString& table) {
    thread_local QString lastName;
    thread_local QByteArray lastUtf8;
    if (table != lastName || lastUtf8.isEmpty()) {
        lastName = table;
        lastUtf8 = table.toUtf8();
    }
    return lastUtf8;
}

// Encoded straight into `out`: magic, payload length, payload (kind, name, number, bytes), checksum.
void appendRecord(std::string& out, char kind, const QString& table, uint64_t number, std::string_view bytes) {
    const QByteArray& name = utf8Name(table);
    const size_t payloadSize = 1 + 2 + size_t(name.size()) + 8 + 4 + bytes.size();
    putInt(out, kMagic, 4);
    putInt(out, payloadSize, 4);
    const size_t payloadAt = out.size();
    out.push_back(kind);
    putInt(out, uint64_t(name.size()), 2);
    out.append(name.constData(), size_t(name.size()));
    putInt(out, number, 8);
    putInt(out, bytes.size(), 4);
    out.append(bytes);
    putInt(out, crc32(std::string_view(out).substr(payloadAt, payloadSize)), 4);
}

} // namespace

void appendRange(std::string& out, const QString& table, uint64_t offset, std::string_view bytes) {
    appendRecord(out, 'B', table, offset, bytes);
}

void appendSize(std::string& out, const QString& table, uint64_t size) {
    appendRecord(out, 'S', table, size, {});
}

void appendIdentity(std::string& out, const QString& file, uint64_t size, const std::vector<Sample>& samples) {
    std::string bytes;
    for (const Sample& sample : samples) {
        putInt(bytes, sample.offset, 8);
        putInt(bytes, sample.bytes.size(), 4);
        putInt(bytes, crc32(sample.bytes), 4);
    }
    appendRecord(out, 'I', file, size, bytes);
}

uint32_t checksum(std::string_view bytes) {
    return crc32(bytes);
}

bool decodeIdentity(std::string_view bytes, std::vector<SampleSum>& out) {
    while (!bytes.empty()) {
        bool ok = true;
        SampleSum s;
        s.offset = getInt(bytes, 8, ok);
        s.length = getInt(bytes, 4, ok);
        s.sum = uint32_t(getInt(bytes, 4, ok));
        if (!ok)
            return false;
        out.push_back(s);
    }
    return true;
}

std::vector<Entry> decode(std::string_view data) {
    std::vector<Entry> out;
    while (!data.empty()) {
        bool ok = true;
        std::string_view in = data;
        const uint64_t magic = getInt(in, 4, ok);
        const uint64_t length = getInt(in, 4, ok);
        if (!ok || magic != kMagic || in.size() < length + 4)
            break;
        const std::string_view payload = in.substr(0, length);
        in.remove_prefix(length);
        if (getInt(in, 4, ok) != crc32(payload) || !ok)
            break;
        std::string_view p = payload;
        Entry e;
        const char kind = p.empty() ? '\0' : p[0];
        p.remove_prefix(p.empty() ? 0 : 1);
        const uint64_t nameLength = getInt(p, 2, ok);
        if (!ok || p.size() < nameLength || (kind != 'B' && kind != 'S' && kind != 'I'))
            break;
        e.table = QString::fromUtf8(p.data(), qsizetype(nameLength));
        p.remove_prefix(nameLength);
        e.isSize = kind == 'S';
        e.isIdentity = kind == 'I';
        e.offset = getInt(p, 8, ok);
        const uint64_t size = getInt(p, 4, ok);
        if (!ok || p.size() != size)
            break;
        e.bytes.assign(p);
        out.push_back(std::move(e));
        data = in;
    }
    return out;
}

void restore(int fd, const QString& path, const std::vector<const Entry*>& entries) {
    for (const Entry* e : entries) {
        if (!e->isSize && !e->isIdentity)
            durable::writeAt(fd, e->bytes.data(), e->bytes.size(), off_t(e->offset), path);
    }
    for (const Entry* e : entries) {
        if (e->isSize)
            durable::truncate(fd, off_t(e->offset), path);
    }
    durable::sync(fd, path);
}

} // namespace dbf::journal

namespace dbf {

namespace {

QString osError() {
    return osErrorText(errno);
}

// A journal names plain files of its own directory; anything else is not ours to touch.
bool plainName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

// Whether the before-images hold every byte of [from, to).
bool covered(const std::vector<const journal::Entry*>& list, uint64_t from, uint64_t to) {
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (const journal::Entry* e : list) {
        if (!e->isSize && !e->isIdentity && !e->bytes.empty())
            ranges.emplace_back(e->offset, e->offset + e->bytes.size());
    }
    std::sort(ranges.begin(), ranges.end());
    for (const auto& [start, end] : ranges) {
        if (start > from)
            break;
        from = std::max(from, end);
    }
    return from >= to;
}

// Checks a table's records against the file before anything is written back: the old length is
// recorded, lies within the file (a table grows during a transaction; it is cut shorter only by a pack in
// place, whose journal holds every byte it cut off) and every before-image lies within the old length.
// Returns what does not fit, or empty.
QString misfit(const std::vector<const journal::Entry*>& list, uint64_t fileSize) {
    std::optional<uint64_t> oldLength;
    for (const journal::Entry* e : list) {
        if (e->isSize && (!oldLength || e->offset < *oldLength))
            oldLength = e->offset;
    }
    if (!oldLength)
        return QStringLiteral("nincs benne a tábla korábbi hossza");
    if (*oldLength > fileSize && !covered(list, fileSize, *oldLength))
        return QStringLiteral("a tábla korábbi hossza (%1 bájt) nagyobb, mint az állomány (%2 bájt)")
            .arg(*oldLength)
            .arg(fileSize);
    for (const journal::Entry* e : list) {
        if (!e->isSize && !e->isIdentity && (e->offset > *oldLength || e->bytes.size() > *oldLength - e->offset))
            return QStringLiteral("a %1. bájttól kezdődő %2 bájtos rész a tábla korábbi hosszán (%3 bájt) túl van")
                .arg(e->offset)
                .arg(e->bytes.size())
                .arg(*oldLength);
    }
    return {};
}

// Whether the file, with the journal's before-images put back, gives the ranges its identity record names
// as they were when the transaction began. A journal without one, or whose ranges come out otherwise, was
// not written for this file. Returns what does not fit, or empty.
QString identityMisfit(const std::vector<const journal::Entry*>& list, int fd, uint64_t fileSize) {
    const journal::Entry* identity = nullptr;
    for (const journal::Entry* e : list) {
        if (e->isIdentity) {
            identity = e;
            break;
        }
    }
    if (!identity)
        return QStringLiteral("nem derül ki belőle, hogy melyik állományhoz készült");
    for (const journal::Entry* e : list) {
        if (e->isSize && e->offset != identity->offset)
            return QStringLiteral("a tábla korábbi hossza benne kétféle (%1 és %2 bájt)")
                .arg(identity->offset)
                .arg(e->offset);
    }
    std::vector<journal::SampleSum> samples;
    if (!journal::decodeIdentity(identity->bytes, samples))
        return QStringLiteral("nem derül ki belőle, hogy melyik állományhoz készült");
    for (const journal::SampleSum& sample : samples) {
        const uint64_t offset = sample.offset, length = sample.length;
        if (length > (uint64_t(1) << 20))
            return QStringLiteral("nem derül ki belőle, hogy melyik állományhoz készült");
        std::string bytes(size_t(length), '\0');
        std::vector<bool> known(size_t(length), false);
        if (offset < fileSize) {
            const size_t inFile = size_t(std::min<uint64_t>(length, fileSize - offset));
            if (::pread(fd, bytes.data(), inFile, off_t(offset)) == ssize_t(inFile))
                std::fill(known.begin(), known.begin() + ptrdiff_t(inFile), true);
        }
        for (const journal::Entry* e : list) {
            if (e->isSize || e->isIdentity)
                continue;
            const uint64_t from = std::max(offset, e->offset);
            const uint64_t to = std::min(offset + length, e->offset + e->bytes.size());
            for (uint64_t at = from; at < to; ++at) {
                bytes[size_t(at - offset)] = e->bytes[size_t(at - e->offset)];
                known[size_t(at - offset)] = true;
            }
        }
        if (std::find(known.begin(), known.end(), false) != known.end() || journal::checksum(bytes) != sample.sum)
            return QStringLiteral("nem ennek az állománynak a naplója (a %1. bájttól kezdődő rész nem az, amit a "
                                  "napló szerint az írás előtt tartalmazott)")
                .arg(offset);
    }
    return {};
}

// Keeps a journal that does not belong here under a name of its own beside it, so that nothing is lost and
// the next start does not meet it again.
QString keepAside(const QString& path) {
    for (int n = 1;; ++n) {
        const QString aside = QStringLiteral("%1.%2").arg(path).arg(n);
        if (!QFileInfo::exists(aside)) {
            durable::renameOver(path, aside);
            return aside;
        }
    }
}

struct OpenTable {
    QString path;
    int fd = -1;
    std::vector<const journal::Entry*> entries;
};

void closeAll(std::vector<OpenTable>& tables) {
    for (OpenTable& t : tables) {
        if (t.fd >= 0)
            ::close(t.fd);
        t.fd = -1;
    }
}

} // namespace

namespace {

// The stamp an index file must carry to belong to the table file as it lies on disk.
std::optional<mdx::Stamp> tableStamp(const QString& table) {
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(8);
    if (head.size() < 8)
        return std::nullopt;
    const auto b = [&](int i) { return uint32_t(uchar(head[i])); };
    return mdx::Stamp{b(4) | b(5) << 8 | b(6) << 16 | b(7) << 24, uint64_t(file.size()), b(1) << 16 | b(2) << 8 | b(3)};
}

// A pack renames the new table into place and then its index file, written and flushed beside the old
// one before: a crash between the two leaves a whole new index file whose stamp names the table.
void finishIndexRenames(const QString& directory) {
    const QDir dir(directory);
    for (const QString& name : dir.entryList({QStringLiteral("*.mdx.tmp")}, QDir::Files)) {
        const QString temporary = dir.filePath(name);
        const QString index = temporary.chopped(4);
        const QString base = QFileInfo(index).completeBaseName();
        for (const QString& suffix : {QStringLiteral(".dbf"), QStringLiteral(".DBF"), QStringLiteral(".Dbf")}) {
            const QString table = dir.filePath(base + suffix);
            if (!QFileInfo::exists(table))
                continue;
            std::optional<mdx::Stamp> stamp;
            try {
                stamp = mdx::Reader(temporary).stamp();
            } catch (const Error&) {
                break; // not whole: never renamed, the old index still belongs to the old table
            }
            if (stamp && stamp == tableStamp(table))
                durable::renameOver(temporary, index);
            break;
        }
    }
}

} // namespace

void recoverJournal(const QString& directory) {
    finishIndexRenames(directory);
    const QString path = QDir(directory).filePath(QString::fromLatin1(journal::kFileName));
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("A(z) %1 tranzakciós napló nem olvasható: %2").arg(path, osErrorText(errno)));
    // Mapped, not read: the journal is as large as the transaction that wrote it.
    std::string_view data;
    const qint64 size = file.size();
    const uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    if (size > 0 && !mapped)
        throw Error(QStringLiteral("A(z) %1 tranzakciós napló nem olvasható: %2").arg(path, osErrorText(errno)));
    if (mapped)
        data = std::string_view(reinterpret_cast<const char*>(mapped), size_t(size));
    const std::vector<journal::Entry> entries = journal::decode(data);
    if (mapped)
        file.unmap(const_cast<uchar*>(mapped));
    file.close();
    std::map<QString, std::vector<const journal::Entry*>> byTable;
    for (const auto& e : entries) {
        if (plainName(e.table))
            byTable[e.table].push_back(&e);
    }
    // Every table is opened, locked and checked before the first byte is written back: a journal that
    // does not fit its tables is damaged, and then nothing is written.
    std::vector<OpenTable> tables;
    QString misfitTable, misfitReason;
    QStringList named;
    for (const auto& [name, list] : byTable)
        named << name;
    try {
        for (const auto& [name, list] : byTable) {
            const QString table = QDir(directory).filePath(name);
            const int fd = ::open(QFile::encodeName(table).constData(), O_RDWR | O_CLOEXEC);
            if (fd < 0) {
                if (errno == ENOENT)
                    continue; // the table is gone; nothing to put back
                throw Error(QStringLiteral("A(z) %1 állomány nem nyitható meg a napló visszaállításához: %2")
                                .arg(table, osError()));
            }
            tables.push_back({table, fd, list});
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
                throw Error(
                    QStringLiteral("A(z) %1 állományt egy másik program használja, a napló nem állítható vissza")
                        .arg(table));
            struct stat st {};
            if (::fstat(fd, &st) != 0)
                throw Error(QStringLiteral("A(z) %1 állomány nem olvasható: %2").arg(table, osError()));
            QString problem = misfit(list, uint64_t(st.st_size));
            if (problem.isEmpty())
                problem = identityMisfit(list, fd, uint64_t(st.st_size));
            if (!problem.isEmpty() && misfitTable.isEmpty()) {
                misfitTable = name;
                misfitReason = problem;
            }
        }
        if (misfitTable.isEmpty()) {
            for (const OpenTable& t : tables)
                journal::restore(t.fd, t.path, t.entries);
        }
    } catch (...) {
        closeAll(tables);
        throw;
    }
    closeAll(tables);
    if (!misfitTable.isEmpty()) {
        const QString aside = keepAside(path);
        throw ForeignJournal(
            QStringLiteral("A(z) %1 tranzakciós napló nem illik a(z) %2 táblához: %3.\r"
                           "A program semmit sem írt vissza belőle, a naplót %4 néven félretette.\r"
                           "A napló által megnevezett táblákat (%5) a program most csak olvasásra nyitja meg. Ha "
                           "a program legutóbb nem fejeződött be rendesen (áramszünet, lefagyás), töltse vissza az "
                           "adatokat egy biztonsági mentésből (Szervíz / Visszatöltés); ha nem, a következő "
                           "indításkor ezek a táblák ismét írhatók.")
                .arg(QFileInfo(path).fileName(), misfitTable, misfitReason, QFileInfo(aside).fileName(),
                     named.join(QStringLiteral(", "))),
            aside, named);
    }
    durable::remove(path);
}

} // namespace dbf
