/*
 * Checks the start-up table steps in ensure against a temporary Data directory. The steps covered
 * are creating every owned table with its index tags, rebuilding missing or damaged .mdx files,
 * upgrading the previous sheet-table layout, widening doctor codes, dropping duplicate order rows
 * and filling defaults. Each fixture test captures shown messages in a ScriptedMessenger and
 * replaces or resets the sql::Database to act as a new program start, with files edited on disk
 * between starts. Old-layout tables are built byte by byte with RawDbf. The upgrade tests also
 * drive dbf::durable fault injection, in process and in forked children, and call recoverUpgrades
 * before the next start.
 */
#include "common/messages.h"
#include "data/catalogue.h"
#include "data/damaged.h"
#include "data/ensure.h"
#include "dbf/durable.h"
#include "dbf/header.h"
#include "dbf/mdx.h"
#include "dbf/table.h"
#include "sql/database.h"
#include "support/bytes.h"
#include "support/dbfbytes.h"
#include "support/printing.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::RawDbf;
using testsupport::RawField;

// Members are built in declaration order, so the temporary directory exists and the messenger is
// installed before db opens the directory.
class EnsureTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    ui::ScriptedMessenger messages;
    ui::Installed<ui::Messenger> installed{messages};
    std::unique_ptr<sql::Database> db = std::make_unique<sql::Database>(dir.path());

    // Crtzaras runs first and ownedTables only if it succeeded, because && short-circuits; the
    // result is true only when both report success.
    bool all() { return ensure::Crtzaras(*db) && ensure::ownedTables(*db); }

    // Lists the tags of an .mdx file in the directory as NAME=EXPRESSION strings in the order
    // readTags returns them, so a comparison also checks the tag order.
    std::vector<QString> mdxTags(const char* file) {
        std::vector<QString> out;
        for (const auto& t : dbf::mdx::readTags(dir.file(QString::fromLatin1(file))))
            out.push_back(t.name + QLatin1Char('=') + t.expression);
        return out;
    }
};

TEST_F(EnsureTest, EmptyDirectoryGetsEveryTableWithItsTags) {
    ASSERT_TRUE(all());
    EXPECT_TRUE(messages.messages().empty());
    for (const auto* def : catalogue::ownedTables()) {
        if (def->name == QLatin1String("SYS"))
            continue;
        const QString path = dir.file(def->fileName);
        ASSERT_TRUE(QFile::exists(path)) << def->fileName.toStdString();
        EXPECT_EQ(dbf::tableLevel(path), 4);
        dbf::Table& t = db->table(def->name);
        EXPECT_EQ(t.schema().count(), int(def->fields.size()));
        EXPECT_EQ(t.tags().size(), def->tags.size());
        // Tag names are compared upper-cased, so only the letters must agree with the catalogue,
        // not their case.
        EXPECT_EQ(t.activeTag().toUpper(), def->activeTag.toUpper());
    }
    EXPECT_EQ(mdxTags("Lap.mdx"),
              (std::vector<QString>{QStringLiteral("LAP1=Sorsz+Resz"), QStringLiteral("LAP2=Taj+Idoszak"),
                                    QStringLiteral("LAP3=Idoszak+Sorsz+Resz")}));
    EXPECT_EQ(mdxTags("Zaras.mdx"), (std::vector<QString>{QStringLiteral("ZARAS=Idoszak+dtos(Zaras)")}));
    // A second start changes nothing.
    const QByteArray lap = testsupport::readFile(dir.file("Lap.dbf"));
    // Replacing the Database acts as a second program start on the same directory.
    db = std::make_unique<sql::Database>(dir.path());
    ASSERT_TRUE(all());
    // The first 32 bytes are the DBF file header, which holds the last-update date; comparing from
    // byte 32 on checks fields and rows while letting a reopen restamp that header.
    EXPECT_EQ(testsupport::readFile(dir.file("Lap.dbf")).mid(32), lap.mid(32));
}

