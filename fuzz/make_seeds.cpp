// Writes the seed inputs of the fuzz targets under the directory given as the only argument:
//   reader/   for dbf_reader_fuzz: a table, its index file, its header alone, and the index file of the
//             table the fuzzer pairs with damaged indexes (each behind the byte that picks the reader);
//   journal/  for dbf_journal_fuzz: the journal a commit leaves when the process dies at its last write
//             (before-images of rows, header, tail and index blocks of the fuzzer's table), the same
//             torn inside its last record, and an empty journal.
#include "dbf/durable.h"
#include "dbf/journal.h"
#include "dbf/table.h"
#include "dbf/transaction.h"
#include "fixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace faults = dbf::durable::faults;

void seed(const QString& from, const QString& to, char selector, qint64 length = -1) {
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    out.write(&selector, 1);
    out.write(length < 0 ? in.readAll() : in.read(length));
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}

bool readerSeeds(const QDir& dir) {
    const QString table = dir.filePath(QStringLiteral("seed.dbf"));
    const QString index = dir.filePath(QStringLiteral("seed.mdx"));
    qint64 headerLength = 0;
    {
        auto t = fuzzfixture::createTable(table);
        headerLength = t->header().headerLength;
    }
    seed(table, dir.filePath(QStringLiteral("table.seed")), 0);
    seed(index, dir.filePath(QStringLiteral("index.seed")), 1);
    seed(table, dir.filePath(QStringLiteral("header.seed")), 2, headerLength);
    seed(index, dir.filePath(QStringLiteral("pair.seed")), 3);
    return QFile::remove(table) && QFile::remove(index);
}

// The fuzzer's table made afresh in `directory`, then one transaction that changes keys in place,
// deletes a row and appends two, so that its journal holds every kind of record.
void makeAndChange(const QString& directory) {
    auto t = fuzzfixture::createTable(QDir(directory).filePath(QString::fromLatin1(fuzzfixture::kJournalTable)));
    dbf::Transaction tx({t.get()});
    t->updateRecord(3, {{1, QStringLiteral("Zsófia")}});
    t->updateRecord(17, {{0, QStringLiteral("2023.12")}, {3, 7.5}});
    t->deleteRecord(21);
    t->insertRecord({QStringLiteral("2025.01"), QStringLiteral("Éva"), QDate(2025, 1, 2), 3.0});
    t->insertRecord({QStringLiteral("2025.02"), QStringLiteral("ábel"), QDate(2025, 2, 3), 4.0});
    tx.commit();
}

bool journalSeeds(const QDir& dir) {
    // How many writes the making and the commit take; the last one removes the journal.
    long long writes = 0;
    {
        QTemporaryDir dry;
        faults::resetCount();
        makeAndChange(dry.path());
        writes = faults::writes();
    }
    QTemporaryDir work;
    const pid_t child = ::fork();
    if (child == 0) {
        faults::resetCount();
        faults::arm(writes, faults::Mode::Crash);
        makeAndChange(work.path());
        ::_exit(0); // not reached: the armed write ends the process
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != faults::kCrashExitCode) {
        std::fprintf(stderr, "dbf_fuzz_seeds: the commit did not stop at its last write\n");
        return false;
    }
    QFile left(QDir(work.path()).filePath(QString::fromLatin1(dbf::journal::kFileName)));
    if (!left.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "dbf_fuzz_seeds: no journal left by the commit\n");
        return false;
    }
    const QByteArray journal = left.readAll();
    if (dbf::journal::decode(std::string_view(journal.constData(), size_t(journal.size()))).size() < 4) {
        std::fprintf(stderr, "dbf_fuzz_seeds: the journal left holds too few records\n");
        return false;
    }
    return writeFile(dir.filePath(QStringLiteral("commit.seed")), journal) &&
           writeFile(dir.filePath(QStringLiteral("torn.seed")), journal.left(journal.size() - 5)) &&
           writeFile(dir.filePath(QStringLiteral("empty.seed")), QByteArray());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dbf_fuzz_seeds DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("reader")) || !dir.mkpath(QStringLiteral("journal"))) {
        std::fprintf(stderr, "dbf_fuzz_seeds: cannot make the folders under %s\n", argv[1]);
        return 1;
    }
    const bool ok = readerSeeds(QDir(dir.filePath(QStringLiteral("reader")))) &&
                    journalSeeds(QDir(dir.filePath(QStringLiteral("journal"))));
    return ok ? 0 : 1;
}
