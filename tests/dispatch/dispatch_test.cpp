// The dispatch files of every layout, the values they carry, the marking of the sent sheets and the
// refusals that leave everything as it was.

#include "fixture.h"

#include "dbf/table.h"
#include "exchange/kuldformak.h"
#include "exchange/kuldiras.h"

#include <QFile>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using namespace dispatchtest;

// Returns an empty array when the file cannot be opened, so a missing copy or dispatch file shows
// up as a byte mismatch in the comparisons below rather than as a separate failure.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---------------------------------------------------------------- templates and layouts

TEST(DispatchTemplates, BytesFollowTheFundsTables) {
    // Expected shape of each named template: its field count, its record length and the language
    // driver byte its header carries.
    struct Case {
        const char* name;
        int fields;
        int recordLength;
        unsigned char languageDriver;
    };
    // The first dispatch layout has driver byte 0, and both of its newer layouts have 0x64; every
    // visit and diagnosis layout keeps 0.
    for (const Case& c :
         {Case{"SZKA", 27, 193, 0}, Case{"SZKAUJ", 31, 208, 0x64}, Case{"SZKAUJ2", 32, 211, 0x64},
          Case{"SZKB", 9, 38, 0}, Case{"SZKBUJ", 10, 47, 0}, Case{"SZKC", 6, 23, 0}, Case{"SZKCUJ", 7, 32, 0}}) {
        SCOPED_TRACE(c.name);
        const kuldformak::Forma& forma = kuldformak::sablon(QString::fromLatin1(c.name));
        EXPECT_EQ(int(forma.mezok.size()), c.fields);
        EXPECT_EQ(forma.rekordhossz, c.recordLength);
        const QByteArray bytes = kuldformak::sablonBajtok(forma);
        // A dBASE header is 32 bytes, followed by 32 bytes per field descriptor and one terminator
        // byte. For SZKA that is 32 + 32 * 27 + 1 = 897 bytes, with no records and no trailing
        // end-of-file marker.
        EXPECT_EQ(bytes.size(), 32 + 32 * c.fields + 1); // no end-of-file byte
        // Compared as hex strings so that a failure prints the differing bytes in readable form
        // instead of raw binary.
        EXPECT_EQ(bytes.toHex().toStdString(), file(layout(c.name), c.languageDriver, {}, bytes).toHex().toStdString());
        // The template opens as an empty table with the engine.
        testsupport::TempDir dir;
        // The template is written to disk unchanged. The dbf engine must then open it as a
        // writable table with zero records; if it opens read-only, its reason is printed.
        const QString path = dir.file(QStringLiteral("t.dbf"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const auto t = dbf::Table::open(path);
        EXPECT_EQ(t->recordCount(), 0u);
        EXPECT_FALSE(t->readOnly()) << t->readOnlyReason().toStdString();
    }
}

// The periods sit on both sides of each switch. Before 2009.09 the visit and diagnosis files have
// no template. From 2016.01 all three files use the UJ layouts. From 2024.05 only the header file
// moves to SZKAUJ2.
TEST(DispatchTemplates, LayoutChosenByPeriod) {
    struct Case {
        const char* period;
        const char* fej;
        const char* vizit; // "": made from field definitions
        const char* diag;
    };
    for (const Case& c :
         {Case{"2009.08", "SZKA", "", ""}, Case{"2009.09", "SZKA", "SZKB", "SZKC"},
          Case{"2015.12", "SZKA", "SZKB", "SZKC"}, Case{"2016.01", "SZKAUJ", "SZKBUJ", "SZKCUJ"},
          Case{"2024.04", "SZKAUJ", "SZKBUJ", "SZKCUJ"}, Case{"2024.05", "SZKAUJ2", "SZKBUJ", "SZKCUJ"}}) {
        SCOPED_TRACE(c.period);
        // The layouts in effect for a period; each of the three files names its template in
        // sablon.
        const kuldformak::Formak f = kuldformak::formak(QString::fromLatin1(c.period));
        EXPECT_EQ(f.fej.sablon, QString::fromLatin1(c.fej));
        EXPECT_EQ(f.vizit.sablon, QString::fromLatin1(c.vizit));
        EXPECT_EQ(f.diag.sablon, QString::fromLatin1(c.diag));
    }
}

// ---------------------------------------------------------------- the files of each layout

struct LayoutCase {
    // The period of the sheet; it also selects the layouts expected for the three files.
    const char* period;
    const char* fej;
    const char* vizit;
    const char* diag;
    // Language driver byte expected in the header file's dBASE header.
    unsigned char fejDriver;
    bool oldFiles; // visit and diagnosis files made from field definitions
};

// Google Test uses this to name a parameter in failure output; the period alone tells the cases
// apart.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.period;
}

// The dispatch fixture, run once for each LayoutCase given below.
class DispatchFiles : public DispatchTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DispatchFiles, OneSheetInEveryFile) {
    const LayoutCase& c = GetParam();
    const QString period = QString::fromLatin1(c.period);
    usePeriod(period);
    // The period without its dot, e.g. "2012.03" becomes "201203". The files write IDOSZAK and
    // MODIDO in this form and use it as the prefix of their dates.
    const QString pp = QString(period).remove(u'.');
    // A doctor code with a leading zero and no proposing doctor: written as the integers 1234 and 0.
    add({c.period, "00012", "", {3, 5}, {{"ORVTIP", QStringLiteral("2")}}});
    // Scripted answers in the order asked: yes to sending, no to the e-report question.
    messages.answer({true, false});
    // The copy chooser is declined, so the files stay only in KULD.
    chooser.answer({false, {}});
    ASSERT_TRUE(run());

