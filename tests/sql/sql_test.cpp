/*
 * Tests the SQL layer that lets SQLite statements read and write dBase tables kept in a Data
 * directory. SqlTest creates the LAP, LAPB and BETEG tables from their catalogue definitions in a
 * temporary directory and fills them with a few sheets, visits and patients. rows() runs a
 * statement and collects every value, and plan() returns SQLite's query plan, so tests can check
 * results and index use. The tests cover how values map to SQL types, grouped joins, tag ranges,
 * bound parameters, updates written back to the files, tables named by file path, and engine
 * errors. FundFileTest adds a hand-built file of mixed, partly garbled field types.
 */
#include "data/catalogue.h"
#include "dbf/durable.h"
#include "dbf/header.h"
#include "dbf/table.h"
#include "sql/database.h"
#include "support/dbfbytes.h"
#include "support/printing.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// A Data directory with a few sheets of 2024.04 and 2024.05, their visit rows and patients.
class SqlTest : public ::testing::Test {
protected:
    // db is declared after dir, so it is destroyed first, while dir still exists.
    testsupport::TempDir dir;
    std::unique_ptr<sql::Database> db;

    void SetUp() override {
        db = std::make_unique<sql::Database>(dir.path());
        // Looks up the catalogue definition, creates the table file under the definition's file
        // name, and adds every tag expression. The returned reference belongs to db.
        auto make = [&](const char* name) -> dbf::Table& {
            const auto& def = catalogue::get(QString::fromLatin1(name));
            dbf::Table& t = db->create(def.fileName, def.fields);
            for (const auto& tag : def.tags)
                t.addTag(tag.name, tag.expression);
            return t;
        };
        dbf::Table& lap = make("LAP");
        dbf::Table& lapb = make("LAPB");
        dbf::Table& beteg = make("BETEG");
        // In 2024.05, order 00001 is one sheet and order 00002 is split into partial invoices A
        // and B. 2024.04 repeats 00001. The two "*" marks and the one "L" are what later counts
        // and updates select.
        struct Sheet {
            const char *period, *sorsz, *resz, *taj, *tpotl;
            int elszam;
            const char *jeloles, *modtipus;
        } sheets[] = {{"2024.05", "00001", "", "111111110", "I", 1, "*", ""},
                      {"2024.05", "00002", "A", "222222220", "N", 2, "", ""},
                      {"2024.05", "00002", "B", "222222220", "N", 2, "*", "L"},
                      {"2024.04", "00001", "", "111111110", "I", 1, "", ""}};
        for (const auto& s : sheets) {
            // Each record is opened by append, filled field by field and committed by post.
            lap.append();
            lap.setValue(u"IDOSZAK", QString::fromLatin1(s.period));
            lap.setValue(u"SORSZ", QString::fromLatin1(s.sorsz));
            lap.setValue(u"RESZ", QString::fromLatin1(s.resz));
            lap.setValue(u"TAJ", QString::fromLatin1(s.taj));
            lap.setValue(u"TPOTL", QString::fromLatin1(s.tpotl));
            lap.setValue(u"ELSZAM", s.elszam);
            lap.setValue(u"JELOLES", QString::fromLatin1(s.jeloles));
            lap.setValue(u"MODTIPUS", QString::fromLatin1(s.modtipus));
            // Every sheet gets the same ELB date. It reads back in SQL as the text "2024.03.01".
            lap.setValue(u"ELB", QDate(2024, 3, 1));
            lap.post();
        }
        // Visits: (period, sorsz, resz, elltip, onkep, day)
        struct Visit {
            const char *period, *sorsz, *resz;
            int elltip, onkep, day;
        } visits[] = {{"2024.05", "00001", "", 2, 1, 2},  {"2024.05", "00001", "", 2, 1, 3},
                      {"2024.05", "00001", "", 4, 2, 4},  {"2024.05", "00002", "A", 2, 2, 5},
                      {"2024.05", "00002", "B", 2, 2, 6}, {"2024.04", "00001", "", 2, 1, 7}};
        // Values are given in the field order of the LAPB definition. The days run from 2 to 7 May
        // in array order, so ordering by the date column keeps this order.
        for (const auto& v : visits) {
            lapb.insertRecord({QString::fromLatin1(v.period), QStringLiteral("1234"), QString(),
                               QString::fromLatin1(v.sorsz), QString::fromLatin1(v.resz), QStringLiteral("01"),
                               v.elltip, v.onkep, QDate(2024, 5, v.day), QStringLiteral("999999990"), 1});
        }
        // The trailing blanks check trimming on read. "O'Brien" carries a quote for the binding
        // test, and it sorts before "Árva" because 'O' has a lower code point than 'Á'.
        beteg.insertRecord({QStringLiteral("111111110"), QStringLiteral("Árva Ödön   ")});
        beteg.insertRecord({QStringLiteral("222222220"), QStringLiteral("O'Brien Éva")});
    }

