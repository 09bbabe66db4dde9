/*
 * Builds the expected dBASE files and the sheet data for the dispatch tests, and checks written
 * files against them. layout() gives a field list by name, record() turns named values into one
 * fixed-width record of that list, and file() wraps records in a header from RawDbf. file()
 * patches in the field offsets and copies the date bytes from the written file, so the comparison
 * does not depend on the write date. expectFile() reads a written file and checks the header
 * lengths, then each field of each record, then every byte. DispatchTest::SetUp creates the send
 * and list directories, installs the scripted directory chooser and inserts the default patient;
 * add() writes a sheet's LAP, ELREND and LAPB rows, and values() reads a field back by sheet key.
 */
#include "fixture.h"

#include "dbf/codepage852.h"
#include "dbf/record.h"
#include "dbf/table.h"
#include "support/dbfbytes.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace dispatchtest {

namespace {

// A file that cannot be opened gives an empty array, so a missing output file fails expectFile's
// size assertion instead of throwing.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The map is built once, on the first call; at() throws std::out_of_range for an unknown name, so
// a misspelt layout aborts the test rather than giving an empty layout.
const Layout& layout(const char* name) {
    static const std::map<std::string, Layout> all = {
        {"SZKA",
         {{"ZUFKOD", 'C', 4},  {"SORSZAM", 'N', 5}, {"RESZ", 'C', 1},      {"IDOSZAK", 'C', 6}, {"ORVOSKOD", 'C', 5},
          {"JORVKOD", 'C', 5}, {"TAJ", 'N', 9},     {"KOZIGKOD", 'C', 7},  {"CIM", 'C', 25},    {"NEME", 'C', 1},
          {"SZULIDO", 'D', 8}, {"TERPOT", 'N', 1},  {"TEVKODOK", 'C', 34}, {"ELBOCS", 'D', 8},  {"APNAP", 'N', 4},
          {"ELREND", 'D', 8},  {"SZAKVET", 'D', 8}, {"ELVIZDB", 'N', 3},   {"GYAK", 'C', 15},   {"ELSZVIZ", 'N', 3},
          {"ELSZAM", 'N', 3},  {"LEZDAT", 'D', 8},  {"ENGSZAM", 'N', 4},   {"ENGDAT", 'D', 8},  {"OVIZITDB", 'N', 2},
          {"MODIDO", 'C', 6},  {"MODTIPUS", 'C', 1}}},
        {"SZKAUJ",
         {{"ZUFKOD", 'C', 4},   {"FINKOD", 'C', 9},    {"SORSZAM", 'N', 5}, {"RESZ", 'C', 1},     {"IDOSZAK", 'C', 6},
          {"ORVOSKOD", 'N', 5}, {"JORVKOD", 'N', 5},   {"TAJ", 'C', 9},     {"KOZIGKOD", 'C', 7}, {"CIM", 'C', 25},
          {"NEME", 'C', 1},     {"SZULIDO", 'D', 8},   {"AZTIP", 'C', 1},   {"TERKAT", 'C', 2},   {"ALLAMP", 'C', 3},
          {"TERPOT", 'N', 1},   {"TEVKODOK", 'C', 34}, {"ELBOCS", 'D', 8},  {"APNAP", 'N', 4},    {"ELREND", 'D', 8},
          {"SZAKVET", 'D', 8},  {"ELVIZDB", 'N', 3},   {"GYAK", 'C', 15},   {"ELSZVIZ", 'N', 3},  {"ELSZAM", 'N', 3},
          {"LEZDAT", 'D', 8},   {"ENGSZAM", 'N', 4},   {"ENGDAT", 'D', 8},  {"OVIZITDB", 'N', 2}, {"MODIDO", 'C', 6},
          {"MODTIPUS", 'C', 1}}},
        {"SZKAUJ2",
         {{"ZUFKOD", 'C', 4},   {"FINKOD", 'C', 9},  {"SORSZAM", 'N', 5},   {"RESZ", 'C', 1},   {"IDOSZAK", 'C', 6},
          {"ORVOSKOD", 'N', 6}, {"JORVKOD", 'N', 6}, {"ORVTIP", 'C', 1},    {"TAJ", 'C', 9},    {"KOZIGKOD", 'C', 7},
          {"CIM", 'C', 25},     {"NEME", 'C', 1},    {"SZULIDO", 'D', 8},   {"AZTIP", 'C', 1},  {"TERKAT", 'C', 2},
          {"ALLAMP", 'C', 3},   {"TERPOT", 'N', 1},  {"TEVKODOK", 'C', 34}, {"ELBOCS", 'D', 8}, {"APNAP", 'N', 4},
          {"ELREND", 'D', 8},   {"SZAKVET", 'D', 8}, {"ELVIZDB", 'N', 3},   {"GYAK", 'C', 15},  {"ELSZVIZ", 'N', 3},
          {"ELSZAM", 'N', 3},   {"LEZDAT", 'D', 8},  {"ENGSZAM", 'N', 4},   {"ENGDAT", 'D', 8}, {"OVIZITDB", 'N', 2},
          {"MODIDO", 'C', 6},   {"MODTIPUS", 'C', 1}}},
        {"SZKB0",
         {{"ZUFKOD", 'C', 4},
          {"SORSZAM", 'N', 5},
          {"RESZ", 'C', 1},
          {"TEVKOD", 'C', 2},
          {"ELLTIP", 'N', 2},
          {"ONKEP", 'N', 2},
          {"DATUMTOL", 'D', 8},
          {"APTAJ", 'N', 9}}},
        {"SZKB",
         {{"ZUFKOD", 'C', 4},
          {"SORSZAM", 'N', 5},
          {"RESZ", 'C', 1},
          {"IDOSZAK", 'C', 6},
          {"TEVKOD", 'C', 2},
          {"ELLTIP", 'N', 1},
          {"ONKEP", 'N', 1},
          {"DATUMTOL", 'D', 8},
          {"APTAJ", 'N', 9}}},
        {"SZKBUJ",
         {{"ZUFKOD", 'C', 4},
          {"FINKOD", 'C', 9},
          {"SORSZAM", 'N', 5},
          {"RESZ", 'C', 1},
          {"IDOSZAK", 'C', 6},
          {"TEVKOD", 'C', 2},
          {"ELLTIP", 'N', 1},
          {"ONKEP", 'N', 1},
          {"DATUMTOL", 'D', 8},
          {"APTAJ", 'C', 9}}},
        {"SZKC0", {{"ZUFKOD", 'C', 4}, {"SORSZAM", 'N', 5}, {"RESZ", 'C', 1}, {"BNOTIP", 'N', 2}, {"BNOKOD", 'C', 5}}},
        {"SZKC",
         {{"ZUFKOD", 'C', 4},
          {"SORSZAM", 'N', 5},
          {"RESZ", 'C', 1},
          {"IDOSZAK", 'C', 6},
          {"BNOTIP", 'N', 1},
          {"BNOKOD", 'C', 5}}},
        {"SZKCUJ",
         {{"ZUFKOD", 'C', 4},
          {"FINKOD", 'C', 9},
          {"SORSZAM", 'N', 5},
          {"RESZ", 'C', 1},
          {"IDOSZAK", 'C', 6},
          {"BNOTIP", 'N', 1},
          {"BNOKOD", 'C', 5}}},
    };
    return all.at(name);
}

// Starts with a blank deletion flag, then appends each field in layout order, padded with spaces
// to its width: 'N' fields are right-aligned and all others left-aligned. Example:
// {"SORSZAM",'N',5} with "12" gives "   12", and {"RESZ",'C',1} with no value gives " ". Values
// are not reformatted, so dates must already be YYYYMMDD.
std::string record(const Layout& layout, const std::map<std::string, QString>& values) {
    std::string out = " ";
    for (const Field& f : layout) {
        const auto it = values.find(f.name);
        std::string v = it == values.end() ? std::string() : dbf::cp852::encode(it->second);
        // An over-long value is only reported, not cut; the min() below keeps the pad length from
        // wrapping, but the field then overruns its width and shifts every later field.
        EXPECT_LE(v.size(), size_t(f.width)) << f.name;
        const std::string pad(size_t(f.width) - std::min(v.size(), size_t(f.width)), ' ');
        out += f.type == 'N' ? pad + v : v + pad;
    }
    return out;
}

QByteArray file(const Layout& layout, unsigned char languageDriver, const std::vector<std::string>& records,
                const QByteArray& actual, bool offsets) {
    testsupport::RawDbf raw;
    raw.version = 0x03;
    raw.languageDriver = languageDriver;
    // The end-of-file byte is written whenever there are records, and with no records only when
    // offsets is false.
    raw.eofByte = !records.empty() || !offsets;
    for (const Field& f : layout)
        raw.fields.push_back({f.name, f.type, f.width});
    raw.rows = records;
    QByteArray out = raw.bytes();
    // Offsets count from 1 because byte 0 of each record is the deletion flag.
    int offset = 1;
    for (size_t i = 0; offsets && i < layout.size(); ++i) {
        // Descriptors follow the 32-byte header at 32 bytes each, and bytes 12 to 15 of each hold
        // the offset little-endian. Example for SZKC: ZUFKOD gets 1, SORSZAM 5, RESZ 10, IDOSZAK
        // 16, BNOTIP 17, BNOKOD 18.
        char* d = out.data() + 32 + 32 * i;
        for (int b = 0; b < 4; ++b)
            d[12 + b] = char((offset >> (8 * b)) & 0xFF);
        offset += layout[i].width;
    }
    // Bytes 1 to 3 of the header hold the last-change date; copying them from the written file
    // keeps the expected bytes independent of today. If actual is shorter, only the bytes it has
    // are copied.
    for (int b = 1; b <= 3 && b < actual.size(); ++b)
        out[b] = actual[b];
    return out;
}

void expectFile(const QString& path, const Layout& layout, const QByteArray& expected) {
    SCOPED_TRACE(path.toStdString());
    const QByteArray actual = readAll(path);
    ASSERT_GE(actual.size(), 32);
    // Header length is 32, plus 32 per field, plus the 0x0D terminator: SZKC's 6 fields give
    // 32+192+1=225. Record length is the flag byte plus all widths: for SZKC, 1+4+5+1+6+1+5=23.
    const int headerLength = 32 + 32 * int(layout.size()) + 1;
    int recordLength = 1;
    for (const Field& f : layout)
        recordLength += f.width;
    // Both lengths are 16-bit little-endian, at bytes 8-9 and 10-11.
    EXPECT_EQ(uint8_t(actual[8]) | (uint8_t(actual[9]) << 8), headerLength);
    EXPECT_EQ(uint8_t(actual[10]) | (uint8_t(actual[11]) << 8), recordLength);
    // Field by field first, so that a difference names its record and field.
    for (qsizetype r = 0;; ++r) {
        // Stops as soon as either file lacks a full record, so a difference in record count is
        // left to the final hex comparison.
        const qsizetype at = headerLength + r * recordLength;
        if (at + recordLength > actual.size() || at + recordLength > expected.size())
            break;
        int offset = 1;
        for (const Field& f : layout) {
            // The offset restarts at 1 for each record, past the deletion flag; a mismatch names
            // the 1-based record number and the field.
            EXPECT_EQ(actual.mid(at + offset, f.width).toStdString(), expected.mid(at + offset, f.width).toStdString())
                << "record " << r + 1 << " field " << f.name;
            offset += f.width;
        }
    }
    // The whole-file comparison catches what the field loop skips: header bytes, deletion flags,
    // extra records and the end-of-file byte.
    EXPECT_EQ(actual.toHex().toStdString(), expected.toHex().toStdString());
}

void DispatchTest::SetUp() {
    SheetTest::SetUp();
    // The send directory is kept with a trailing slash and the list directory without one; both
    // are created before the test body runs.
    ctx.kkuld = dir.file(QStringLiteral("KULD")) + QLatin1Char('/');
    ctx.klista = dir.file(QStringLiteral("LISTA"));
    QDir().mkpath(ctx.kkuld);
    QDir().mkpath(ctx.klista);
    // The chooser stays installed for the whole test and is removed in TearDown before the base
    // class tears down.
    chooserInstalled = std::make_unique<ui::Installed<ui::DirectoryChooser>>(chooser);
    // Every test starts with this patient, whose TAJ is the one add() puts on each sheet.
    patient(sheettest::kPatient);
}

void DispatchTest::TearDown() {
    // Every answer prepared on the scripted chooser must have been used; a leftover answer fails
    // the test.
    EXPECT_EQ(chooser.pendingAnswers(), 0u) << "prepared directories left unused";
    chooserInstalled.reset();
    SheetTest::TearDown();
}

void DispatchTest::patient(const QString& taj, const Fields& extra) {
    Fields f = {{"TAJ", taj},
                {"NEV", s("Kiss Ágnes")},
                {"NEME", QStringLiteral("N")},
                {"AZTIP", QStringLiteral("1")},
                {"CIME2", s("Fő utca 2.")},
                {"SZULI", QStringLiteral("1940.05.06")}};
    // Extra fields are appended after the defaults, so a repeated name comes later in the list
    // handed to sheettest::insert.
    f.insert(f.end(), extra.begin(), extra.end());
    sheettest::insert(table("BETEG"), f);
}

void DispatchTest::add(const Sheet& sheet) {
    const QString period = QString::fromLatin1(sheet.period);
    // An empty resz becomes a null value, not empty text; values() matches it with "is".
    const QVariant resz = *sheet.resz ? QVariant(QString::fromLatin1(sheet.resz)) : QVariant();
    // SZVIZ is set to the number of days, which equals the number of LAPB rows written below.
    Fields lap = {{"IDOSZAK", period},
                  {"INTKOD", QStringLiteral("9876")},
                  {"FINKOD", QStringLiteral("F1234")},
                  {"SORSZ", QString::fromLatin1(sheet.sorsz)},
                  {"RESZ", resz},
                  {"TAJ", sheettest::kPatient},
                  {"KOZIGKOD", QStringLiteral("1234567")},
                  {"TPOTL", QStringLiteral("I")},
                  {"BNOFO", QStringLiteral("I6340")},
                  {"BNOELL", QStringLiteral("Z7490")},
                  {"APNAP", 3},
                  {"ORVOSKOD", QStringLiteral("01234")},
                  {"ELSZVIZ", 5},
                  {"ELSZAM", 1},
                  {"TEVKODOK", QStringLiteral("1 2 3a")},
                  {"AZTIP", QStringLiteral("1")},
                  {"TERKAT", QStringLiteral("01")},
                  {"ALLAMP", QStringLiteral("HUN")},
                  {"SZVIZ", int(sheet.days.size())},
                  {"JELOLES", QStringLiteral("*")}};
    lap.insert(lap.end(), sheet.lap.begin(), sheet.lap.end());
    sheettest::insert(table("LAP"), lap);
    // ELREND and SZAKVET dates come from the period: "2024.05" gives "2024.05.01" and
    // "2024.05.02".
    Fields elrend = {{"IDOSZAK", period},
                     {"INTKOD", QStringLiteral("9876")},
                     {"FINKOD", QStringLiteral("F1234")},
                     {"SORSZ", QString::fromLatin1(sheet.sorsz)},
                     {"RESZ", resz},
                     {"ELREND", period + QStringLiteral(".01")},
                     {"SZAKVET", period + QStringLiteral(".02")},
                     {"ELVIZDB", 14},
                     {"GYAK", QStringLiteral("heti 3")}};
    elrend.insert(elrend.end(), sheet.elrend.begin(), sheet.elrend.end());
    sheettest::insert(table("ELREND"), elrend);
    // One LAPB row per day, with APDATUM built from the zero-padded day: day 3 in "2024.05" gives
    // "2024.05.03".
    for (const int d : sheet.days) {
        sheettest::insert(table("LAPB"), {{"IDOSZAK", period},
                                          {"INTKOD", QStringLiteral("9876")},
                                          {"FINKOD", QStringLiteral("F1234")},
                                          {"SORSZ", QString::fromLatin1(sheet.sorsz)},
                                          {"RESZ", resz},
                                          {"TEVKOD", QStringLiteral("1")},
                                          {"ELLTIP", 2},
                                          {"ONKEP", 1},
                                          {"APDATUM", period + QStringLiteral(".%1").arg(d, 2, 10, QLatin1Char('0'))},
                                          {"APTAJ", sheettest::kNurse},
                                          {"VIZITDB", 1}});
    }
}

QMap<QString, QByteArray> DispatchTest::dataFiles() const {
    QMap<QString, QByteArray> out;
    // Only regular files are read, not subdirectories, keyed by bare file name.
    for (const QFileInfo& f : QDir(dataDir).entryInfoList(QDir::Files))
        out.insert(f.fileName(), readAll(f.filePath()));
    return out;
}

// Table and field names are spliced into the SQL text, while the key values are bound. "resz is
// ?3" matches a null RESZ when resz is empty (bound as null) and equal text otherwise; rows come
// back in rowid order.
QStringList DispatchTest::values(const char* tableName, const char* field, const char* period, const char* sorsz,
                                 const char* resz) {
    QStringList out;
    for (const auto& row :
         select(QStringLiteral("select %1 from %2 where idoszak=?1 and sorsz=?2 and resz is ?3 order by rowid")
                    .arg(QString::fromLatin1(field), QString::fromLatin1(tableName)),
                {QString::fromLatin1(period), QString::fromLatin1(sorsz),
                 *resz ? QVariant(QString::fromLatin1(resz)) : QVariant()}))
        out << row[0];
    return out;
}

} // namespace dispatchtest