    // Expected header fields come from the fixture's default sheet plus this sheet's overrides.
    // SORSZAM 12 is serial "00012" written as a number, and ELREND and SZAKVET are days of the
    // sheet's own period.
    const std::map<std::string, QString> header = {
        {"ZUFKOD", "9876"},       {"FINKOD", "F1234"},    {"SORSZAM", "12"},
        {"IDOSZAK", pp},          {"ORVOSKOD", "1234"},   {"JORVKOD", "0"},
        {"ORVTIP", "2"},          {"TAJ", "111111110"},   {"KOZIGKOD", "1234567"},
        {"CIM", s("Fő utca 2.")}, {"NEME", "N"},          {"SZULIDO", "19400506"},
        {"AZTIP", "1"},           {"TERKAT", "01"},       {"ALLAMP", "HUN"},
        {"TERPOT", "2"},          {"TEVKODOK", "1 2 3a"}, {"APNAP", "3"},
        {"ELREND", pp + "01"},    {"SZAKVET", pp + "02"}, {"ELVIZDB", "14"},
        {"GYAK", "heti 3"},       {"ELSZVIZ", "5"},       {"ELSZAM", "1"},
        {"OVIZITDB", "2"},        {"MODIDO", pp}};
    // One visit record per day given to add, in day order. For 2012.03 the DATUMTOL values are
    // "20120303" and "20120305".
    std::vector<std::string> visits;
    for (const char* day : {"03", "05"})
        visits.push_back(record(layout(c.vizit), {{"ZUFKOD", "9876"},
                                                  {"FINKOD", "F1234"},
                                                  {"SORSZAM", "12"},
                                                  {"IDOSZAK", pp},
                                                  {"TEVKOD", "1"},
                                                  {"ELLTIP", "2"},
                                                  {"ONKEP", "1"},
                                                  {"DATUMTOL", pp + QString::fromLatin1(day)},
                                                  {"APTAJ", "123456788"}}));
    // The default sheet carries only a main diagnosis and a factor influencing care, written as
    // kind 3 and then kind 6.
    std::vector<std::string> diagnoses;
    for (const auto& [kind, code] : {std::pair{"3", "I6340"}, std::pair{"6", "Z7490"}})
        diagnoses.push_back(record(layout(c.diag), {{"ZUFKOD", "9876"},
                                                    {"FINKOD", "F1234"},
                                                    {"SORSZAM", "12"},
                                                    {"IDOSZAK", pp},
                                                    {"BNOTIP", kind},
                                                    {"BNOKOD", code}}));
    // The three files are named after the fund code 9876 and are looked up in the KULD directory.
    const QString a = kuld("Szka9876.Dbf"), b = kuld("Szkb9876.Dbf"), cc = kuld("Szkc9876.Dbf");
    expectFile(a, layout(c.fej), file(layout(c.fej), c.fejDriver, {record(layout(c.fej), header)}, readAll(a)));
    // The visit and diagnosis files built from field definitions carry driver byte 0x22; the
    // templated ones carry 0.
    const unsigned char oldDriver = c.oldFiles ? 0x22 : 0;
    expectFile(b, layout(c.vizit), file(layout(c.vizit), oldDriver, visits, readAll(b), !c.oldFiles));
    expectFile(cc, layout(c.diag), file(layout(c.diag), oldDriver, diagnoses, readAll(cc), !c.oldFiles));
}