    // Positional parameters are bound from 1 in list order. A statement that fails to prepare
    // throws from the Query constructor before any binding happens.
    std::vector<std::vector<QVariant>> rows(const QString& statement, const std::vector<QVariant>& params = {}) {
        sql::Query q(*db, statement);
        for (size_t i = 0; i < params.size(); ++i)
            q.bind(int(i) + 1, params[i]);
        std::vector<std::vector<QVariant>> out;
        while (q.next()) {
            std::vector<QVariant> row;
            for (int c = 0; c < q.columnCount(); ++c)
                row.push_back(q.value(c));
            out.push_back(row);
        }
        return out;
    }

    QString plan(const QString& statement) {
        sql::Query warm(*db, statement); // makes the tables known
        QString out;
        // The raw handle is used because the plan is a separate EXPLAIN statement. If preparation
        // fails, st stays null, the loop is skipped and the result is empty.
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db->handle(), ("EXPLAIN QUERY PLAN " + statement).toUtf8().constData(), -1, &st, nullptr);
        // Column 3 of an EXPLAIN QUERY PLAN row holds the detail text, for example the virtual
        // table index line.
        while (st && sqlite3_step(st) == SQLITE_ROW)
            out += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + QLatin1Char('\n');
        sqlite3_finalize(st);
        return out;
    }
};

// Empty character and date fields come back as NULL. Dates come back as dotted text, and
// whole-number numerics as 64-bit integers.
TEST_F(SqlTest, FieldsMapToSqlValues) {
    const auto r = rows(QStringLiteral("select resz, elb, elszam, lezdat, taj from LAP where idoszak='2024.04'"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0][0].isNull()); // empty character field
    EXPECT_EQ(r[0][1].toString(), QStringLiteral("2024.03.01"));
    EXPECT_EQ(r[0][2].typeId(), QMetaType::LongLong);
    EXPECT_TRUE(r[0][3].isNull()); // empty date
    const auto names = rows(QStringLiteral("select nev from beteg order by nev"));
    EXPECT_EQ(names[0][0].toString(), QStringLiteral("O'Brien Éva"));
    EXPECT_EQ(names[1][0].toString(), QStringLiteral("Árva Ödön")); // trailing blanks cut
    // Sheets 1 and 4 have a blank RESZ, so two rows match.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from lap where resz is null"))[0][0].toInt(), 2);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from lap where modtipus is not null"))[0][0].toInt(), 1);
}

// For 2024.05 the visits of 00001 form the groups (1,I,2,1) with two visits and (1,I,4,2) with
// one. Invoices A and B of 00002 both fall into (2,N,2,2). That makes three rows. "is" makes the
// two NULL RESZ values match each other, which "=" would not.
TEST_F(SqlTest, MonthlyFiguresJoinUsesIndexesAndGroups) {
    const QString statement =
        QStringLiteral("select a.elszam,a.tpotl,sum(b.vizitdb) as vizitdb,b.elltip,b.onkep from lap a, lapb b "
                       "where a.idoszak=?1 and a.sorsz=b.sorsz and a.resz is b.resz and a.idoszak=b.idoszak "
                       "group by a.elszam,a.tpotl,b.elltip,b.onkep order by a.elszam, b.elltip");
    const auto r = rows(statement, {QStringLiteral("2024.05")});
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0][0].toInt(), 1); // first order, nursing, ability 1: two visits
    EXPECT_EQ(r[0][2].toInt(), 2);
    EXPECT_EQ(r[1][3].toInt(), 4); // first order, care type 4
    EXPECT_EQ(r[2][0].toInt(), 2); // continued order: both partial invoices A and B
    EXPECT_EQ(r[2][2].toInt(), 2);
    // Neither table is scanned: both are reached through an index.
    const QString p = plan(statement);
    EXPECT_FALSE(p.contains(QStringLiteral("INDEX 0:"))) << p.toStdString();
    // Exactly two virtual table lines, one for each side of the join, and none of them uses index
    // number 0.
    EXPECT_EQ(p.count(QStringLiteral("VIRTUAL TABLE INDEX")), 2) << p.toStdString();
}