TEST_F(EnsureTest, MissingIndexFileIsRebuiltAndRowsStay) {
    ASSERT_TRUE(all());
    // A row is written before the index is lost, so the test can show that rebuilding tags keeps
    // the data.
    db->table(QStringLiteral("BETEG")).insertRecord({QStringLiteral("111111110"), QStringLiteral("Kiss Ágnes")});
    db = std::make_unique<sql::Database>(dir.path());
    // The Database is replaced before the .mdx is removed, so the table is reopened without its
    // index file.
    ASSERT_TRUE(QFile::remove(dir.file("Beteg.mdx")));
    ASSERT_TRUE(ensure::Crtbeteg(*db));
    EXPECT_EQ(mdxTags("Beteg.mdx"), (std::vector<QString>{QStringLiteral("BETEG1=TAJ"), QStringLiteral("BETEG2=Nev")}));
    dbf::Table& t = db->table(QStringLiteral("BETEG"));
    // After the rebuild BETEG2 on Nev is the active order; with a single row, first() lands on the
    // inserted one.
    EXPECT_EQ(t.activeTag(), QStringLiteral("BETEG2"));
    t.first();
    EXPECT_EQ(t.text(u"NEV"), QStringLiteral("Kiss Ágnes"));
}

TEST_F(EnsureTest, DamagedIndexFileGetsItsTagsBack) {
    // Each case damages a healthy Beteg.mdx in its own way, and the same tags and active tag must
    // come back afterwards.
    const struct {
        const char* what;
        void (*damage)(QByteArray&);
    } cases[] = {
        {"cut short", [](QByteArray& b) { b.truncate(1000); }},
        {"second tag missing", [](QByteArray& b) { b[28] = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // all() runs again on each pass, so the second case starts from the index the first case's
        // repair wrote.
        ASSERT_TRUE(all());
        // The Database is released before the .mdx is read and rewritten, so the damaged bytes are
        // what the next start finds.
        db.reset();
        QByteArray bytes = testsupport::readFile(dir.file("Beteg.mdx"));
        c.damage(bytes);
        testsupport::writeFile(dir.file("Beteg.mdx"), bytes);
        db = std::make_unique<sql::Database>(dir.path());
        ASSERT_TRUE(ensure::Crtbeteg(*db));
        EXPECT_EQ(mdxTags("Beteg.mdx"),
                  (std::vector<QString>{QStringLiteral("BETEG1=TAJ"), QStringLiteral("BETEG2=Nev")}));
        EXPECT_EQ(db->table(QStringLiteral("BETEG")).activeTag(), QStringLiteral("BETEG2"));
    }
}

// The sheet table as the previous version wrote it: no ORVTIP, level 3 header.
RawDbf previousLap() {
    // Fields come from the current LAP catalogue entry in order, minus ORVTIP, keeping each name,
    // type, width and decimals.
    RawDbf r;
    for (const auto& f : catalogue::get(QStringLiteral("LAP")).fields) {
        if (f.name == QLatin1String("ORVTIP"))
            continue;
        r.fields.push_back({f.name.toStdString(), char(f.type), f.width, f.decimals});
    }
    // Builds one raw row: every field starts as spaces of its width and the named fields get their
    // text written from the left, so a shorter value stays left-aligned with trailing blanks.
    auto row = [&](const char* period, const char* sorsz, const char* resz, const char* taj) {
        std::string s;
        for (const auto& f : r.fields) {
            std::string v(size_t(f.width), ' ');
            auto put = [&](const char* text) { v.replace(0, std::strlen(text), text); };
            if (f.name == "IDOSZAK")
                put(period);
            else if (f.name == "SORSZ")
                put(sorsz);
            else if (f.name == "RESZ")
                put(resz);
            else if (f.name == "TAJ")
                put(taj);
            else if (f.name == "ORVOSKOD")
                put("12345");
            else if (f.name == "SZVIZ")
                put("12");
            else if (f.name == "ELB")
                put("20050201");
            s += v;
        }
        return s;
    };
    // Three sheets, one from 2004.12 and two from 2005.02, the last with part letter A; the
    // upgrade tests expect the first to be dropped and the other two kept.
    r.rows = {row("2004.12", "00007", " ", "111111110"), row("2005.02", "00001", " ", "222222220"),
              row("2005.02", "00002", "A", "333333330")};
    return r;
}

TEST_F(EnsureTest, PreviousSheetLayoutKeepsOnlySheetsFrom2005February) {
    // The table is written under an upper-case file name, which Crtlapuj must still find as the
    // sheet table.
    testsupport::writeFile(dir.file("LAP.DBF"), previousLap().bytes());
    ASSERT_TRUE(ensure::Crtlapuj(*db));
    EXPECT_TRUE(messages.messages().empty());
    dbf::Table& t = db->table(QStringLiteral("lap"));
    EXPECT_EQ(t.level(), 4);
    ASSERT_GE(t.fieldIndex(u"ORVTIP"), 0);
    // The 2004.12 sheet is gone: of three rows the two from 2005.02 remain, in their old order.
    ASSERT_EQ(t.recordCount(), 2u);
    struct Expected {
        const char *period, *sorsz, *resz, *taj;
    } expected[] = {{"2005.02", "00001", "", "222222220"}, {"2005.02", "00002", "A", "333333330"}};
    for (uint32_t r = 1; r <= 2; ++r) {
        const dbf::RecordView rec = t.record(r);
        const auto& e = expected[r - 1];
        EXPECT_EQ(rec.text(t.fieldIndex(u"IDOSZAK")), QString::fromLatin1(e.period));
        EXPECT_EQ(rec.text(t.fieldIndex(u"SORSZ")), QString::fromLatin1(e.sorsz));
        // RESZ is compared raw: a blank letter must stay a single space in the record, and e.resz
        // is empty for the first row, so the expected raw value there is a space.
        EXPECT_EQ(rec.raw(t.fieldIndex(u"RESZ")), std::string(*e.resz ? e.resz : " "));
        EXPECT_EQ(rec.text(t.fieldIndex(u"TAJ")), QString::fromLatin1(e.taj));
        // ORVTIP did not exist in the old layout, so the upgrade leaves it blank in every carried
        // row.
        EXPECT_TRUE(rec.isBlank(t.fieldIndex(u"ORVTIP")));
        EXPECT_EQ(rec.text(t.fieldIndex(u"ORVOSKOD")), QStringLiteral("12345"));
        EXPECT_EQ(rec.number(t.fieldIndex(u"SZVIZ")), 12);
        EXPECT_EQ(rec.date(t.fieldIndex(u"ELB")), QDate(2005, 2, 1));
    }
    EXPECT_EQ(t.tags().size(), 3u);
    EXPECT_EQ(t.activeTag(), QStringLiteral("LAP1"));
    // Neither the renamed-away old table nor the staged new one may be left after an upgrade that
    // succeeded.
    EXPECT_FALSE(QFile::exists(dir.file("LAP_old.dbf")));
    EXPECT_FALSE(QFile::exists(dir.file("LAP_new.dbf")));
}

TEST_F(EnsureTest, UpgradeThatCannotFinishLeavesTheOldTable) {
    testsupport::writeFile(dir.file("Lap.dbf"), previousLap().bytes());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Lap_new.dbf"))); // the new table cannot be written
    // Creating Lap_new.dbf fails because a directory holds the name, so Crtlapuj returns false and
    // shows the lap_update message.
    EXPECT_FALSE(ensure::Crtlapuj(*db));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Hiba az állomány készítésében! (lap_update)")});
    db.reset();
    // Opened directly after the Database is gone: still three rows and no ORVTIP, so the old
    // layout is intact.
    auto t = dbf::Table::open(dir.file("Lap.dbf"));
    EXPECT_EQ(t->recordCount(), 3u);
    EXPECT_LT(t->fieldIndex(u"ORVTIP"), 0);
}

// The first disk write of an upgrade is the new file: the old table gets no tags before it is replaced,
// and a write that fails leaves it byte for byte as it was.
TEST_F(EnsureTest, UpgradeWritesTheNewFileFirstAndTouchesNothingOnFailure) {
    namespace faults = dbf::durable::faults;
    testsupport::writeFile(dir.file("Lap.dbf"), previousLap().bytes());
    const QByteArray before = testsupport::readFile(dir.file("Lap.dbf"));
    // The write counter is reset before arming, so write 1 is the first durable write Crtlapuj
    // makes, not one from earlier in the process.
    faults::resetCount();
    faults::arm(1, faults::Mode::Fail);
    const bool ok = ensure::Crtlapuj(*db);
    // Disarmed at once, so the fault cannot hit any later write in this test.
    faults::disarm();
    EXPECT_FALSE(ok);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Hiba az állomány készítésében! (lap_update)")});
    db.reset();
    // Equal bytes and no Lap.mdx show that no tag was added to the old table before the failed
    // first write; no half-written Lap_new.dbf is left either.
    EXPECT_EQ(testsupport::readFile(dir.file("Lap.dbf")), before);
    EXPECT_FALSE(QFile::exists(dir.file("Lap.mdx")));
    EXPECT_FALSE(QFile::exists(dir.file("Lap_new.dbf")));
}

// A layout that lacks fields of the sheets table (the one before 2005.02 has no financing code and visit
// groups instead of visit rows) cannot be upgraded: it is recognised by its fields before any upgrade or
// tag is tried, named by the start-up's damage message and left byte for byte as it was.
TEST_F(EnsureTest, UnreadableOldLayoutIsNamedAndKeptAsItWas) {
    RawDbf older;
    older.fields = {{"IDOSZAK", 'C', 7}, {"SORSZ", 'C', 5}, {"RESZ", 'C', 1},
                    {"TAJ", 'C', 9},     {"TEV1", 'C', 2},  {"VIZ1", 'N', 2}};
    // The single row is the fields joined at their widths: 2004.01 (7), 00001 (5), a blank RESZ
    // (1), 111111110 (9), 01 (2) and 02 (2), 26 bytes in all.
    older.rows = {"2004.0100001 1111111100102"};
    testsupport::writeFile(dir.file("Lap.dbf"), older.bytes());
    const QByteArray before = testsupport::readFile(dir.file("Lap.dbf"));
    // survey runs before any ensure call, so it sees the file exactly as written.
    const std::vector<damaged::Finding> findings = damaged::survey(*db);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].fileName, QStringLiteral("Lap.dbf"));
    EXPECT_TRUE(findings[0].reason.startsWith(
        QStringLiteral("nem az ápolási lapok táblája: hiányzik belőle a(z) INTKOD, FINKOD")))
        << findings[0].reason.toStdString();
    // Crtlapuj succeeds without showing anything and tagsIfMissing refuses the table, so neither
    // changes the file.
    EXPECT_TRUE(ensure::Crtlapuj(*db));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_FALSE(ensure::tagsIfMissing(*db, QStringLiteral("LAP"), true));
    db.reset();
    // Comparing after db.reset() also covers anything done to the file when the Database is
    // released.
    EXPECT_EQ(testsupport::readFile(dir.file("Lap.dbf")), before);
    EXPECT_FALSE(QFile::exists(dir.file("Lap.mdx")));
}