// One case per layout generation. Each case is named from its header template and the undotted
// period, e.g. "SZKAUJ2_202405".
INSTANTIATE_TEST_SUITE_P(Layouts, DispatchFiles,
                         ::testing::Values(LayoutCase{"2008.05", "SZKA", "SZKB0", "SZKC0", 0, true},
                                           LayoutCase{"2012.03", "SZKA", "SZKB", "SZKC", 0, false},
                                           LayoutCase{"2024.04", "SZKAUJ", "SZKBUJ", "SZKCUJ", 0x64, false},
                                           LayoutCase{"2024.05", "SZKAUJ2", "SZKBUJ", "SZKCUJ", 0x64, false}),
                         [](const auto& info) {
                             std::string period = info.param.period;
                             // Removes the dot at index 4 of "yyyy.mm", because test names may not
                             // contain it.
                             period.erase(4, 1);
                             return std::string(info.param.fej) + "_" + period;
                         });

// ---------------------------------------------------------------- values and marking

// Read by field name with the engine: the header records in file order.
std::vector<std::map<QString, QString>> headerRecords(const QString& path) {
    std::vector<std::map<QString, QString>> out;
    const auto t = dbf::Table::open(path);
    // Records are numbered from 1 through recordCount. Each field is read by its schema name and
    // trimmed of the padding of its fixed width.
    for (uint32_t r = 1; r <= t->recordCount(); ++r) {
        std::map<QString, QString> row;
        for (int f = 0; f < t->schema().count(); ++f)
            row[t->schema().at(f).name] = t->record(r).text(f).trimmed();
        out.push_back(row);
    }
    return out;
}