// Worked sums: sum(elltip+onkep) over the five May visits is 3+3+6+4+4=20. For 2024.04, elszam*2+1
// is 1*2+1=3. Only sheet 1 has a mark with a NULL or non-L type, so that count is 1.
TEST_F(SqlTest, ConstructsOfTheProgramsStatements) {
    struct Case {
        const char* statement;
        const char* expected; // rows joined by '|', columns by ','
    } cases[] = {
        {"select distinct taj from lap order by taj desc", "222222220|111111110"},
        {"select sorsz, ' ' as orvtip from lap a where a.idoszak>='2024.05' and resz<>'B' order by sorsz",
         "00002, "}, // a blank letter is null, so <> leaves it out
        {"select idoszak, count(*), min(sorsz), max(resz) from lap group by idoszak having count(*)>1",
         "2024.05,3,00001,B"},
        {"select sum(elltip+onkep) from lapb where idoszak<='2024.05' and idoszak>='2024.05'", "20"},
        {"select trim(taj)||'-'||sorsz, elszam*2+1 from lap where idoszak='2024.04'", "111111110-00001,3"},
        {"select a.sorsz, a.resz from lap a where not exists (select * from lapb b where b.sorsz=a.sorsz "
         "and b.resz is a.resz and b.idoszak=a.idoszak and b.elltip=4) and a.idoszak='2024.05' order by a.resz",
         "00002,A|00002,B"},
        {"select count(*) from lap where jeloles is not null and (modtipus is null or modtipus<>'L')", "1"},
        {"select nev from beteg where taj in (select taj from lap where resz='A')", "O'Brien Éva"},
    };
    for (const auto& c : cases) {
        QStringList got;
        // Columns are joined by ',' and rows by '|', so one string comparison checks both order
        // and content.
        for (const auto& row : rows(QString::fromLatin1(c.statement))) {
            QStringList cols;
            for (const auto& v : row)
                cols << v.toString();
            got << cols.join(QLatin1Char(','));
        }
        EXPECT_EQ(got.join(QLatin1Char('|')), QString::fromUtf8(c.expected)) << c.statement;
    }
}