TEST_F(EnsureTest, DoctorCodesWidenAndEmptyCodesGo) {
    RawDbf orvos;
    // A doctor table whose code field is 5 wide, which Crtorvos must widen to 6.
    orvos.fields = {{"ORVOSKOD", 'C', 5}, {"ONEV", 'C', 25}};
    // The middle row's code is five spaces; it is the row expected to go.
    orvos.rows = {std::string("12345") + "Dr. Kovács", std::string("     ") + "Névtelen", "54321Dr. Szabó"};
    orvos.rows[0][5 + 10] = ' ';
    testsupport::writeFile(dir.file("Orvos.dbf"), orvos.bytes());
    ASSERT_TRUE(ensure::Crtorvos(*db));
    dbf::Table& t = db->table(QStringLiteral("orvos"));
    EXPECT_EQ(t.field(u"ORVOSKOD").width, 6);
    ASSERT_EQ(t.recordCount(), 2u);
    // Records 1 and 2 are the two coded doctors in their first order, and recordCount is 2, so the
    // blank row is removed from the file, not only marked deleted.
    EXPECT_EQ(t.record(1).text(0), QStringLiteral("12345"));
    EXPECT_EQ(t.record(2).text(0), QStringLiteral("54321"));
    // A doctor row with an empty code is deleted at every start.
    t.insertRecord({QString(), QStringLiteral("Új")});
    // The restart runs Crtorvos again on a table that now holds one blank-code row added after the
    // first clean-up.
    db = std::make_unique<sql::Database>(dir.path());
    ASSERT_TRUE(ensure::Crtorvos(*db));
    EXPECT_EQ(db->table(QStringLiteral("orvos")).recordCount(), 2u);
}