TEST_F(DispatchTest, MayTwentyTwentyFourSheetsAndTheirMarking) {
    usePeriod(QStringLiteral("2024.05"));
    // The patient's identifier kind is 0. The late sheet below refers to them, and its header
    // record is expected to carry an empty TAJ.
    patient(QStringLiteral("910000001"), {{"AZTIP", QStringLiteral("0")}});
    // A late sheet of 2024.03 of a patient without TAJ number, without territorial supplement.
    add({"2024.03",
         "00007",
         "",
         {10},
         {{"TAJ", QStringLiteral("910000001")},
          {"AZTIP", QStringLiteral("0")},
          {"TPOTL", QStringLiteral("N")},
          {"ORVTIP", QStringLiteral("3")},
          {"ORVOSKOD", QStringLiteral("123456")}}});
    // Every diagnosis kind: written in the order 3, 5, 1, 4, 6.
    add({"2024.05",
         "00012",
         "",
         {2},
         {{"TPOTL", QVariant()},
          {"BNOKI", QStringLiteral("A0000")},
          {"BNOROV", QStringLiteral("E1190")},
          {"BNOMELL", QStringLiteral("B1111")}},
         {{"JORVKOD", QStringLiteral("654321")}}});
    // Only the main diagnosis and the factor influencing care: kinds 3 and 6, in that order.
    add({"2024.05", "00012", "A", {4, 6}, {{"BNOFO", QStringLiteral("I6340")}, {"BNOELL", QStringLiteral("Z7490")}}});
    // Not marked: left alone.
    add({"2024.05", "00013", "", {1}, {{"JELOLES", QVariant()}}});
    // A second order row of a sent sheet and a visit row stored apart from its sheet's others.
    sheettest::insert(
        table("ELREND"),
        {{"IDOSZAK", QStringLiteral("2024.05")}, {"SORSZ", QStringLiteral("00012")}, {"RESZ", QStringLiteral("A")}});
    // This visit row of sheet 00012 A is inserted after all the others but dated earliest. The
    // visit file must still place it first among that sheet's visits.
    sheettest::insert(table("LAPB"), {{"IDOSZAK", QStringLiteral("2024.05")},
                                      {"SORSZ", QStringLiteral("00012")},
                                      {"RESZ", QStringLiteral("A")},
                                      {"APDATUM", QStringLiteral("2024.05.01")},
                                      {"TEVKOD", QStringLiteral("1")},
                                      {"ELLTIP", 2},
                                      {"ONKEP", 1},
                                      {"APTAJ", sheettest::kNurse}});

    // Yes to sending, no to the e-report, so the chooser is asked about copying.
    messages.answer({true, false});
    const QString target = dir.file(QStringLiteral("floppy"));
    QDir().mkpath(target);
    // The chooser accepts and names a freshly made directory as the copy target.
    chooser.answer({true, target});
    ASSERT_TRUE(run());

    const auto h = headerRecords(kuld("Szka9876.Dbf"));
    // Three header records: the late 2024.03 sheet, then 00012 and 00012 A. Sheet 00013 is not
    // marked, so it is left out.
    ASSERT_EQ(h.size(), 3u);
    struct Expect {
        const char* field;
        const char* values[3];
    };
    // Each entry lists one field's value for the three header records in file order. Only the late
    // sheet gets MODTIPUS "P". A missing proposing doctor is written as "0". TPOTL "N" gives
    // TERPOT "1", and the others give "2".
    for (const Expect& e : {Expect{"IDOSZAK", {"202403", "202405", "202405"}}, Expect{"SORSZAM", {"7", "12", "12"}},
                            Expect{"RESZ", {"", "", "A"}}, Expect{"ORVOSKOD", {"123456", "1234", "1234"}},
                            Expect{"JORVKOD", {"0", "654321", "0"}}, Expect{"ORVTIP", {"", "1", "1"}},
                            Expect{"TAJ", {"", "111111110", "111111110"}}, Expect{"TERPOT", {"1", "2", "2"}},
                            Expect{"MODIDO", {"202405", "202405", "202405"}}, Expect{"MODTIPUS", {"P", "", ""}}}) {
        for (size_t r = 0; r < 3; ++r)
            EXPECT_EQ(h[r].at(QString::fromLatin1(e.field)), QString::fromLatin1(e.values[r])) << e.field << " " << r;
    }
    // Visits by sheet and day, the one stored apart included.
    {
        const auto t = dbf::Table::open(kuld("Szkb9876.Dbf"));
        QStringList got;
        for (uint32_t r = 1; r <= t->recordCount(); ++r)
            got << t->record(r).text(t->fieldIndex(u"IDOSZAK")) + t->record(r).text(t->fieldIndex(u"RESZ")) +
                       t->record(r).text(t->fieldIndex(u"DATUMTOL"));
        // Each entry joins IDOSZAK, RESZ and DATUMTOL, so an empty RESZ adds nothing. The visits
        // follow sheet and then date, which puts the separately stored 05.01 ahead of 05.04 and
        // 05.06.
        EXPECT_EQ(got, (QStringList{"2024032024.03.10", "2024052024.05.02", "202405A2024.05.01", "202405A2024.05.04",
                                    "202405A2024.05.06"}));
    }
    {
        const auto t = dbf::Table::open(kuld("Szkc9876.Dbf"));
        QStringList got;
        for (uint32_t r = 1; r <= t->recordCount(); ++r)
            got << t->record(r).text(t->fieldIndex(u"RESZ")) + t->record(r).text(t->fieldIndex(u"BNOTIP")) +
                       t->record(r).text(t->fieldIndex(u"BNOKOD"));
        // Each entry joins RESZ, BNOTIP and BNOKOD. The late sheet and 00012 A carry only kinds 3
        // and 6. Sheet 00012 carries all five kinds in the order 3, 5, 1, 4, 6.
        EXPECT_EQ(got, (QStringList{"3I6340", "6Z7490", "3I6340", "5E1190", "1A0000", "4B1111", "6Z7490", "A3I6340",
                                    "A6Z7490"}));
    }

    // Every row of every sent sheet is marked, wherever it lies; the sheet not marked is untouched.
    EXPECT_EQ(values("lap", "elkuldve", "2024.03", "00007"), QStringList{"2024.05"});
    EXPECT_EQ(values("lap", "modtipus", "2024.03", "00007"), QStringList{"P"});
    EXPECT_EQ(values("lap", "modtipus", "2024.05", "00012"), QStringList{""});
    EXPECT_EQ(values("lap", "jeloles", "2024.05", "00012", "A"), QStringList{""});
    // Both order rows of 00012 A are stamped, including the second one inserted directly.
    EXPECT_EQ(values("elrend", "elkuldve", "2024.05", "00012", "A"), (QStringList{"2024.05", "2024.05"}));
    // The sheet's visit rows for days 4 and 6 are stamped, and so is the visit row stored apart.
    EXPECT_EQ(values("lapb", "elkuldve", "2024.05", "00012", "A"), (QStringList{"2024.05", "2024.05", "2024.05"}));
    EXPECT_EQ(values("lap", "elkuldve", "2024.05", "00013"), QStringList{""});
    EXPECT_EQ(values("lapb", "elkuldve", "2024.05", "00013"), QStringList{""});
    // The close table holds a single record for the dispatched period, counting the three header
    // records sent.
    EXPECT_EQ(select(QStringLiteral("select idoszak,lapoksz,zaras from zaras")),
              (std::vector<std::vector<QString>>{{"2024.05", "3", "2024.06.20"}}));

    // The copies under the fund's names, the same bytes as in KULD.
    for (const char* name : {"Szka9876.Dbf", "Szkb9876.Dbf", "Szkc9876.Dbf"}) {
        // The copies take lower-case names in the target directory and must match the KULD files
        // byte for byte.
        const QString copy = QDir(target).filePath(QString::fromLatin1(name).toLower());
        EXPECT_EQ(readAll(copy), readAll(kuld(name))) << name;
    }
    // The chooser is asked exactly once, in Copy mode, with this title.
    EXPECT_EQ(chooser.requests(),
              (std::vector<ui::ChooserRequest>{{s("Másolás helyének kiválasztása"), ui::ChooserMode::Copy}}));
}