// A range on a tag's leading field reads the tag's runs, yet finds exactly what a scan finds, whatever the
// field holds: the tag orders by the collation, SQL by code point.
TEST_F(SqlTest, RangeOnATagsLeadingFieldFindsWhatAScanFinds) {
    // Twenty more LAP rows are added with odd periods: short, long, spaced, letters and multibyte
    // UTF-8. The ranged query may use a tag, and its result must equal the scan that "+" forces.
    dbf::Table& lap = db->table(QStringLiteral("LAP"));
    const char* stored[] = {"2023.11", "2023.12", "2024",    "2024.0",     "2024.5x",  "2024.1",       "2024A01",
                            " 2024.0", "20240",   "2024.13", "2024-01",    "2025.01",  "202",          "a",
                            "Z",       "204.0 1", "B1",      "\xc3\xa1rp", "\xc5\xb1", "2024.\xc3\xa9"};
    // Rowids continue after the four fixture sheets, so stored[i] becomes rowid i+5. For example
    // "B1" at index 16 is rowid 21.
    for (const char* v : stored)
        lap.insertRecord({QString::fromUtf8(v), QStringLiteral("1234"), QString(), QStringLiteral("00009")});
    // The bounds include an empty lower bound, equal bounds, and bounds that are reversed by code
    // point, such as "2024.1" above "2024.05". Reversed bounds must give an empty result in both
    // queries.
    const char* bounds[][2] = {{"2023.12", "2024.05"},
                               {"2024", "2024.05"},
                               {"2024.05", "2024.05"},
                               {"", "zzz"},
                               {"2024.1", "2024.05"},
                               {"2024.0", "2024.0"},
                               {"A", "\xc5\xb1"},
                               {"2024.", "2024/"},
                               {"Z", "a"},
                               {"0", "9"},
                               {"2024.0\xc3\xa1", "2024.\xc3\xa9"}};
    // Rowids are sorted, so the order in which the tag or the scan yields rows does not affect the
    // comparison.
    const auto recnos = [&](const QString& statement, const char* const* b) {
        QStringList out;
        for (const auto& r : rows(statement, {QString::fromUtf8(b[0]), QString::fromUtf8(b[1])}))
            out << r[0].toString();
        out.sort();
        return out.join(QLatin1Char(','));
    };
    const QString ranged = QStringLiteral("select rowid from lap where idoszak>=?1 and idoszak<=?2");
    // A unary + on the column keeps SQLite from using any index for the term, which forces a scan.
    const QString scanned = QStringLiteral("select rowid from lap where +idoszak>=?1 and +idoszak<=?2");
    for (const auto& b : bounds)
        EXPECT_EQ(recnos(ranged, b), recnos(scanned, b)) << b[0] << " .. " << b[1];
    EXPECT_FALSE(plan(ranged).contains(QStringLiteral("INDEX 0:"))) << plan(ranged).toStdString();
    // Under another collation the tag's bytes say nothing: the rows are scanned.
    const char* letters[] = {"b", "c"};
    // Under nocase only "B1" lies between "b" and "c": "a" is below, "Z" folds to "z" above, and
    // digits sort lower.
    EXPECT_EQ(recnos(QStringLiteral("select rowid from lap where idoszak>=?1 collate nocase and "
                                    "idoszak<=?2 collate nocase"),
                     letters),
              QStringLiteral("21")); // "B1"
}

// The quote inside the name travels as a bound value, so it needs no escaping.
TEST_F(SqlTest, ParametersAreBoundNeverPasted) {
    const auto r = rows(QStringLiteral("select taj from beteg where nev=?"), {QStringLiteral("O'Brien Éva")});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][0].toString(), QStringLiteral("222222220"));
    // The whole injection text is matched literally as a period, and no row has that period.
    sql::Query q(*db, QStringLiteral("select count(*) as n from lap where idoszak=:p"));
    q.bind(QStringLiteral(":p"), QStringLiteral("2024.05' or '1'='1"));
    ASSERT_TRUE(q.next());
    // The alias is n, yet the lookup by "N" is expected to find it.
    EXPECT_EQ(q.value(QStringLiteral("N")).toInt(), 0);
}

// In 2024.05, sheets 1 and 3 carry a mark, so two rows are updated.
TEST_F(SqlTest, UpdatesWriteThroughTheEngine) {
    sql::Query u(*db,
                 QStringLiteral("update lap set jeloles=null, elkuldve=?1 where idoszak=?2 and jeloles is not null"));
    u.bind(1, QStringLiteral("2024.05"));
    u.bind(2, QStringLiteral("2024.05"));
    EXPECT_EQ(u.exec(), 2);
    dbf::Table& lap = db->table(QStringLiteral("LAP"));
    // Tag Lap3 is searched with period "2024.05" followed by order "00002". It finds invoices A
    // and B, which the update did not move.
    EXPECT_EQ(lap.seekAll(QStringLiteral("Lap3"), "2024.0500002").size(), 2u);
    // Key fields changed by SQL move in the tags.
    sql::Query k(*db, QStringLiteral("update lap set sorsz='00009' where idoszak='2024.04'"));
    // Changing the key field SORSZ has to move the record in tag Lap1, or the seek below would not
    // find it.
    EXPECT_EQ(k.exec(), 1);
    EXPECT_EQ(lap.seekAll(QStringLiteral("Lap1"), "00009").size(), 1u);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from lap where elkuldve='2024.05'"))[0][0].toInt(), 2);
    // The file holds the change as soon as the statement ends.
    db->close(QStringLiteral("lap"));
    // After close, the table is opened again on its own from the file, so the values checked are
    // the ones that reached the disk.
    auto reopened = dbf::Table::open(dir.file("Lap.dbf"));
    int sent = 0;
    for (reopened->first(); !reopened->eof(); reopened->next())
        sent += reopened->text(u"ELKULDVE") == QStringLiteral("2024.05") && reopened->isBlank(u"JELOLES");
    EXPECT_EQ(sent, 2);
    // The reopened table is released before the next query, which reopens LAP by name.
    reopened.reset();
    EXPECT_EQ(rows(QStringLiteral("select count(*) from lap where sorsz='00009'"))[0][0].toInt(), 1);
}