TEST_F(EnsureTest, DuplicateOrderRowsKeepTheSentOneOrOneUnsent) {
    ASSERT_TRUE(all());
    dbf::Table& t = db->table(QStringLiteral("ELREND"));
    // (period, serial, letter, sent)
    const char* rows[][4] = {{"2024.01", "00001", "", "2024.01"}, {"2024.01", "00001", "", ""},
                             {"2024.01", "00002", "A", ""},       {"2024.01", "00002", "A", ""},
                             {"2024.01", "00003", "", ""},        {"2024.01", "00003", "B", ""},
                             {"2024.02", "00001", "", "YY"},      {"2024.02", "00001", "", "2024.03"}};
    for (const auto& r : rows) {
        // Fourteen values, one per ELREND field in order; only positions 0, 3, 4 and 13 (period,
        // serial, letter, sent) are set and the rest stay null.
        std::vector<QVariant> v(14);
        v[0] = QString::fromLatin1(r[0]);
        v[3] = QString::fromLatin1(r[1]);
        v[4] = QString::fromLatin1(r[2]);
        v[13] = QString::fromLatin1(r[3]);
        t.insertRecord(v);
    }
    // A new Database, so Crtelrend runs as at a start on the rows the previous one wrote.
    db = std::make_unique<sql::Database>(dir.path());
    ASSERT_TRUE(ensure::Crtelrend(*db));
    QStringList left;
    // Each remaining row is rendered as period/serial+letter/sent, with a dash for an empty sent
    // mark, and sorted so the comparison does not depend on record order.
    sql::Query q(*db, QStringLiteral("select idoszak||'/'||sorsz||coalesce(resz,'')||'/'||coalesce(elkuldve,'-') "
                                     "from elrend order by 1"));
    while (q.next())
        left << q.value(0).toString();
    // Traced: the 00001 pair keeps the row sent in 2024.01, the unsent 00002A pair keeps one,
    // 00003 and 00003B differ by letter and both stay, and the 2024.02 pair marked YY and 2024.03
    // both stay; eight rows become six.
    EXPECT_EQ(left, (QStringList{QStringLiteral("2024.01/00001/2024.01"), QStringLiteral("2024.01/00002A/-"),
                                 QStringLiteral("2024.01/00003/-"), QStringLiteral("2024.01/00003B/-"),
                                 QStringLiteral("2024.02/00001/2024.03"), QStringLiteral("2024.02/00001/YY")}));
}