TEST_F(DispatchTest, MessagesOfEachEnding) {
    struct Case {
        const char* name;
        bool ereport;
        std::optional<bool> copyAccepted; // the chooser's answer when asked
        QStringList texts;
        // False makes the e-report page report its own missing address, so no e-report message
        // follows.
        bool ereportOpens = true;
    };
    const QString target = dir.file(QStringLiteral("copy"));
    QDir().mkpath(target);
    const QStringList head = {s("Elküldhető 1 db elszámolási lap?")};
    const QStringList tail = {s("Adatküldés befejeződött!")};
    for (const Case& c :
         {Case{"e-report", true, std::nullopt,
               head + QStringList{s("E-jelentést akar küldeni?"), s("E-jelentés elkészült")} + tail},
          Case{"copy", false, true, head + QStringList{s("E-jelentést akar küldeni?")} + tail},
          Case{"no copy", false, false,
               head +
                   QStringList{s("E-jelentést akar küldeni?"),
                               s("Másolás nem történt. Az elküldendő adatok a KULD könyvtárban vannak!")} +
                   tail},
          // The page without an address said so itself; the files may still be copied.
          Case{"e-report without address", true, true, head + QStringList{s("E-jelentést akar küldeni?")} + tail,
               false}}) {
        SCOPED_TRACE(c.name);
        // Each case restarts the fixture, and the host is replaced, so message, status and counter
        // checks see only this case.
        TearDown();
        SetUp();
        host = TestHost();
        host.ereportOpens = c.ereportOpens;
        add({"2024.03", "00001"});
        // The first answer confirms sending; the second answers the e-report question.
        messages.answer({true, c.ereport});
        // The chooser gets an answer only in cases where it is expected to ask. In the plain
        // e-report case it is not asked at all.
        if (c.copyAccepted)
            chooser.answer({*c.copyAccepted, target});
        EXPECT_TRUE(run());
        EXPECT_EQ(texts(), c.texts);
        // The host opens the e-report exactly once when the user accepts it, and closes exactly
        // once in every ending.
        EXPECT_EQ(host.ereports, c.ereport ? 1 : 0);
        EXPECT_EQ(host.closed, 1);
        EXPECT_EQ(host.statuses,
                  (QStringList{s("Kis türelmet az adatküldés idejére!"), s("Adatküldés befejeződött!")}));
        EXPECT_EQ(host.last, (std::pair<int, int>{0, 0}));
        // A nullopt answer compares unequal to true, so no copy is expected when the chooser was
        // never asked.
        EXPECT_EQ(QFileInfo::exists(QDir(target).filePath(QStringLiteral("szkb9876.dbf"))), c.copyAccepted == true);
        // The target directory is shared by all cases, so this case's copy is removed before the
        // next one runs.
        QFile::remove(QDir(target).filePath(QStringLiteral("szkb9876.dbf")));
    }
}