// The file as another reader sees it while the program keeps the table open.
std::vector<QString> fieldOnDisk(const QString& path, const char* field) {
    // The whole file is read and parsed apart from the open table. Record r starts at headerLength
    // + r*recordLength, and the records are read in file order.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const dbf::Header h = dbf::parseHeader(bytes.constData(), size_t(bytes.size()));
    const int i = h.schema.require(QString::fromLatin1(field));
    std::vector<QString> out;
    for (uint32_t r = 0; r < h.recordCount; ++r) {
        const dbf::RecordView rec(h.schema, bytes.constData() + h.headerLength + r * h.recordLength);
        out.push_back(rec.text(i));
    }
    return out;
}

TEST_F(SqlTest, StatementWritesReachTheFileAtItsEndEvenWhenItFails) {
    // Three May rows are changed. The 2024.04 row keeps its "I".
    EXPECT_EQ(sql::Query(*db, QStringLiteral("update lap set tpotl='X' where idoszak='2024.05'")).exec(), 3);
    EXPECT_EQ(
        fieldOnDisk(dir.file("Lap.dbf"), "TPOTL"),
        (std::vector<QString>{QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("I")}));
    // The fourth row's value does not fit: the statement fails, and the rows changed before it stay changed
    // in memory and in the file alike.
    sql::Query failing(*db, QStringLiteral("update lap set tpotl = case when idoszak='2024.04' then 'TOOLONG' "
                                           "else 'Y' end"));
    // Rows are updated in file order, so the three May rows get 'Y' before the fourth fails.
    EXPECT_THROW(failing.exec(), sql::Error);
    const std::vector<QString> expected{QStringLiteral("Y"), QStringLiteral("Y"), QStringLiteral("Y"),
                                        QStringLiteral("I")};
    EXPECT_EQ(fieldOnDisk(dir.file("Lap.dbf"), "TPOTL"), expected);
    dbf::Table& lap = db->table(QStringLiteral("lap"));
    // Record numbers start at 1, which is why expected is read at r - 1.
    for (uint32_t r = 1; r <= 4; ++r)
        EXPECT_EQ(lap.record(r).text(lap.fieldIndex(u"TPOTL")), expected[r - 1]);
}

TEST_F(SqlTest, FilesByPathAndAppendingQueryRows) {
    testsupport::TempDir other;
    {
        // The table is created in an inner scope, so it is closed before db attaches the file.
        auto t =
            dbf::Table::create(other.file("Ma1234.dbf"), {{QStringLiteral("SORSZ"), dbf::FieldType::Character, 5, 0},
                                                          {QStringLiteral("OSSZEG"), dbf::FieldType::Numeric, 9, 2}});
        t->appendRow({QStringLiteral("00001"), 12.5});
    }
    // The path is given in a different case from the file, and it still gives an alias that works
    // as a table name.
    const QString alias = db->fileTable(other.file("MA1234.DBF"));
    EXPECT_EQ(rows(QStringLiteral("select osszeg from %1").arg(alias))[0][0].toDouble(), 12.5);
    // A quoted path also works directly as a table name.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from '%1'").arg(other.file("Ma1234.dbf")))[0][0].toInt(), 1);
    db->detachFile(other.file("Ma1234.dbf"));
    // Opening the file succeeds only after detachFile has released db's hold on it.
    EXPECT_NO_THROW(dbf::Table::open(other.file("Ma1234.dbf"))); // the lock is gone

    dbf::Table& copy = db->create(QStringLiteral("Copy"), {{QStringLiteral("SORSZ"), dbf::FieldType::Character, 5, 0},
                                                           {QStringLiteral("RESZ"), dbf::FieldType::Character, 1, 0},
                                                           {QStringLiteral("NAP"), dbf::FieldType::Date, 8, 0}});
    sql::Query q(*db, QStringLiteral("select sorsz, trim(resz) as resz, apdatum from lapb where idoszak='2024.05' "
                                     "order by apdatum"));
    // All five May visits are appended. The apdatum values land in NAP, so the last row is the
    // visit of day 6, invoice B.
    EXPECT_EQ(sql::appendQueryInto(q, copy), 5);
    copy.last();
    EXPECT_EQ(copy.date(u"NAP"), QDate(2024, 5, 6));
    EXPECT_EQ(copy.text(u"RESZ"), QStringLiteral("B"));
    // An unknown table or column fails while the statement is prepared, that is, in the
    // constructor.
    EXPECT_THROW(sql::Query(*db, QStringLiteral("select * from nosuchtable")), sql::Error);
    EXPECT_THROW(sql::Query(*db, QStringLiteral("select nosuchcolumn from lap")), sql::Error);
}