// A part letter padded with a NUL byte (as some writers pad) is the blank letter: the two rows are one key.
TEST_F(EnsureTest, DuplicateOrderRowsFoundWhenAKeyIsNulPadded) {
    ASSERT_TRUE(all());
    dbf::Table& t = db->table(QStringLiteral("ELREND"));
    // Rows 1 and 2 share period and serial 00004, row 3 has 00005; all are written with a blank
    // letter.
    for (int i = 0; i < 3; ++i) {
        std::vector<QVariant> v(14);
        v[0] = QStringLiteral("2024.01");
        v[3] = i < 2 ? QStringLiteral("00004") : QStringLiteral("00005");
        t.insertRecord(v);
    }
    const int resz = 1 + 7 + 4 + 9 + 5; // after the deletion flag, IDOSZAK, INTKOD, FINKOD and SORSZ
    db.reset();
    QByteArray bytes = testsupport::readFile(dir.file("Elrend.dbf"));
    // Bytes 8-9 and 10-11 of a DBF header are the little-endian header size and record length;
    // rows start right after the header, so the second row begins at header + length.
    const int header = uchar(bytes[8]) | uchar(bytes[9]) << 8, length = uchar(bytes[10]) | uchar(bytes[11]) << 8;
    // With resz = 26 this is the first byte of RESZ in row 2, which becomes NUL instead of the
    // space the table wrote.
    bytes[header + length + resz] = '\0'; // the second row
    testsupport::writeFile(dir.file("Elrend.dbf"), bytes);
    db = std::make_unique<sql::Database>(dir.path());
    ASSERT_TRUE(ensure::Crtelrend(*db));
    // Rows 1 and 2 now have one key, so one of them goes and two of the three rows stay live.
    EXPECT_EQ(db->table(QStringLiteral("ELREND")).liveCount(), 2u);
}