// A repeated dispatch of a closed period asks with the warning text and overwrites the close record.
TEST_F(DispatchTest, ClosedPeriodIsSentAgain) {
    // An existing close record for 2024.03 with 9 sheets. After dispatch, its sheet count and
    // close date are replaced, while ALAPDIJ keeps its value.
    ctx.zarnez = true;
    sheettest::insert(table("ZARAS"), {{"IDOSZAK", QStringLiteral("2024.03")},
                                       {"LAPOKSZ", 9},
                                       {"ZARAS", QStringLiteral("2024.04.05")},
                                       {"ALAPDIJ", 1234.5}});
    add({"2024.03", "00001"});
    add({"2024.03", "00002"});
    // Yes to sending the closed period again, and yes to the e-report.
    messages.answer({true, true});
    ASSERT_TRUE(run());
    EXPECT_EQ(texts().front(),
              s("Erre az időszakra már készült elszámolás! Ismételten elküldhető 2 db elszámolási lap?"));
    EXPECT_EQ(select(QStringLiteral("select idoszak,lapoksz,zaras,alapdij from zaras")),
              (std::vector<std::vector<QString>>{{"2024.03", "2", "2024.04.20", "1234.5"}}));
}

// ---------------------------------------------------------------- nothing written

TEST_F(DispatchTest, NothingMarkedOrDeclinedChangesNothing) {
    // The only sheet is unmarked, so the run stops with a warning and without asking anything.
    add({"2024.03", "00001", "", {3}, {{"JELOLES", QVariant()}}});
    // A file left from an earlier dispatch must survive every refused run unchanged.
    QFile old(kuld("Szka9876.Dbf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier dispatch");
    old.close();
    const auto before = dataFiles();
    EXPECT_FALSE(run());
    EXPECT_EQ(messages.messages(),
              (std::vector<ui::Message>{{ui::Kind::Warning, s("Nincs elküldendő elszámolási lap!")}}));

    // Adding a marked sheet changes the data files. The check after the run that marked differs
    // from before makes sure the equality check is not trivially true.
    add({"2024.03", "00002"});
    const auto marked = dataFiles();
    messages.clear();
    // The sending question is answered no, so this is the only message, no status is shown, and
    // neither the data nor KULD changes.
    messages.answer(false);
    EXPECT_FALSE(run());
    EXPECT_EQ(texts(), QStringList{s("Elküldhető 1 db elszámolási lap?")});
    EXPECT_EQ(dataFiles(), marked);
    EXPECT_NE(marked, before);
    EXPECT_EQ(readAll(kuld("Szka9876.Dbf")), QByteArray("earlier dispatch"));
    EXPECT_TRUE(host.statuses.isEmpty());
}

TEST_F(DispatchTest, SheetsThatCannotBeSentStopEverything) {
    struct Case {
        const char* name;
        const char* period;
        Sheet bad;
        const char* reason;
        // True drops the ELREND row of the bad sheet, which is the last one added.
        bool dropElrend = false;
    };
    // A null reason marks the case whose LAPB row is changed after adding; its expected text is
    // built at the comparison.
    const Case cases[] = {
        {"no order data", "2024.03", {"2024.03", "00005"}, "2024.03 00005: nincs elrendelési adata (ELREND)", true},
        {"unknown patient",
         "2024.03",
         {"2024.03", "00005", "B", {3}, {{"TAJ", QStringLiteral("222222220")}}},
         "2024.03 00005B: a beteg (TAJ: 222222220) nem szerepel a betegek között"},
        {"no doctor",
         "2024.03",
         {"2024.03", "00005", "", {3}, {{"ORVOSKOD", QVariant()}}},
         "2024.03 00005: hiányzik az elrendelő orvos kódja"},
        {"six digits in a five-digit field",
         "2024.04",
         {"2024.04", "00005", "", {3}, {{"ORVOSKOD", QStringLiteral("123456")}}},
         "2024.04 00005: az elrendelő orvos kódja (123456) nem fér el az állomány 5 jegyű mezőjében"},
        {"proposing doctor not a number",
         "2024.03",
         {"2024.03", "00005", "", {3}, {}, {{"JORVKOD", QStringLiteral("12A45")}}},
         "2024.03 00005: a javasló orvos kódja (12A45) nem szám"},
        {"care type wider than its field",
         "2012.03",
         {"2012.03", "00005", "", {3}, {{"ORVOSKOD", QStringLiteral("12345")}}},
         nullptr},
    };
    // A valid sheet, 00004, is added first in each case. It must be neither named in the error nor
    // sent, because any bad sheet stops the whole dispatch.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        usePeriod(QString::fromLatin1(c.period));
        add({c.period, "00004"});
        add(c.bad);
        if (c.dropElrend) {
            dbf::Table& elrend = table("ELREND");
            elrend.deleteRecord(elrend.recordCount());
        }
        if (!c.reason) {
            dbf::Table& lapb = table("LAPB");
            // ELLTIP 12 is written into the bad sheet's last visit row, and it does not fit the
            // field of the 2012.03 visit layout.
            lapb.updateRecord(lapb.recordCount(), {{lapb.fieldIndex(u"ELLTIP"), 12}});
        }
        QFile old(kuld("Szka9876.Dbf"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier dispatch");
        old.close();
        const auto before = dataFiles();
        messages.answer(true);
        EXPECT_FALSE(run());
        // Two messages: the sending question, then the error that lists the refused sheets after a
        // line ending in a carriage return.
        ASSERT_EQ(messages.messages().size(), 2u);
        const ui::Message& m = messages.messages()[1];
        EXPECT_EQ(m.kind, ui::Kind::Error);
        EXPECT_TRUE(m.text.startsWith(s("A következő lapok nem küldhetők el, ezért adatküldés nem történt:\r")));
        const QString reason =
            c.reason ? s(c.reason) : s("2012.03 00005: a(z) ELLTIP mező értéke (12) nem fér el az állományban");
        EXPECT_TRUE(m.text.contains(reason)) << m.text.toStdString();
        EXPECT_FALSE(m.text.contains(QStringLiteral("00004"))) << m.text.toStdString();
        EXPECT_EQ(dataFiles(), before);
        // KULD still holds only the earlier file, so nothing was written before the refusal.
        EXPECT_EQ(QDir(ctx.kkuld).entryList(QDir::Files), QStringList{"Szka9876.Dbf"});
        EXPECT_EQ(readAll(kuld("Szka9876.Dbf")), QByteArray("earlier dispatch"));
        // On refusal the host is never closed.
        EXPECT_EQ(host.closed, 0);
    }
}

// ---------------------------------------------------------------- KULD

TEST_F(DispatchTest, EmptyingKuldKeepsPdfCopiesInLista) {
    for (const char* name : {"Szka9876.Dbf", "havi.pdf", "LISTA.PDF", "ab", "x.pdf.bak"}) {
        QFile f(kuld(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name);
    }
    // The "*.*" pattern clears KULD into the LISTA directory. PDF files, including "x.pdf.bak",
    // are moved there with their contents, the dbf file is deleted, and the two-letter name stays
    // in KULD.
    kuldiras::filetorol(ctx.kkuld, QStringLiteral("*.*"), ctx.klista);
    // Names of three characters or fewer stay, as the fund's program leaves them.
    EXPECT_EQ(QDir(ctx.kkuld).entryList(QDir::Files), QStringList{"ab"});
    EXPECT_EQ(QDir(ctx.klista).entryList(QDir::Files, QDir::Name), (QStringList{"LISTA.PDF", "havi.pdf", "x.pdf.bak"}));
    EXPECT_EQ(readAll(QDir(ctx.klista).filePath(QStringLiteral("havi.pdf"))), QByteArray("havi.pdf"));
}

} // namespace
