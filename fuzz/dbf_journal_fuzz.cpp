// Feeds arbitrary bytes as the rollback journal left beside a small table and its index file, runs the
// recovery a start runs, then opens the table and walks every tag. A recovery that returns must have put
// the journal away; one that refuses must have said why with dbf::Error, never by crashing.
#include "dbf/error.h"
#include "dbf/files.h"
#include "dbf/journal.h"
#include "dbf/table.h"
#include "fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// On a memory file system where there is one: the recovery flushes every file it writes back, and on a
// disk those flushes alone would hold the fuzzer to a few inputs a second.
QString scratchTemplate() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString root = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return root + QStringLiteral("/velmora-fuzz-XXXXXX");
}

struct Fixture {
    QTemporaryDir scratch{scratchTemplate()};
    QString directory;
    QString table;
    QString index;
    QString journal;
    QByteArray tableBytes; // the table and its index as made, written back before every input
    QByteArray indexBytes;

    Fixture() {
        directory = scratch.path();
        table = QDir(directory).filePath(QString::fromLatin1(fuzzfixture::kJournalTable));
        index = dbf::siblingWithSuffix(table, QStringLiteral(".mdx"));
        journal = QDir(directory).filePath(QString::fromLatin1(dbf::journal::kFileName));
        fuzzfixture::createTable(table).reset();
        tableBytes = read(table);
        indexBytes = read(index);
    }

    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

void writeBytes(const QString& path, const char* data, qint64 size) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    writeBytes(fixture.table, fixture.tableBytes.constData(), fixture.tableBytes.size());
    writeBytes(fixture.index, fixture.indexBytes.constData(), fixture.indexBytes.size());
    writeBytes(fixture.journal, reinterpret_cast<const char*>(data), qint64(size));
    bool recovered = false;
    try {
        dbf::recoverJournal(fixture.directory);
        recovered = true;
    } catch (const dbf::Error&) {
    }
    if (recovered && QFileInfo::exists(fixture.journal)) {
        std::fprintf(stderr, "the recovery returned but left its journal\n");
        std::abort();
    }
    QFile::remove(fixture.journal);
    try {
        auto t = dbf::Table::open(fixture.table);
        fuzzfixture::walkAll(*t);
    } catch (const dbf::Error&) {
    }
    return 0;
}
