/*
 * Writes a small cp852 table with the engine, deletes one row, then runs Python's dbfread over the
 * file and compares its printed field list and rows with the expected text. The inner block closes
 * the table, so the file is complete on disk before the other process reads it.
 */
#include "dbf/table.h"
#include "support/printing.h"
#include "support/tempdir.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace dbf::fields;

// Another program's reader (Python's dbfread, Debian package python3-dbfread) must see what the engine
// wrote: names, types, widths, accented text, dates, numbers, and no deleted rows.
TEST(ForeignReader, DbfreadSeesWhatTheEngineWrote) {
    const QString python = QStringLiteral("/usr/bin/python3");
    // A missing interpreter or module skips the test rather than failing it; execute returns the
    // exit code, which is non-zero when the import fails.
    if (!QFile::exists(python) ||
        QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import dbfread")}) != 0)
        GTEST_SKIP() << "python3-dbfread is not installed";
    testsupport::TempDir dir;
    const QString path = dir.file("Beteg.dbf");
    {
        auto t = dbf::Table::create(path, {C("TAJ", 9), C("NEV", 25), D("SZULI"), N("ALAPDIJ", 10, 5)});
        t->addTag(QStringLiteral("Beteg2"), QStringLiteral("Nev"));
        t->appendRow({QStringLiteral("123456788"), QStringLiteral("Őri Ödön Árpád"), QDate(2000, 2, 29), 3380.5});
        t->appendRow({QStringLiteral("000000000"), QStringLiteral("Törölt Tünde"), QDate(1950, 1, 1), 1});
        t->appendRow({QStringLiteral("111111110"), QStringLiteral("Űrhajós Éva"), QVariant(), -0.25});
        // first then next lands on the second appended row, Törölt Tünde, which is removed and so
        // must be absent from dbfread's output.
        t->first();
        t->next();
        t->remove();
    }
    // With strict decoding, any byte that is not valid cp852 raises and gives a non-zero exit code
    // instead of replacement characters; the empty date prints as None.
    const QString script =
        QStringLiteral("import dbfread,sys\n"
                       "t=dbfread.DBF(sys.argv[1],encoding='cp852',char_decode_errors='strict')\n"
                       "print(';'.join('%s %s %d %d'%(f.name,f.type,f.length,f.decimal_count) for f in t.fields))\n"
                       "for r in t: print('|'.join(str(v) for v in r.values()))\n");
    QProcess p;
    p.start(python, {QStringLiteral("-c"), script, path});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("TAJ C 9 0;NEV C 25 0;SZULI D 8 0;ALAPDIJ N 10 5"),
                                  QStringLiteral("123456788|Őri Ödön Árpád|2000-02-29|3380.5"),
                                  QStringLiteral("111111110|Űrhajós Éva|None|-0.25")}));
}

} // namespace