TEST_F(EnsureTest, SheetsFrom2016GetDefaultIdentifierCitizenshipAndCategory) {
    ASSERT_TRUE(all());
    dbf::Table& t = db->table(QStringLiteral("LAP"));
    // (period, aztip, allamp, terkat)
    const char* rows[][4] = {{"2016.01", "", "", ""}, {"2016.02", "1", "HUN", ""}, {"2015.12", "", "", ""}};
    for (const auto& r : rows) {
        // Each row is appended and posted through the editing calls, so fields other than these
        // four keep their defaults.
        t.append();
        t.setValue(u"IDOSZAK", QString::fromLatin1(r[0]));
        t.setValue(u"AZTIP", QString::fromLatin1(r[1]));
        t.setValue(u"ALLAMP", QString::fromLatin1(r[2]));
        t.setValue(u"TERKAT", QString::fromLatin1(r[3]));
        t.post();
    }
    db = std::make_unique<sql::Database>(dir.path());
    // Traced: the 2016.01 row with all three fields blank gets 1, HUN and 01; the 2016.02 row
    // already has AZTIP and ALLAMP and keeps its blank TERKAT; the 2015.12 row stays blank.
    ASSERT_TRUE(ensure::Crtlapuj(*db));
    dbf::Table& after = db->table(QStringLiteral("LAP"));
    const auto triple = [&](uint32_t r) {
        const dbf::RecordView rec = after.record(r);
        return rec.text(after.fieldIndex(u"AZTIP")) + QLatin1Char('|') + rec.text(after.fieldIndex(u"ALLAMP")) +
               QLatin1Char('|') + rec.text(after.fieldIndex(u"TERKAT"));
    };
    EXPECT_EQ(triple(1), QStringLiteral("1|HUN|01"));
    EXPECT_EQ(triple(2), QStringLiteral("1|HUN|"));
    EXPECT_EQ(triple(3), QStringLiteral("||"));
}

TEST_F(EnsureTest, LevelThreeTableIsRaisedToLevelFour) {
    RawDbf apol;
    apol.fields = {{"APTAJ", 'C', 9}, {"ANEV", 'C', 25}};
    apol.rows = {"123456788Nagy Ilona"};
    // RawDbf writes this two-field table with the level 3 header that Crtapol must raise.
    testsupport::writeFile(dir.file("Apol.dbf"), apol.bytes());
    ASSERT_TRUE(QFile::exists(dir.file("Apol.dbf")));
    ASSERT_TRUE(ensure::Crtapol(*db));
    dbf::Table& t = db->table(QStringLiteral("APOL"));
    EXPECT_EQ(t.level(), 4);
    // The raised header also carries this language driver byte.
    EXPECT_EQ(t.header().languageDriver, 0x22);
    t.first();
    EXPECT_EQ(t.text(u"ANEV"), QStringLiteral("Nagy Ilona"));
}

// Puts `value` into field `name` of row `row` of a raw table.
void patch(RawDbf& r, size_t row, const std::string& name, const std::string& value) {
    // A field's byte offset in a raw row is the sum of the widths before it; for example, fields
    // of widths 7 and 5 put the third field at offset 12.
    size_t offset = 0;
    for (const auto& f : r.fields) {
        if (f.name == name) {
            // The value overwrites value.size() bytes in place, so the row keeps its length, and a
            // value as long as the field fills it exactly.
            r.rows[row].replace(offset, value.size(), value);
            return;
        }
        offset += size_t(f.width);
    }
    // FAIL() records a fatal failure and returns from patch, leaving every row unchanged.
    FAIL() << "no field " << name;
}

// The two sheets the upgrade keeps, in the current layout, as a finished upgrade writes them.
void writeUpgradedLap(const QString& directory) {
    // The real upgrade runs on a scratch copy, so the bytes placed in the target directory are
    // exactly what a finished Crtlapuj leaves.
    testsupport::TempDir scratch;
    testsupport::writeFile(scratch.file("Lap.dbf"), previousLap().bytes());
    {
        // The Database lives only inside this block, so it is gone before its Lap.dbf is copied.
        sql::Database d(scratch.path());
        ASSERT_TRUE(ensure::Crtlapuj(d));
    }
    // The copy is written as Lap_new.dbf, the name the recovery tests treat as the complete
    // upgraded table.
    testsupport::writeFile(QDir(directory).filePath(QStringLiteral("Lap_new.dbf")),
                           testsupport::readFile(scratch.file("Lap.dbf")));
}