// A fund file as another program writes it: a numeric period, a numeric amount, text and dates, some of
// them impossible or garbled.
class FundFileTest : public SqlTest {
protected:
    void SetUp() override {
        // The base fixture runs first. Alap.dbf is only written to disk here and is opened by the
        // first statement that names it.
        SqlTest::SetUp();
        testsupport::RawDbf raw;
        // Numeric with 6 digits and none after the point, numeric 10.2, character 10 and date 8.
        // Each row string is those widths laid end to end.
        raw.fields = {{"IDOSZAK", 'N', 6}, {"OSSZEG", 'N', 10, 2}, {"NEV", 'C', 10}, {"KEZD", 'D', 8}};
        raw.rows = {"200502     12.5012        20050201", "200612      3.009         20230229",
                    " 99999    100.00abc       2005023X", "200501                    20240229",
                    "200502     -1.00200502    20231301", "                          00000000",
                    "200503      0.00x         2005 2 1"};
        QFile f(dir.file("Alap.dbf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(raw.bytes());
    }
    // The first column of the first row is read, for count(*) statements. at() throws on an empty
    // result instead of reading out of range.
    int count(const QString& statement, const std::vector<QVariant>& params = {}) {
        return rows(statement, params).at(0).at(0).toInt();
    }
};

TEST_F(FundFileTest, ColumnsCompareAsTheirFieldTypes) {
    const struct {
        const char* where;
        int expected;
    } cases[] = {
        {"idoszak='200502'", 2},  // numbers, not texts: ' 99999' does not come into it
        {"idoszak>='200502'", 4}, // as texts '99999' would be above '200502'
        {"idoszak in ('200502', '200501')", 3},
        {"idoszak=200502.0", 2},
        {"osszeg='12.5'", 1},
        {"osszeg>'9'", 2},         // as texts '12.5' and '100' would be below '9'
        {"nev<'9'", 2},            // texts: '12' and '200502' sort below '9'; as numbers only 12 would
        {"nev=200502", 1},         // the number is compared as text
        {"kezd>='2005.02.01'", 2}, // dates are texts "YYYY.MM.DD"
    };
    for (const auto& c : cases)
        EXPECT_EQ(count(QStringLiteral("select count(*) from alap where %1").arg(QLatin1String(c.where))), c.expected)
            << c.where;
    // A text parameter is compared as a number against the numeric column, giving the same 2 rows
    // as the literal.
    EXPECT_EQ(count(QStringLiteral("select count(*) from alap where idoszak=?"), {QStringLiteral("200502")}), 2);
    const auto types = rows(QStringLiteral("select typeof(idoszak), typeof(osszeg), typeof(nev), typeof(kezd) "
                                           "from alap where rowid=1"));
    // Numeric fields without decimals come back as integer and with decimals as real. Character
    // and date fields come back as text.
    EXPECT_EQ(types.at(0), (std::vector<QVariant>{QStringLiteral("integer"), QStringLiteral("real"),
                                                  QStringLiteral("text"), QStringLiteral("text")}));
}

TEST_F(FundFileTest, ImpossibleOrGarbledDatesReadAsNull) {
    QStringList got;
    for (const auto& row : rows(QStringLiteral("select kezd from alap order by rowid")))
        got << (row[0].isNull() ? QStringLiteral("NULL") : row[0].toString());
    // Row 2 is 29 Feb 2023, and rows 3, 5, 6 and 7 are garbled, a month 13, all zeros or spaced.
    // Each of these reads as NULL.
    EXPECT_EQ(got.join(QLatin1Char(',')),
              QStringLiteral("2005.02.01,NULL,NULL,2024.02.29,NULL,NULL,NULL")); // 29 Feb only in leap years
    // Copying the rows into a table takes the NULLs as empty dates instead of failing.
    dbf::Table& copy = db->create(QStringLiteral("Copy"), {dbf::fields::D("KEZD")});
    sql::Query q(*db, QStringLiteral("select kezd from alap"));
    // All seven rows are copied, including the five NULL dates.
    EXPECT_EQ(sql::appendQueryInto(q, copy), 7);
    EXPECT_EQ(count(QStringLiteral("select count(*) from copy where kezd is null")), 5);
}

TEST_F(FundFileTest, QuotedPathIsTheTableOpenByName) {
    const QString lap = dir.file("LAP.DBF"); // the file is Lap.dbf; names match without regard to case
    // LAP is already open from the base fixture, so the path below has to resolve to that same
    // open table.
    ASSERT_TRUE(db->isOpen(QStringLiteral("lap")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from '%1' where idoszak='2024.05'").arg(lap)), 3);
    // A double-quoted path works as an update target too. Only invoice A has RESZ 'A'.
    EXPECT_EQ(sql::Query(*db, QStringLiteral("update \"%1\" set tpotl='Q' where resz='A'").arg(lap)).exec(), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from lap where tpotl='Q'")), 1);
    // A self-join through name and path matches all four rows. "is" also pairs equal NULLs.
    EXPECT_EQ(count(QStringLiteral("select count(*) from lap a, '%1' b where a.rowid=b.rowid and a.tpotl is "
                                   "b.tpotl")
                        .arg(dir.file("Lap.dbf"))),
              4);
    // The other way round: first by path, then by name.
    EXPECT_EQ(count(QStringLiteral("select count(*) from '%1'").arg(dir.file("alap.dbf"))), 7);
    // After Alap was opened by its path, its name refers to the same table.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Alap")), 7);
    // A relative quoted name is resolved against the Data directory.
    EXPECT_EQ(count(QStringLiteral("select count(*) from 'ALAP.dbf'")), 7); // relative to the Data directory
    // The alias of the already open file is its lower-case name.
    EXPECT_EQ(db->fileTable(dir.file("Alap.dbf")), QStringLiteral("alap"));
}

TEST_F(FundFileTest, EngineErrorsInsideStatementsBecomeSqlErrors) {
    namespace faults = dbf::durable::faults;
    // The guard disarms the fault on every way out of the test body.
    struct Disarm {
        ~Disarm() { faults::disarm(); }
    } disarm;
    const QString update = QStringLiteral("update lap set tpotl='W' where idoszak='2024.05'");
    // The next write is armed to fail, so the first write made by the update fails.
    faults::arm(faults::writes() + 1, faults::Mode::Fail);
    try {
        sql::Query(*db, update).exec();
        ADD_FAILURE() << "the failed write was not reported";
    } catch (const sql::Error& e) {
        // The statement's writes go through the table's own journal first: the failed file is named.
        EXPECT_TRUE(e.message().contains(QStringLiteral("Lap.dbf")) ||
                    e.message().contains(QStringLiteral("velmora.jnl")))
            << e.message().toStdString();
    }
    // Once disarmed, the same update succeeds on the three May rows.
    faults::disarm();
    EXPECT_EQ(sql::Query(*db, update).exec(), 3);

    // A table that another open holds locked, and a value that does not fit a field.
    auto holder = dbf::Table::open(dir.file("Alap.dbf"));
    // While holder has the file open, preparing a statement on alap fails with sql::Error.
    EXPECT_THROW(sql::Query(*db, QStringLiteral("select * from alap")), sql::Error);
    holder.reset();
    // The new name is longer than the 10-character NEV field, so the update throws.
    EXPECT_THROW(sql::Query(*db, QStringLiteral("update alap set nev='far too long a name'")).exec(), sql::Error);
    EXPECT_THROW(sql::Query(*db, QStringLiteral("insert into lap(idoszak) values ('2024.055')")).exec(), sql::Error);
    // The failed update and insert left alap with its original seven rows.
    EXPECT_EQ(count(QStringLiteral("select count(*) from alap")), 7);
}

} // namespace
