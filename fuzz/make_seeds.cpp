// Writes seed inputs for dbf_reader_fuzz into the directory given as the only argument.
#include "dbf/table.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

void seed(const QString& from, const QString& to, char selector) {
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    out.write(&selector, 1);
    out.write(in.readAll());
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
    {
        using dbf::FieldType;
        auto t = dbf::Table::create(table, {{QStringLiteral("IDOSZAK"), FieldType::Character, 7, 0},
                                            {QStringLiteral("SORSZ"), FieldType::Character, 5, 0},
                                            {QStringLiteral("ZARAS"), FieldType::Date, 8, 0},
                                            {QStringLiteral("ALAPDIJ"), FieldType::Numeric, 10, 5}});
        for (int i = 0; i < 40; ++i)
            t->appendRow({QStringLiteral("2024.%1").arg(i % 12 + 1, 2, 10, QChar('0')),
                          QStringLiteral("%1").arg(i, 5, 10, QChar('0')), QDate(2024, 1, 1).addDays(i * 9), i * 1.25});
        t->addTag(QStringLiteral("Zaras"), QStringLiteral("Idoszak+dtos(Zaras)"));
        t->addTag(QStringLiteral("Z2"), QStringLiteral("zaras"));
        t->addTag(QStringLiteral("Z3"), QStringLiteral("alapdij"));
    }
    seed(table, dir.filePath(QStringLiteral("table.seed")), 0);
    seed(dir.filePath(QStringLiteral("seed.mdx")), dir.filePath(QStringLiteral("index.seed")), 1);
    QFile::remove(table);
    QFile::remove(dir.filePath(QStringLiteral("seed.mdx")));
    return 0;
}
