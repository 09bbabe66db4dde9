/*
 * Tests the full-dataset import in beolv. First come table-driven checks of its pure rules: the
 * period cut-off, the archive's expected entries and doctor codes by number. Then come end-to-end
 * runs. The FullDataset fixture fills the AA (sheets), AB (visits) and AC (diagnoses) rows in
 * SetUp, and a test may change them before pack writes them as DBF files under DOS names and packs
 * them into an ARJ archive in the source directory. run answers the confirmation yes and calls
 * Teljesadatllomnybeolvassa. Successful runs check the rebuilt LAP, ELREND and LAPB tables, with
 * every other table and TEMP unchanged. The refused cases, one BadCase each, require the given
 * message, unchanged data bytes and an empty TEMP.
 */
#include "fixture.h"
#include "support/dbfbytes.h"

#include "backup/archiver.h"
#include "dbf/table.h"
#include "exchange/teljes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using dbf::fields::C;
using importtest::Row;

// The last message of a successful run; a failed assertion prints every message.
const QString kDone = QStringLiteral("A teljes adatállomány cseréje befejeződött!");
// The single character with code 0x171, which the import stores in ALLAPOT for a sheet sent with
// "u".
const QString kPaid = QString(QChar(0x171));

// The cut-off steps three months back across a year boundary: 2024.02 gives 2023.11. A month of
// 13, or a period without a dot, gives an empty result.
TEST(FullDatasetRules, CutoffIsThreeMonthsBeforeTheNewestPeriod) {
    const struct {
        const char* newest;
        const char* cutoff;
    } cases[] = {
        {"2024.05", "2024.02"}, {"2024.02", "2023.11"}, {"2005.02", "2004.11"}, {"2024.13", ""}, {"202405", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(beolv::cutoff(QString::fromLatin1(c.newest)), QString::fromLatin1(c.cutoff)) << c.newest;
}

// Accepted: exactly the Aa, Ab and Ac files of the given code, in any order and any letter case.
// Refused: a missing file, an extra file, a duplicate, any path part with either slash, or another
// code such as 9999.
TEST(FullDatasetRules, ArchiveMustHoldExactlyTheThreePlainFiles) {
    const struct {
        QStringList names;
        bool ok;
    } cases[] = {
        {{"Aa1234.dbf", "Ab1234.dbf", "Ac1234.dbf"}, true},
        {{"AC1234.DBF", "AA1234.DBF", "AB1234.DBF"}, true},
        {{"Aa1234.dbf", "Ab1234.dbf"}, false},
        {{"Aa1234.dbf", "Ab1234.dbf", "Ac1234.dbf", "Lap.dbf"}, false},
        {{"Aa1234.dbf", "Aa1234.dbf", "Ac1234.dbf"}, false},
        {{"Aa1234.dbf", "Ab1234.dbf", "..\\Ac1234.dbf"}, false},
        {{"Aa1234.dbf", "Ab1234.dbf", "sub/Ac1234.dbf"}, false},
        {{"Aa9999.dbf", "Ab9999.dbf", "Ac9999.dbf"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(beolv::expectedEntries(c.names, QStringLiteral("1234")), c.ok) << c.names.join(u' ').toStdString();
}

// One AA row. Only the provider code, period, serial number, part and visit count vary; the other
// fields are fixed, with TAJ given as a nine-digit number.
Row sheet(const QString& intkod, const char* idoszak, int sorszam, const char* resz, int ovizitdb) {
    return {{"ZUFKOD", intkod},
            {"FINKOD", QStringLiteral("300000001")},
            {"SORSZAM", sorszam},
            {"RESZ", QString::fromLatin1(resz)},
            {"IDOSZAK", QString::fromLatin1(idoszak)},
            {"TAJ", 123456788},
            {"TERPOT", 2},
            {"ORVOSKOD", 54321},
            {"OVIZITDB", ovizitdb},
            {"ELREND", QDate(2024, 1, 2)},
            {"GYAK", QStringLiteral("heti 2")}};
}

// Works on a copy, so calls can be nested. An existing field, matched by exact name with qstrcmp,
// gets the new value; an unknown name is appended.
Row with(Row row, const char* name, const QVariant& value) {
    for (auto& [n, v] : row) {
        if (qstrcmp(n, name) == 0) {
            v = value;
            return row;
        }
    }
    row.emplace_back(name, value);
    return row;
}

// Bitwise CRC-32: reflected, starting from all ones and inverted at the end.
uint32_t crc32(const QByteArray& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uint8_t(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Renames an entry inside an ARJ archive (same length), fixing the header's checksum: arj itself does not
// store such names on this system, an archive made elsewhere can hold them.
void renameEntry(const QString& archive, const QByteArray& from, const QByteArray& to) {
    // The names must be the same length: the header's size field is not rewritten, and everything
    // after the header must stay at its offset.
    ASSERT_EQ(from.size(), to.size());
    QByteArray bytes = backuptest::readFile(archive);
    // Tries each occurrence of the two-byte marker in turn; the next search starts just after the
    // current marker.
    for (qsizetype at = bytes.indexOf("\x60\xEA"); at >= 0; at = bytes.indexOf("\x60\xEA", at + 2)) {
        // A little-endian 16-bit header size follows the marker. A size of 0 stops the scan.
        const int size = uint8_t(bytes[at + 2]) | (uint8_t(bytes[at + 3]) << 8);
        if (size == 0)
            break;
        QByteArray header = bytes.mid(at + 4, size);
        const qsizetype name = header.indexOf(from);
        // A header without the old name is skipped in favour of the next marker.
        if (name < 0)
            continue;
        header.replace(name, from.size(), to);
        const uint32_t crc = crc32(header);
        bytes.replace(at + 4, size, header);
        // The new CRC overwrites the four bytes right after the header, lowest byte first:
        // 0x12345678 is written as 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            bytes[at + 4 + size + i] = char((crc >> (8 * i)) & 0xFF);
        backuptest::writeFile(archive, bytes);
        return;
    }
    // Reached only if no header held the name.
    FAIL() << "no entry " << from.constData();
}

// Gives an entry of an archive a comment, as arj does for an archive made elsewhere.
void commentEntry(importtest::Home& home, const QString& archive, const QString& entry) {
    const QString comment = home.path(QStringLiteral("megjegyzes.txt"));
    // The comment's second line looks like a relative path to a DBF file.
    backuptest::writeFile(comment, "megjegyzes\n../../x.dbf\n");
    QProcess arj;
    arj.start(QStringLiteral("arj"),
              {QStringLiteral("c"), archive, entry, QStringLiteral("-jz") + comment, QStringLiteral("-y")});
    ASSERT_TRUE(arj.waitForFinished(60000));
    ASSERT_EQ(arj.exitCode(), 0) << arj.readAll().toStdString();
    // Lists the archive and requires the comment text in the listing, so a comment that arj did
    // not set fails here rather than as an unexpected import result.
    arj.start(QStringLiteral("arj"), {QStringLiteral("v"), archive});
    ASSERT_TRUE(arj.waitForFinished(60000));
    ASSERT_TRUE(arj.readAll().contains("megjegyzes")) << "no comment was set";
}

// Tests may change aa, ab, ac, aaFields, acPrefix, aaDamage, spoils or writeEmptyAa after SetUp;
// pack then writes whatever is there.
class FullDataset : public ::testing::Test {
public:
    void SetUp() override {
        const QString k = home.intkod;
        // The 2004.12 row falls before the current layout and is dropped. Sheet 10 carries TERPOT
        // 1, a doctor code not in ORVOS, an eight-digit TAJ and ALLAPOT "u". The A/B pairs 100,
        // 200 and 300 add up to 14, 13 and 15 visits.
        aa = {
            sheet(k, "200412", 1, "", 5), // before the current layout
            with(with(with(with(sheet(k, "202401", 10, "", 5), "TERPOT", 1), "ORVOSKOD", 1234), "TAJ", 12345678),
                 "ALLAPOT", QStringLiteral("u")),
            with(sheet(k, "202402", 11, "", 5), "JORVKOD", 567),
            sheet(k, "202404", 12, "", 5),
            sheet(k, "202405", 13, "", 5),
            with(sheet(k, "202405", 14, "", 5), "ORVTIP", 2),
            sheet(k, "202403", 100, "A", 7), // 7 + 7: the allowance used up
            sheet(k, "202404", 100, "B", 7),
            sheet(k, "202403", 200, "A", 6), // 6 + 7
            sheet(k, "202404", 200, "B", 7),
            sheet(k, "202403", 300, "A", 8), // 8 + 7
            sheet(k, "202404", 300, "B", 7),
        };
        // Every visit row has the same activity and billing period; only the period, serial number
        // and day differ.
        const auto visit = [&](const char* idoszak, int sorszam, QDate day) {
            return Row{{"ZUFKOD", k},         {"SORSZAM", sorszam}, {"IDOSZAK", QString::fromLatin1(idoszak)},
                       {"TEVKOD", "21"},      {"ELLTIP", 2},        {"ONKEP", 1},
                       {"DATUMTOL", day},     {"APTAJ", 87654321},  {"VIZITDB", 1},
                       {"ELSZIDO", "2024.03"}};
        };
        // The two visits of sheet 11 are written day 3 before day 1, so the expected sorting by
        // visit day can be seen. The 2004.12 visit is dropped together with its sheet.
        ab = {visit("202402", 11, QDate(2024, 2, 3)), visit("202402", 11, QDate(2024, 2, 1)),
              visit("200412", 1, QDate(2004, 12, 1))};
        const auto diagnosis = [](int sorszam, int kind, const char* code) {
            return Row{{"SORSZAM", sorszam}, {"IDOSZAK", "202401"}, {"BNOTIP", kind}, {"BNOKOD", code}};
        };
        // Four diagnoses of different kinds for sheet 10, plus one for sheet 999, which has no
        // sheet.
        ac = {diagnosis(10, 3, "I10"), diagnosis(10, 6, "Z741"), diagnosis(10, 1, "A01"), diagnosis(10, 2, "B02"),
              diagnosis(999, 3, "J44")};
    }

    // The three files under DOS names in a directory of their own, packed into the source directory.
    void pack(const QStringList& extra = {}) {
        const QString dir = home.path(QStringLiteral("csomag"));
        QDir().mkpath(dir);
        const auto file = [&](const char* prefix) {
            // The file names are the prefix, the provider code and an upper-case .DBF.
            return QDir(dir).filePath(QLatin1String(prefix) + home.intkod + QStringLiteral(".DBF"));
        };
        QStringList files;
        // AA is left out when there are no rows, unless writeEmptyAa asks for a table with no
        // rows; the first gives the missing-file case, the second the no-sheet case.
        if (!aa.empty() || writeEmptyAa) {
            importtest::writeTable(file("AA"), aaFields, aa);
            // The damage is applied after writeTable, so a correct file is made first and then
            // broken in one way.
            if (aaDamage)
                testsupport::damageTable(file("AA"), *aaDamage);
            files << file("AA");
        }
        importtest::writeTable(file("AB"), importtest::abFields(), ab);
        importtest::writeTable(file(acPrefix), importtest::acFields(), ac);
        // Spoils overwrite a field's raw bytes after writing, giving values that writeTable would
        // not produce, such as a number with a letter in it.
        for (const Spoil& s : spoils)
            testsupport::spoilField(file(s.file), s.recno, s.field, s.bytes);
        files << file("AB") << file(acPrefix);
        for (const QString& name : extra) {
            backuptest::writeFile(QDir(dir).filePath(name), "x");
            files << QDir(dir).filePath(name);
        }
        // Packing relative to dir keeps the entry names bare, with no path.
        ASSERT_TRUE(archiver::create(home.sourceFile(QStringLiteral("Telj"), QStringLiteral(".arj")), files, dir));
    }

    void run() {
        // Answers yes to the confirmation before the import asks it.
        home.messages.answer(true);
        beolv::Teljesadatllomnybeolvassa(home.ctx, home.importHost);
    }

    // Locates by the composite key IDOSZAK;SORSZ;RESZ, using the dotted period and five-digit
    // serial number: sheet 10 of 202401 is "2024.01", "00010". The table comes back positioned on
    // that record, so text() reads its fields.
    dbf::Table& find(const char* table, const char* idoszak, const char* sorsz, const char* resz = "") {
        dbf::Table& t = home.db->table(QString::fromLatin1(table));
        EXPECT_TRUE(t.locate(QStringLiteral("IDOSZAK;SORSZ;RESZ"),
                             {QString::fromLatin1(idoszak), QString::fromLatin1(sorsz), QString::fromLatin1(resz)}))
            << table << " " << idoszak << " " << sorsz << resz;
        return t;
    }

    importtest::Home home;
    // A copy of the usual AA layout that a test may change before packing.
    std::vector<dbf::FieldDef> aaFields = importtest::aaFields();
    std::vector<Row> aa, ab, ac;
    bool writeEmptyAa = false;
    std::optional<testsupport::Damage> aaDamage;
    const char* acPrefix = "AC";
    struct Spoil {
        // The prefix passed to pack's file name builder.
        const char* file; // "AA", "AB"
        // The one-based row number, as used in the expected messages.
        int recno;
        const char* field;
        QByteArray bytes;
    };
    std::vector<Spoil> spoils;
};

TEST_F(FullDataset, RebuildsTheSheetTablesFromTheArchive) {
    pack();
    // A file left in TEMP by an earlier run is never read.
    backuptest::writeFile(QDir(home.ctx.ktemp).filePath(QStringLiteral("Aa") + home.intkod + QStringLiteral(".dbf")),
                          "left over");
    // Data bytes before the run, compared afterwards to prove that only the sheet tables changed.
    const auto others = importtest::dataBytes(home.data());
    home.choose();
    run();
    ASSERT_EQ(home.messages.texts().last(), kDone) << home.messages.texts().join(u'\n').toStdString();

    dbf::Table& lap = home.db->table(QStringLiteral("LAP"));
    // Twelve AA rows minus the 2004.12 one.
    EXPECT_EQ(lap.liveCount(), 11u); // 2004.12 is left out
    EXPECT_EQ(home.db->table(QStringLiteral("ELREND")).liveCount(), 11u);
    // Only the two visits of sheet 11; the 2004.12 visit is dropped.
    EXPECT_EQ(home.db->table(QStringLiteral("LAPB")).liveCount(), 2u);
    EXPECT_EQ(lap.activeTag().toLower(), QStringLiteral("lap1"));
    EXPECT_TRUE(lap.tagExpression(QStringLiteral("Lap3")));

    // Before the cut-off 2024.02 the sent mark is "xxxx.xx", from it on the sheet's own period.
    const struct {
        const char* idoszak;
        const char* sorsz;
        const char* elkuldve;
        const char* tpotl;
        const char* orvtip;
    } sheets[] = {{"2024.01", "00010", "xxxx.xx", "N", ""},
                  {"2024.02", "00011", "2024.02", "I", ""},
                  {"2024.04", "00012", "2024.04", "I", ""},
                  {"2024.05", "00013", "2024.05", "I", "1"},
                  {"2024.05", "00014", "2024.05", "I", "2"}};
    for (const auto& s : sheets) {
        dbf::Table& t = find("LAP", s.idoszak, s.sorsz);
        EXPECT_EQ(t.text(u"ELKULDVE"), QLatin1String(s.elkuldve)) << s.sorsz;
        EXPECT_EQ(t.text(u"TPOTL"), QLatin1String(s.tpotl)) << s.sorsz;
        EXPECT_EQ(t.text(u"ORVTIP"), QLatin1String(s.orvtip)) << s.sorsz;
        EXPECT_EQ(find("ELREND", s.idoszak, s.sorsz).text(u"ELKULDVE"), QLatin1String(s.elkuldve)) << s.sorsz;
    }

    // A TAJ read back as a number gets its leading zeros back, a doctor of no ORVOS code the number as
    // text; diagnoses land in the field of their kind.
    dbf::Table& first = find("LAP", "2024.01", "00010");
    // 1234 matches no ORVOS record, so it is kept as text. The eight-digit TAJ 12345678 is padded
    // back to nine digits.
    EXPECT_EQ(first.text(u"ORVOSKOD"), QStringLiteral("1234"));
    EXPECT_EQ(first.text(u"TAJ"), QStringLiteral("012345678"));
    EXPECT_EQ(first.text(u"ALLAPOT"), kPaid);
    EXPECT_EQ(first.text(u"BNOFO"), QStringLiteral("I10"));
    EXPECT_EQ(first.text(u"BNOELL"), QStringLiteral("Z741"));
    EXPECT_EQ(first.text(u"BNOKI"), QStringLiteral("A01"));
    EXPECT_EQ(first.text(u"BNOROV"), QString());
    EXPECT_EQ(find("ELREND", "2024.01", "00010").text(u"JORVKOD"), QString()); // 0: no proposing doctor
    EXPECT_EQ(find("ELREND", "2024.02", "00011").text(u"JORVKOD"), QStringLiteral("567"));
    EXPECT_EQ(find("ELREND", "2024.02", "00011").text(u"GYAK"), QStringLiteral("heti 2"));

    // The partial invoices of the newest year: exactly 14 visits mark every one of them.
    const struct {
        const char* idoszak;
        const char* sorsz;
        const char* resz;
        const char* tele;
    } partials[] = {{"2024.03", "00100", "A", "*"}, {"2024.04", "00100", "B", "*"}, {"2024.03", "00200", "A", ""},
                    {"2024.04", "00200", "B", ""},  {"2024.03", "00300", "A", ""},  {"2024.04", "00300", "B", ""}};
    for (const auto& p : partials)
        EXPECT_EQ(find("LAP", p.idoszak, p.sorsz, p.resz).text(u"TELE"), QLatin1String(p.tele)) << p.sorsz << p.resz;

    dbf::Table& lapb = find("LAPB", "2024.02", "00011");
    // After locating, the first visit of sheet 11 is the one of 1 February, although it was
    // written second.
    EXPECT_EQ(lapb.date(u"APDATUM"), QDate(2024, 2, 1)); // in visit-day order
    // APTAJ is padded to nine digits as TAJ is, and ELIDO comes from ELSZIDO.
    EXPECT_EQ(lapb.text(u"APTAJ"), QStringLiteral("087654321"));
    EXPECT_EQ(lapb.text(u"ELIDO"), QStringLiteral("2024.03"));
    EXPECT_EQ(lapb.text(u"ELKULDVE"), QStringLiteral("2024.02"));

    // The other tables are untouched, and nothing of the run stays in TEMP.
    const auto after = importtest::dataBytes(home.data());
    QStringList changed = importtest::changedFiles(others, after);
    // The "lap" prefix also covers LAPB, so after this only tables the import must not touch
    // remain.
    changed.removeIf([](const QString& name) { return name.startsWith(u"lap") || name.startsWith(u"elrend"); });
    EXPECT_EQ(changed, QStringList());
    // The only entry left in TEMP is the planted file.
    EXPECT_EQ(QDir(home.ctx.ktemp).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Aa") + home.intkod + QStringLiteral(".dbf")});
    EXPECT_TRUE(home.importHost.progressHidden);
    EXPECT_GT(home.importHost.progressSteps, 0);
    EXPECT_EQ(home.importHost.statuses.front(),
              QStringLiteral("A teljes adatállomány beolvasása folyamatban. Kis türelmet kérek...!!"));
}

// What a dispatch sent comes back as it was sent: the fund returns stamp numbers as numbers in fields
// six wide, and the activity string with the blanks that place its codes.
TEST_F(FullDataset, DoctorCodesAndActivitiesComeBackAsDispatched) {
    // Both code fields become numbers six wide, so leading zeros are lost in the archive.
    for (auto& f : aaFields) {
        if (f.name == QLatin1String("ORVOSKOD") || f.name == QLatin1String("JORVKOD"))
            f = dbf::fields::N(f.name.toLatin1().constData(), 6);
    }
    dbf::Table& orvos = home.db->table(QStringLiteral("ORVOS"));
    // ORVOS holds codes as text with and without leading zeros. The import must map the fund's
    // number back to the stored text.
    for (const char* code : {"39895", "00123", "039896", "777777"}) {
        orvos.append();
        orvos.setValue(u"ORVOSKOD", QString::fromLatin1(code));
        orvos.setValue(u"ONEV", QStringLiteral("Dr. ") + QString::fromLatin1(code));
        orvos.post();
    }
    const struct {
        int sorszam;
        int orvoskod; // as the fund sends it back
        int jorvkod;
        const char* tevkodok; // as dispatched
        const char* wantOrvos;
        const char* wantJorv;
    } cases[] = {
        {21, 39895, 123, "    3b", "39895", "00123"},
        {22, 123, 39896, "1 2 3a  11", "00123", "039896"},
        {23, 777777, 0, "  2", "777777", ""},
        {24, 4321, 55, "1", "4321", "55"}, // no such doctor: the number as text
    };
    aa.clear();
    for (const auto& c : cases)
        aa.push_back(with(
            with(with(sheet(home.intkod, "202403", c.sorszam, "", 1), "ORVOSKOD", c.orvoskod), "JORVKOD", c.jorvkod),
            "TEVKODOK", QString::fromLatin1(c.tevkodok)));
    pack();
    home.choose();
    run();
    ASSERT_EQ(home.messages.texts().last(), kDone) << home.messages.texts().join(u'\n').toStdString();
    for (const auto& c : cases) {
        // Five digits with zeros in front: 21 becomes "00021".
        const QByteArray sorsz = QStringLiteral("%1").arg(c.sorszam, 5, 10, QLatin1Char('0')).toLatin1();
        SCOPED_TRACE(sorsz.constData());
        dbf::Table& lap = find("LAP", "2024.03", sorsz.constData());
        EXPECT_EQ(lap.text(u"ORVOSKOD"), QString::fromLatin1(c.wantOrvos));
        // The activity string keeps its leading and inner blanks exactly as dispatched.
        EXPECT_EQ(lap.text(u"TEVKODOK"), QString::fromLatin1(c.tevkodok));
        EXPECT_EQ(find("ELREND", "2024.03", sorsz.constData()).text(u"JORVKOD"), QString::fromLatin1(c.wantJorv));
    }
}

TEST(FullDatasetRules, DoctorCodeByNumber) {
    // The input is trimmed and read as a number, then looked up. "0012" and " 77 " lose their
    // zeros and blanks, a non-number such as "A123" stays as it is, and "0" maps to the stored
    // "00000".
    const beolv::Doctors known = {{39895, QStringLiteral("039895")}, {0, QStringLiteral("00000")}};
    const struct {
        const char* fund;
        const char* want;
    } cases[] = {{"39895", "039895"}, {"039895", "039895"}, {"0", "00000"}, {"12", "12"}, {"0012", "12"}, {"", ""},
                 {"A123", "A123"},    {" 77 ", "77"}};
    for (const auto& c : cases)
        EXPECT_EQ(beolv::doctorCode(QString::fromLatin1(c.fund), known), QString::fromLatin1(c.want)) << c.fund;
}

// name becomes the test's suffix. message must appear in the last message after {intkod} is
// replaced by the provider code.
struct BadCase {
    const char* name;
    std::function<void(FullDataset&)> spoil; // prepares the source (packing included)
    const char* message;
};

class FullDatasetRefused : public FullDataset, public ::testing::WithParamInterface<BadCase> {};

TEST_P(FullDatasetRefused, LeavesEveryTableAsItWas) {
    // The spoil step also packs, so the snapshot below includes nothing of the archive's making.
    GetParam().spoil(*this);
    const auto before = importtest::dataBytes(home.data());
    home.choose();
    run();
    // Clears the archiver override that ArchiverMissing sets. This is done before any ASSERT can
    // end the test, so later cases use the normal archiver.
    qunsetenv("VELMORA_ARJ");
    ASSERT_FALSE(home.messages.texts().isEmpty());
    const QString last = home.messages.texts().last();
    EXPECT_TRUE(
        last.contains(QString(QString::fromUtf8(GetParam().message)).replace(QStringLiteral("{intkod}"), home.intkod)))
        << last.toStdString();
    // The fund's own file is named, never the place it was unpacked into or our staging tables.
    EXPECT_FALSE(last.contains(home.ctx.ktemp) || last.contains(u"teljes-") || last.contains(u"Lap.dbf"))
        << last.toStdString();
    // No data table changed, and TEMP is left empty.
    EXPECT_EQ(importtest::changedFiles(before, importtest::dataBytes(home.data())), QStringList());
    EXPECT_TRUE(QDir(home.ctx.ktemp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    BadArchives, FullDatasetRefused,
    ::testing::Values(
        BadCase{"NoArchive", [](FullDataset&) {},
                "Nincs a megadott helyen beolvasandó állomány !!\rA teljes adatállomány beolvasása megszakadt!!"},
        // On a DOS system "..\Lap.dbf" would land beside the directory unpacked into.
        BadCase{"EntryOutsideItsDirectory",
                [](FullDataset& t) {
                    // The AC entry is written with three extra letters and then renamed to "..\"
                    // plus its name. "ZZZ" and "..\" are both three characters, so renameEntry's
                    // same-length rule holds.
                    t.acPrefix = "ZZZAC";
                    t.pack();
                    const QByteArray name = "AC" + t.home.intkod.toLatin1() + ".DBF";
                    renameEntry(t.home.sourceFile(QStringLiteral("Telj"), QStringLiteral(".arj")), "ZZZ" + name,
                                "..\\" + name);
                },
                "nem a várt állományokat tartalmazza"},
        BadCase{"ThirdFileMissing",
                [](FullDataset& t) {
                    // Empty AA rows without writeEmptyAa leave AA out of the archive, so it holds
                    // only two entries.
                    t.aa.clear();
                    t.pack();
                },
                "nem a várt állományokat tartalmazza"},
        BadCase{"ArchiverMissing",
                [](FullDataset& t) {
                    t.pack();
                    // The archiver path is taken from VELMORA_ARJ, which here names a file that
                    // does not exist, so unpacking fails.
                    qputenv("VELMORA_ARJ", "/nonexistent/arj");
                },
                "Hiba a kicsomagolásban!"},
        BadCase{"SheetFileWithoutTerritorialSupplement",
                [](FullDataset& t) {
                    // Drops the ninth field definition and every row's TERPOT value, so rows and
                    // layout agree and the expected message names TERPOT.
                    t.aaFields.erase(t.aaFields.begin() + 8);
                    for (auto& row : t.aa)
                        row.erase(std::remove_if(row.begin(), row.end(),
                                                 [](const auto& v) { return qstrcmp(v.first, "TERPOT") == 0; }),
                                  row.end());
                    t.pack();
                },
                "nincs TERPOT mező"},
        BadCase{"SheetFileCutInsideARow",
                [](FullDataset& t) {
                    t.aaDamage = testsupport::Damage::CutInsideARow;
                    t.pack();
                },
                "Hibás beolvasandó állomány!"},
        BadCase{"SheetFileCountAboveItsRows",
                [](FullDataset& t) {
                    t.aaDamage = testsupport::Damage::CountAboveTheRows;
                    t.pack();
                },
                "rekordja van"},
        BadCase{"SheetFileHeaderLengthLies",
                [](FullDataset& t) {
                    t.aaDamage = testsupport::Damage::HeaderLengthLies;
                    t.pack();
                },
                "fejléc hossza"},
        BadCase{"CommentedEntry",
                [](FullDataset& t) {
                    t.pack();
                    // The comment is set on the AB entry after packing; arj adds it to the archive
                    // that pack made.
                    commentEntry(t.home, t.home.sourceFile(QStringLiteral("Telj"), QStringLiteral(".arj")),
                                 QStringLiteral("AB") + t.home.intkod + QStringLiteral(".DBF"));
                },
                "Hiba a kicsomagolásban!"},
        BadCase{"VisitOfNoPeriod",
                [](FullDataset& t) {
                    // A copy of the first visit whose IDOSZAK is not a period.
                    t.ab.push_back(with(t.ab.front(), "IDOSZAK", QStringLiteral("2024AB")));
                    t.pack();
                },
                "hibás az IDOSZAK"},
        BadCase{"ValueTooWide",
                [](FullDataset& t) {
                    // Widens the 25th field, GYAK, to 20 characters and gives the last AA row, its
                    // 12th, a longer value; the message names that row.
                    t.aaFields[24] = C("GYAK", 20);
                    t.aa.back() = with(t.aa.back(), "GYAK", QStringLiteral("hetente kétszer ma"));
                    t.pack();
                },
                "A(z) AA{intkod}.DBF állomány 12. sorának egy értéke nem fér el"},
        // A bad sector or a careless export: no value that is not one becomes 0 or no date.
        BadCase{"SerialNumberNoNumber",
                [](FullDataset& t) {
                    // A digit group broken by a letter. The message quotes the value with its
                    // leading blank kept.
                    t.spoils.push_back({"AA", 2, "SORSZAM", " 12a4"});
                    t.pack();
                },
                "Hibás beolvasandó állomány!\rA(z) AA{intkod}.DBF állomány 2. sorában a(z) SORSZAM mező értéke "
                "(„ 12a4”) nem szám"},
        BadCase{"VisitCountNoNumber",
                [](FullDataset& t) {
                    t.spoils.push_back({"AA", 3, "OVIZITDB", "1a"});
                    t.pack();
                },
                "3. sorában a(z) OVIZITDB mező értéke („1a”) nem szám"},
        BadCase{"DischargeNoDate",
                [](FullDataset& t) {
                    // ELBOCS gets no value from sheet(); only its raw bytes are spoiled here.
                    t.spoils.push_back({"AA", 4, "ELBOCS", "2024x301"});
                    t.pack();
                },
                "ELBOCS mező értéke („2024x301”) nem dátum"},
        BadCase{"VisitDayNoDate",
                [](FullDataset& t) {
                    t.spoils.push_back({"AB", 1, "DATUMTOL", "2024x301"});
                    t.pack();
                },
                "A(z) AB{intkod}.DBF állomány 1. sorában a(z) DATUMTOL mező értéke („2024x301”) nem dátum"},
        BadCase{"DayVisitsNoNumber",
                [](FullDataset& t) {
                    t.spoils.push_back({"AB", 2, "VIZITDB", "1a"});
                    t.pack();
                },
                "VIZITDB mező értéke („1a”) nem szám"},
        BadCase{"NoSheet",
                [](FullDataset& t) {
                    t.aa.clear();
                    // An AA file with a layout but no rows, unlike ThirdFileMissing where the file
                    // is absent.
                    t.writeEmptyAa = true;
                    t.pack();
                },
                "Nincs elszámolt lap"},
        BadCase{"FirstProviderCodeEmpty",
                [](FullDataset& t) {
                    // Empties the provider code of the second row, then removes the first row, so
                    // the emptied row becomes the first and the same message as for no sheet is
                    // expected.
                    t.aa[1] = with(t.aa[1], "ZUFKOD", QString());
                    t.aa.erase(t.aa.begin());
                    t.pack();
                },
                "Nincs elszámolt lap"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
