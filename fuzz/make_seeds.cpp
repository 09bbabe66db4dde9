// Writes seed inputs for dbf_reader_fuzz into the directory given as the only argument: a table, its
// index file, its header alone, and the index file of the table the fuzzer pairs with damaged indexes.
#include "dbf/table.h"
#include "fixture.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

void seed(const QString& from, const QString& to, char selector, qint64 length = -1) {
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    out.write(&selector, 1);
    out.write(length < 0 ? in.readAll() : in.read(length));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dbf_fuzz_seeds DIR\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    dir.mkpath(QStringLiteral("."));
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
    QFile::remove(table);
    QFile::remove(index);
    return 0;
}