// What Lap.dbf holds after a crash: whether it has the current layout, told by the presence of
// ORVTIP, and how many live rows it has.
struct LapState {
    bool currentLayout = false;
    uint32_t rows = 0;
};

LapState lapState(const QString& path) {
    auto t = dbf::Table::open(path);
    return {t->fieldIndex(u"ORVTIP") >= 0, t->liveCount()};
}

TEST_F(EnsureTest, ImpossibleDateInAnOldSheetIsCarriedOverAsItIs) {
    RawDbf lap = previousLap();
    // Raw row 1 is the first 2005.02 sheet, which becomes record 1 once the 2004.12 row is
    // dropped; 2023 has no 29 February, so the value is no valid date.
    patch(lap, 1, "ELB", "20230229");
    testsupport::writeFile(dir.file("Lap.dbf"), lap.bytes());
    ASSERT_TRUE(ensure::Crtlapuj(*db));
    EXPECT_TRUE(messages.messages().empty());
    dbf::Table& t = db->table(QStringLiteral("LAP"));
    ASSERT_EQ(t.recordCount(), 2u);
    // Record 1 is read raw: the text must survive byte for byte although it cannot be read as a
    // date.
    EXPECT_EQ(t.record(1).raw(t.fieldIndex(u"ELB")), "20230229");
    EXPECT_EQ(t.record(2).date(t.fieldIndex(u"ELB")), QDate(2005, 2, 1));
}

// Files a crash of an upgrade can leave behind (this version or an older one that renamed the table
// away first): the start-up never loses the sheets and ends with the upgraded table.
TEST_F(EnsureTest, InterruptedSwapsAreFinishedOrUndone) {
    // Which table, if any, put writes under a given name: none, the previous layout, an empty
    // current-layout table, or a fully upgraded one.
    enum class Lap { None, Previous, Empty, Upgraded };
    struct Case {
        const char* what;
        Lap table, old;
        bool freshFile;   // Lap_new.dbf: the complete upgraded table
        bool partialFile; // Lap_new.dbf: a write cut short
        bool oldStays;
    } cases[] = {
        {"new file cut short", Lap::Previous, Lap::None, false, true, false},
        {"killed between the renames", Lap::None, Lap::Previous, true, false, false},
        {"old file already gone", Lap::None, Lap::None, true, false, false},
        {"empty table made after the kill", Lap::Empty, Lap::Previous, false, false, false},
        {"finished but old file left", Lap::Upgraded, Lap::Previous, false, false, true},
    };
    // Each case runs in its own directory, so files from one case cannot reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir run;
        const auto put = [&](Lap kind, const char* file) {
            const QString path = run.file(QString::fromLatin1(file));
            if (kind == Lap::Previous) {
                testsupport::writeFile(path, previousLap().bytes());
            } else if (kind == Lap::Empty) {
                dbf::Table::create(path, catalogue::get(QStringLiteral("LAP")).fields);
            } else if (kind == Lap::Upgraded) {
                // writeUpgradedLap stages its result as Lap_new.dbf, which is renamed onto the
                // requested name at once, so this kind leaves no Lap_new.dbf of its own.
                writeUpgradedLap(run.path());
                ASSERT_TRUE(QFile::rename(run.file("Lap_new.dbf"), path));
            }
        };
        put(c.table, "Lap.dbf");
        put(c.old, "Lap_old.dbf");
        if (c.freshFile)
            writeUpgradedLap(run.path());
        // A partial file is the first 100 bytes of an old-layout table, too short to hold a whole
        // table.
        if (c.partialFile)
            testsupport::writeFile(run.file("Lap_new.dbf"), previousLap().bytes().left(100));

        // Recovery runs on the bare directory before any Database is opened; afterwards no staged
        // file may remain, and Lap_old.dbf survives only in the finished-but-old-left case.
        ensure::recoverUpgrades(run.path());
        EXPECT_FALSE(QFile::exists(run.file("Lap_new.dbf")));
        EXPECT_EQ(QFile::exists(run.file("Lap_old.dbf")), c.oldStays);
        sql::Database d(run.path());
        ASSERT_TRUE(ensure::Crtlapuj(d));
        // Whatever the starting files, the next start ends with the two kept sheets and the three
        // LAP tags; in the empty-table case those sheets can only come from Lap_old.dbf.
        EXPECT_EQ(d.table(QStringLiteral("LAP")).liveCount(), 2u);
        EXPECT_EQ(d.table(QStringLiteral("LAP")).tags().size(), 3u);
    }
    // A table file that cannot be read is no reason to move anything.
    testsupport::TempDir run;
    // Seven bytes that are not a DBF table; recovery must leave both files where they are.
    testsupport::writeFile(run.file("Lap.dbf"), "damaged");
    testsupport::writeFile(run.file("Lap_old.dbf"), previousLap().bytes());
    EXPECT_NO_THROW(ensure::recoverUpgrades(run.path()));
    EXPECT_EQ(testsupport::readFile(run.file("Lap.dbf")), QByteArray("damaged"));
    EXPECT_TRUE(QFile::exists(run.file("Lap_old.dbf")));
}

// The upgrade killed at each of its disk writes in turn (a child process per write): the files left
// hold the old table with all its sheets or the new one with the kept sheets, and the next start
// finishes the upgrade.
TEST_F(EnsureTest, UpgradeKilledAtAnyWriteLosesNoSheet) {
    namespace faults = dbf::durable::faults;
    // The whole sweep runs twice, once on an old table without an index and once on one whose
    // Lap.mdx holds a single tag.
    for (const bool oldIndex : {false, true}) {
        bool finished = false;
        // n is the durable write at which the child crashes; the loop ends after the first n at
        // which the child runs to its end, because then the upgrade needed fewer than n writes.
        for (long long n = 1; !finished; ++n) {
            // Stops the sweep if the upgrade never reaches its end within the limit.
            ASSERT_LT(n, 1000) << "the upgrade never ran to its end";
            SCOPED_TRACE(testing::Message() << "write " << n << (oldIndex ? ", old table indexed" : ""));
            testsupport::TempDir run;
            testsupport::writeFile(run.file("Lap.dbf"), previousLap().bytes());
            if (oldIndex) {
                auto old = dbf::Table::open(run.file("Lap.dbf"));
                // The old table handle goes out of scope at the end of this block, before the
                // fork.
                old->addTag(QStringLiteral("Lap1"), QStringLiteral("Sorsz+Resz"));
            }
            ASSERT_EQ(QFile::exists(run.file("Lap.mdx")), oldIndex);
            // The crashing run happens in a child process, so the simulated kill does not end the
            // test process; the parent only inspects the files left.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Counting and arming happen in the child only, so the parent's own writes are
                // neither counted nor faulted.
                faults::resetCount();
                faults::arm(n, faults::Mode::Crash);
                bool ok = false;
                {
                    sql::Database d(run.path());
                    // The Database is destroyed at the end of the block, before _exit, which ends
                    // the child without running exit handlers or the test framework's shutdown.
                    ok = ensure::Crtlapuj(d);
                }
                ::_exit(ok ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            const int code = WEXITSTATUS(status);
            // Exit 0 means the upgrade finished before write n and kCrashExitCode means the armed
            // crash fired; exit 1, a failed upgrade without a crash, fails the test.
            ASSERT_TRUE(code == 0 || code == faults::kCrashExitCode) << code;
            finished = code == 0;

            ensure::recoverUpgrades(run.path());
            // The file left must be either the old layout with all three rows or the new one with
            // the two kept rows.
            const LapState left = lapState(run.file("Lap.dbf"));
            EXPECT_EQ(left.rows, left.currentLayout ? 2u : 3u);
            sql::Database restart(run.path());
            // Whichever it is, a fresh start must end with the upgraded table, its two sheets and
            // LAP1 active.
            ASSERT_TRUE(ensure::Crtlapuj(restart));
            dbf::Table& t = restart.table(QStringLiteral("LAP"));
            EXPECT_EQ(t.liveCount(), 2u);
            EXPECT_EQ(t.tags().size(), 3u);
            EXPECT_EQ(t.activeTag(), QStringLiteral("LAP1"));
        }
    }
}

} // namespace
