/*
 * Tests the figures module. First come the pure rules: base fee steps, weighting factors, visit
 * classes and the display texts of amounts. Then eddigi, eddigift and szvissza run over a
 * temporary Data directory. FiguresTest creates LAP and LAPB from the catalogue plus a contract
 * table, and a test may call SetUp again to start each case on newly created tables. Failures are
 * checked through the list of messages collected by the scripted messenger.
 */
#include "common/messages.h"
#include "data/catalogue.h"
#include "data/context.h"
#include "dbf/table.h"
#include "reports/figures.h"
#include "sql/database.h"
#include "support/printing.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using figures::Mode;
using ui::Kind;
using ui::Message;

// The warning eddigi and eddigift give when they fail.
const QString kFailed = QStringLiteral("Hiba a lefutásban");
const QChar kGroup(0x00A0); // Hungarian thousands separator

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// --- fee rules

TEST(Ertad, BaseFeeChangesOnTheFirstPeriodOfEachStep) {
    // Each fee holds from its first period until the next step: 2002.10 still gives 2100, and
    // 2002.11 gives 2850.
    const struct {
        const char* period;
        int fee;
    } cases[] = {{"1999.03", 1600}, {"1999.04", 1800}, {"2000.02", 1800}, {"2000.03", 1900}, {"2000.09", 1900},
                 {"2000.10", 2000}, {"2001.09", 2000}, {"2001.10", 2100}, {"2002.10", 2100}, {"2002.11", 2850},
                 {"2004.09", 2850}, {"2004.10", 3000}, {"2007.09", 3000}, {"2007.10", 3200}, {"2012.10", 3200},
                 {"2012.11", 3380}, {"2016.10", 3380}, {"2016.11", 3700}, {"2022.10", 3700}, {"2022.11", 4700},
                 {"2024.08", 4700}, {"2024.09", 7000}, {"2031.01", 7000}};
    for (const auto& c : cases) {
        const figures::BaseFee fee = figures::ertad(s(c.period));
        EXPECT_EQ(fee.alapert, c.fee) << c.period;
        // The second value is the same in every period.
        EXPECT_EQ(fee.ellsz, 910000000) << c.period;
    }
}

TEST(Ertad, SetsTheRunContextForItsPeriod) {
    Context context;
    context.mIdoszak = QStringLiteral("2024.09");
    context.ellsz = 0;
    // Reads the period from mIdoszak and writes both alapert and ellsz into the context.
    figures::ertad(context);
    EXPECT_EQ(context.alapert, 7000);
    EXPECT_EQ(context.ellsz, 910000000);
}

TEST(Factors, RowsDependOnOrderAndPeriodWithThe2009Exception) {
    // The five factors belong to visit classes 1 to 5. First orders keep 1.0, 0.9 and 0.8 for
    // classes 1 to 3. Continued classes 4 and 5 rise from 0.8 and 0.7 to 0.9 and 0.8, and from
    // 2021.04 classes 4 and 5 are 1.0, with continued classes 1 and 2 at 1.0 and 0.8.
    const struct {
        const char* period;
        bool first;
        std::array<double, 5> expected;
    } cases[] = {
        {"2008.12", true, {1.0, 0.9, 0.8, 0.9, 0.8}},  {"2008.12", false, {0.9, 0.7, 0.5, 0.8, 0.7}},
        {"2009.01", false, {0.9, 0.7, 0.5, 0.9, 0.8}}, {"2021.03", false, {0.9, 0.7, 0.5, 0.9, 0.8}},
        {"2021.03", true, {1.0, 0.9, 0.8, 0.9, 0.8}},  {"2021.04", true, {1.0, 0.9, 0.8, 1.0, 1.0}},
        {"2021.04", false, {1.0, 0.8, 0.5, 1.0, 1.0}}, {"2004.12", false, {0.9, 0.7, 0.5, 0.8, 0.7}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(figures::factors(s(c.period), c.first), c.expected)
            << c.period << (c.first ? " first" : " continued");
}

TEST(Factors, VisitClassOfCareTypeAndAbility) {
    const struct {
        int elltip, onkep, cls;
    } cases[] = {{2, 1, 1}, {2, 2, 2}, {2, 3, 3}, {4, 1, 4}, {4, 2, 5}, {6, 2, 5},
                 {4, 3, 0}, {1, 1, 0}, {2, 0, 0}, {2, 4, 0}, {0, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(figures::visitClass(c.elltip, c.onkep), c.cls) << c.elltip << "/" << c.onkep;
}

// --- display texts

TEST(Texts, AmountsInHungarianWithOneDecimal) {
    // Amounts round to one decimal with a comma (3.33 gives "3,3", 236.59999999999997 gives
    // "236,6"), and thousands are grouped with kGroup.
    EXPECT_EQ(figures::eFt(33.3), QStringLiteral("33,3"));
    EXPECT_EQ(figures::eFt(3.33), QStringLiteral("3,3"));
    EXPECT_EQ(figures::eFt(0), QStringLiteral("0,0"));
    EXPECT_EQ(figures::eFt(169), QStringLiteral("169,0"));
    EXPECT_EQ(figures::eFt(1234.5), QStringLiteral("1") + kGroup + QStringLiteral("234,5"));
    EXPECT_EQ(figures::eFt(1234567.04),
              QStringLiteral("1") + kGroup + QStringLiteral("234") + kGroup + QStringLiteral("567,0"));
    EXPECT_EQ(figures::eFt(236.59999999999997), QStringLiteral("236,6"));
    // A width pads on the left: "33,3" padded to 9 characters.
    EXPECT_EQ(figures::eFt(33.3, 9), QStringLiteral("     33,3"));
    // Counts are printed without grouping.
    EXPECT_EQ(figures::darab(1234), QStringLiteral("1234"));
}

TEST(Texts, BaseFeeLineOfThePathsWindow) {
    const QString line = figures::alapdijSor(7000);
    // The label is padded to 30 characters before the amount.
    EXPECT_EQ(line, s("Alapdíj: ").leftJustified(30, QLatin1Char(' ')) + QStringLiteral("7000 Ft"));
}

// --- figures over a Data directory

// A Data directory with the sheet tables of the current layout and a contract table.
class FiguresTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::unique_ptr<sql::Database> db;
    ui::ScriptedMessenger script;
    // Stays installed for the fixture's lifetime, so every message of a test is collected.
    ui::Installed<ui::Messenger> installed{script};

    // Also called again to start a case afresh.
    void SetUp() override {
        db.reset(); // releases the files before they are created again
        db = std::make_unique<sql::Database>(dir.path());
        for (const char* name : {"LAP", "LAPB"}) {
            const auto& def = catalogue::get(QString::fromLatin1(name));
            // Each table gets the index tags its catalogue entry lists.
            dbf::Table& t = db->create(def.fileName, def.fields);
            for (const auto& tag : def.tags)
                t.addTag(tag.name, tag.expression);
        }
        using dbf::FieldType;
        dbf::Table& szerz =
            db->create(QStringLiteral("Szerz.dbf"), {{QStringLiteral("SZKEZD"), FieldType::Date, 8, 0},
                                                     {QStringLiteral("SZVEG"), FieldType::Date, 8, 0},
                                                     {QStringLiteral("FINKOD"), FieldType::Character, 9, 0},
                                                     {QStringLiteral("TERVVIZ"), FieldType::Numeric, 6, 0},
                                                     {QStringLiteral("APTVIZ"), FieldType::Numeric, 6, 0},
                                                     {QStringLiteral("PAPVIZ"), FieldType::Numeric, 6, 0},
                                                     {QStringLiteral("SZAKTVIZ"), FieldType::Numeric, 6, 0},
                                                     {QStringLiteral("PSZAKVIZ"), FieldType::Numeric, 6, 0}});
        // The contract table is indexed on its start date, with that index active.
        szerz.addTag(QStringLiteral("Szerz1"), QStringLiteral("szkezd"));
        szerz.setActiveTag(QStringLiteral("Szerz1"));
    }

    // The defaults give a full, first-order sheet without supplement, unmarked and unmodified.
    struct Sheet {
        const char* period;
        const char* sorsz;
        const char* resz = "";
        int elszam = 1;
        const char* tpotl = "N";
        const char* jeloles = "";
        const char* modtipus = "";
    };

    void sheet(const Sheet& sh) {
        dbf::Table& lap = db->table(QStringLiteral("lap"));
        lap.append();
        lap.setValue(u"IDOSZAK", s(sh.period));
        lap.setValue(u"SORSZ", s(sh.sorsz));
        lap.setValue(u"RESZ", s(sh.resz));
        lap.setValue(u"ELSZAM", sh.elszam);
        lap.setValue(u"TPOTL", s(sh.tpotl));
        lap.setValue(u"JELOLES", s(sh.jeloles));
        lap.setValue(u"MODTIPUS", s(sh.modtipus));
        lap.post();
    }

    // `count` visit rows of one visit each; a null vizitdb writes a blank one.
    void visits(const Sheet& sh, int elltip, int onkep, int count, const QVariant& vizitdb = 1) {
        dbf::Table& lapb = db->table(QStringLiteral("lapb"));
        for (int i = 0; i < count; ++i) {
            // Positional values of a LAPB row. elltip, onkep and vizitdb are the 7th, 8th and
            // 11th, and the rest are fixed.
            lapb.insertRecord({s(sh.period), QStringLiteral("1234"), QString(), s(sh.sorsz), s(sh.resz),
                               QStringLiteral("01"), elltip, onkep, QString(), QStringLiteral("999999990"), vizitdb});
        }
    }

    void contract(const char* from, const char* until, const std::vector<QVariant>& visits) {
        // A contract row is start date, end date and a fixed FINKOD, followed by the visit fields
        // in the order of the callers' lists.
        std::vector<QVariant> row{s(from), s(until), QStringLiteral("123456789")};
        row.insert(row.end(), visits.begin(), visits.end());
        db->table(QStringLiteral("szerz")).insertRecord(row);
    }
};

TEST_F(FiguresTest, AmountsWeightEachVisitClassAndSplitTheSupplement) {
    // One sheet per case; the other columns are care type, ability and visits of its rows.
    const struct Case {
        const char* name;
        const char* period;
        int elszam;
        const char* tpotl;
        std::vector<std::array<int, 3>> rows; // elltip, onkep, visits
        double amount, supplement, nursing, other;
        const char *STtf, *STtp;
    } cases[] = {
        {"first order 2020", "2020.05", 1, "I", {{2, 2, 10}}, 33300, 3330, 33300, 0, "33,3", "3,3"},
        {"continued 2021.05: unweighted supplement",
         "2021.05",
         2,
         "I",
         {{2, 2, 10}},
         29600,
         3700,
         29600,
         0,
         "29,6",
         "3,7"},
        {"no supplement without I", "2021.05", 2, "N", {{2, 2, 10}}, 29600, 0, 29600, 0, "29,6", "0,0"},
        {"ability 3 of other care adds nothing before 2021.04",
         "2020.05",
         1,
         "I",
         {{4, 3, 2}},
         0,
         0,
         0,
         0,
         "0,0",
         "0,0"},
        {"but its supplement counts from 2021.04", "2021.05", 1, "I", {{4, 3, 2}}, 0, 740, 0, 0, "0,0", "0,7"},
        {"continued care type 4 in 2008.12", "2008.12", 2, "N", {{4, 1, 1}}, 2560, 0, 0, 2560, "2,6", "0,0"},
        {"continued care type 4 in 2009.01", "2009.01", 2, "N", {{4, 1, 1}}, 2880, 0, 0, 2880, "2,9", "0,0"},
        {"split between nursing and other",
         "2013.03",
         1,
         "I",
         {{2, 1, 2}, {5, 2, 1}, {6, 1, 1}},
         12506,
         1250.6,
         6760,
         2704 + 3042,
         "12,5",
         "1,3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Recreates the tables, so each case counts only its own sheets.
        SetUp();
        const Sheet sh{c.period, "00001", "", c.elszam, c.tpotl};
        sheet(sh);
        for (const auto& r : c.rows)
            visits(sh, r[0], r[1], r[2]);
        // A sheet of the month before must not count.
        const Sheet before{"2008.11", "00002"};
        // The five visits of an earlier period would change every total if they were counted.
        sheet(before);
        visits(before, 2, 1, 5);

        // Each case weighs with its own period's base fee.
        const int alapert = figures::ertad(s(c.period)).alapert;
        const auto a = figures::eddigift(*db, s(c.period), Mode::All, alapert);
        ASSERT_TRUE(a.has_value());
        EXPECT_NEAR(a->amount, c.amount, 1e-6);
        EXPECT_NEAR(a->supplement, c.supplement, 1e-6);
        EXPECT_NEAR(a->nursing, c.nursing, 1e-6);
        EXPECT_NEAR(a->other, c.other, 1e-6);
        EXPECT_EQ(a->STtf, s(c.STtf));
        EXPECT_EQ(a->STtp, s(c.STtp));
    }
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(FiguresTest, PanelOfRecordedAmountsFrom2012_05) {
    for (const char* period : {"2012.04", "2012.05"}) {
        SetUp();
        const Sheet sh{period, "00001"};
        sheet(sh);
        visits(sh, 2, 1, 3);
        visits(sh, 4, 2, 2);
        // Three class 1 visits give 3 × 3200 = 9600 ("9,6"), and two class 5 visits give 2 × 3200
        // × 0.8 = 5120 ("5,1"), for "14,7" in both periods. Only the later period shows the split.
        const auto a = figures::eddigift(*db, s(period), Mode::All, 3200);
        ASSERT_TRUE(a.has_value());
        const bool shown = QLatin1String(period) == QLatin1String("2012.05");
        EXPECT_EQ(a->showP1, std::optional<bool>(shown)) << period;
        EXPECT_EQ(a->STAe, shown ? QStringLiteral("9,6") : QString()) << period;
        EXPECT_EQ(a->STse, shown ? QStringLiteral("5,1") : QString()) << period;
        EXPECT_EQ(a->STtf, QStringLiteral("14,7")) << period;
    }
}

TEST_F(FiguresTest, RecordedVisitsOfThePeriodByCareType) {
    const Sheet whole{"2024.05", "00001"};
    const Sheet partA{"2024.05", "00002", "A", 2};
    const Sheet other{"2024.04", "00001"};
    sheet(whole);
    sheet(partA);
    sheet(other);
    visits(whole, 2, 1, 3);
    visits(whole, 4, 3, 2); // counted, though it adds no amount
    visits(partA, 5, 1, 1);
    visits(partA, 2, 2, 1, QVariant()); // blank visit count: skipped
    // The sheet of the other period must not be counted.
    visits(other, 2, 1, 7);

    const auto v = figures::eddigi(*db, QStringLiteral("2024.05"), Mode::All);
    ASSERT_TRUE(v.has_value());
    // Only the three care type 2 visits of the whole sheet count, because the partial sheet's
    // nursing row is blank.
    EXPECT_EQ(v->nursing, 3);
    // The two ability 3 visits of care type 4 plus the care type 5 visit.
    EXPECT_EQ(v->other, 3);
    EXPECT_EQ(v->STav, QStringLiteral("3"));
    EXPECT_EQ(v->STiv, QStringLiteral("3"));

    // A period without sheets gives zeros, not a failure.
    const auto empty = figures::eddigi(*db, QStringLiteral("2024.06"), Mode::All);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->STav, QStringLiteral("0"));
    EXPECT_EQ(empty->STiv, QStringLiteral("0"));
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(FiguresTest, MarkedModeTakesMarkedSheetsOfTheLastFiveMonths) {
    // Each sheet has one nursing visit of ability 1 (first order, 4700 Ft) and carries its number as
    // visit count, so the total tells exactly which sheets counted.
    const struct {
        Sheet sheet;
        int visits;
        bool counted;
    } rows[] = {
        {{"2023.10", "00001", "", 1, "N", "*"}, 1, false},       // too early
        {{"2023.11", "00002", "", 1, "N", "*"}, 2, true},        // four months before
        {{"2024.01", "00003", "", 1, "N", "*", "K"}, 4, true},   // corrected sheets count
        {{"2024.02", "00004", "", 1, "N", ""}, 8, false},        // not marked
        {{"2024.03", "00005", "", 1, "N", "*"}, 16, true},       // the period itself
        {{"2024.03", "00006", "", 1, "N", "*", "L"}, 32, false}, // closed later
        {{"2024.04", "00007", "", 1, "N", "*"}, 64, false},      // after the period
    };
    for (const auto& r : rows) {
        sheet(r.sheet);
        visits(r.sheet, 2, 1, r.visits);
    }
    // A marked whole sheet and an unmarked partial invoice of the same number: only the whole one counts.
    const Sheet marked{"2024.03", "00008", "", 1, "N", "*"};
    const Sheet unmarkedPart{"2024.03", "00008", "A", 1, "N", ""};
    sheet(marked);
    sheet(unmarkedPart);
    visits(marked, 4, 1, 128);
    visits(unmarkedPart, 4, 1, 256);

    const auto v = figures::eddigi(*db, QStringLiteral("2024.03"), Mode::Marked);
    ASSERT_TRUE(v.has_value());
    // The powers of two decode the sum: 2 + 4 + 16 are sheets 00002, 00003 and 00005.
    EXPECT_EQ(v->nursing, 2 + 4 + 16);
    // The 256 visits of the unmarked partial sheet with the same number are left out.
    EXPECT_EQ(v->other, 128);

    const auto a = figures::eddigift(*db, QStringLiteral("2024.03"), Mode::Marked, 4700);
    ASSERT_TRUE(a.has_value());
    EXPECT_NEAR(a->nursing, (2 + 4 + 16) * 4700.0, 1e-6);
    EXPECT_NEAR(a->other, 128 * 4700.0, 1e-6);

    // Without a mode, every sheet of the period counts, closed and unmarked ones too.
    const auto all = figures::eddigi(*db, QStringLiteral("2024.03"), Mode::All);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->nursing, 16 + 32);
    EXPECT_EQ(all->other, 128 + 256);
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(FiguresTest, OldPeriodsFailOnTheCurrentLayout) {
    for (const Mode mode : {Mode::All, Mode::Marked}) {
        for (const char* period : {"2004.12", "2003.12", "1999.04"}) {
            script.clear();
            EXPECT_FALSE(figures::eddigi(*db, s(period), mode).has_value()) << period;
            EXPECT_FALSE(figures::eddigift(*db, s(period), mode, 2850).has_value()) << period;
            // Each of the two calls adds one warning.
            EXPECT_EQ(script.messages(), (std::vector<Message>{{Kind::Warning, kFailed}, {Kind::Warning, kFailed}}))
                << period;
        }
    }
    // 2005.02 is the first period of the current layout.
    EXPECT_TRUE(figures::eddigi(*db, QStringLiteral("2005.02"), Mode::All).has_value());
}

TEST_F(FiguresTest, AMissingVisitTableIsAFailureToo) {
    // The file is closed before it is removed.
    db->close(QStringLiteral("lapb"));
    QFile::remove(dir.file(QStringLiteral("Lapb.dbf")));
    EXPECT_FALSE(figures::eddigi(*db, QStringLiteral("2024.05"), Mode::All).has_value());
    EXPECT_FALSE(figures::eddigift(*db, QStringLiteral("2024.05"), Mode::Marked, 4700).has_value());
    EXPECT_EQ(script.messages(), (std::vector<Message>{{Kind::Warning, kFailed}, {Kind::Warning, kFailed}}));
}

// Sheets kept in the layout before 2005.02, with the visit groups VIZ1..VIZ18 on the header row.
TEST(OldLayout, VisitGroupsAreCountedAndWeighted) {
    testsupport::TempDir dir;
    sql::Database db(dir.path());
    ui::ScriptedMessenger script;
    ui::Installed<ui::Messenger> installed(script);
    using dbf::FieldType;
    std::vector<dbf::FieldDef> fields{{QStringLiteral("IDOSZAK"), FieldType::Character, 7, 0},
                                      {QStringLiteral("SORSZ"), FieldType::Character, 5, 0},
                                      {QStringLiteral("TPOTL"), FieldType::Character, 1, 0},
                                      {QStringLiteral("ELSZAM"), FieldType::Numeric, 3, 0},
                                      {QStringLiteral("JELOLES"), FieldType::Character, 1, 0},
                                      {QStringLiteral("MODTIPUS"), FieldType::Character, 1, 0}};
    // Eighteen numeric group fields VIZ1 to VIZ18 follow the header fields.
    for (int i = 1; i <= 18; ++i)
        fields.push_back({QStringLiteral("VIZ%1").arg(i), FieldType::Numeric, 2, 0});
    dbf::Table& lap = db.create(QStringLiteral("Lap.dbf"), fields);
    // viz1: nursing, ability 1; viz4: other care, ability 1; viz12: nursing, ability 3
    const struct {
        const char *period, *tpotl;
        int elszam;
        const char *jeloles, *modtipus;
        int viz1, viz4, viz12;
    } sheets[] = {{"2003.12", "I", 1, "*", "", 2, 1, 0},
                  {"2003.12", "N", 2, "", "", 0, 0, 2},
                  {"2003.12", "N", 1, "*", "L", 4, 0, 0},
                  {"2004.01", "I", 1, "*", "", 2, 1, 0}};
    for (const auto& sh : sheets) {
        std::vector<QVariant> row{s(sh.period), QStringLiteral("00001"), s(sh.tpotl),
                                  sh.elszam,    s(sh.jeloles),           s(sh.modtipus)};
        for (int i = 1; i <= 18; ++i)
            row.push_back(i == 1 ? sh.viz1 : i == 4 ? sh.viz4 : i == 12 ? sh.viz12 : 0);
        lap.insertRecord(row);
    }

    const auto v = figures::eddigi(db, QStringLiteral("2003.12"), Mode::All);
    ASSERT_TRUE(v.has_value());
    // Visits 2 + 2 + 4 from viz1 and viz12 across the 2003.12 sheets. The viz4 visit counts as
    // other.
    EXPECT_EQ(v->nursing, 8);
    EXPECT_EQ(v->other, 1);

    // First order, supplement: (2 x 1.0 + 0.9) x 2850 = 8265 and 826.5; continued, ability 3: 2 x 0.5 x 2850;
    // the closed sheet: 4 x 2850.
    const auto dec = figures::eddigift(db, QStringLiteral("2003.12"), Mode::All, 2850);
    ASSERT_TRUE(dec.has_value());
    // 8265 + 2850 + 11400 = 22515 in the amount. Adding the 826.5 supplement gives 23341.5, shown
    // as "23,3".
    EXPECT_NEAR(dec->amount, 8265 + 2850 + 11400, 1e-6);
    EXPECT_NEAR(dec->supplement, 826.5, 1e-6);
    EXPECT_EQ(dec->STtf, QStringLiteral("23,3")); // the supplement is inside the amount up to 2003.12
    EXPECT_FALSE(dec->STtp.has_value());
    EXPECT_FALSE(dec->showP1.has_value());

    const auto marked = figures::eddigift(db, QStringLiteral("2003.12"), Mode::Marked, 2850);
    ASSERT_TRUE(marked.has_value());
    // Only the first sheet is marked and not closed later.
    EXPECT_NEAR(marked->amount, 8265, 1e-6);

    const auto jan = figures::eddigift(db, QStringLiteral("2004.01"), Mode::All, 2850);
    ASSERT_TRUE(jan.has_value());
    // From 2004.01 the 8265 amount ("8,3") and the 826.5 supplement ("0,8") are shown apart.
    EXPECT_EQ(jan->STtf, QStringLiteral("8,3"));
    EXPECT_EQ(jan->STtp, QStringLiteral("0,8"));
    EXPECT_EQ(jan->showP1, std::optional<bool>(false));
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(FiguresTest, ContractFiguresAndMaximumFrames) {
    const struct Case {
        const char* period;
        int alapert;
        bool showSzv2;
        const char *STszv, *STszv2, *STszf;
        bool showP1;
        const char *STak, *STsk;
    } cases[] = {
        {"2012.04", 3200, true, "65", "35", "320,0", false, "", ""},
        {"2012.05", 3200, true, "65", "35", "320,0", true, "208,0", "112,0"},
        {"2012.11", 3380, true, "65", "35", "338,0", true, "219,7", "118,3"},
        {"2012.12", 3380, true, "65", "35", "338,0", true, "236,6", "169,0"},
        {"2021.03", 3700, true, "65", "35", "370,0", true, "259,0", "185,0"},
        {"2021.04", 3700, false, "100", "", "370,0", true, "259,0", "185,0"},
        {"2022.09", 3700, false, "100", "", "370,0", true, "259,0", "185,0"},
        {"2022.10", 3700, false, "100", "", "370,0", true, "259,0", "259,0"},
    };
    // TERVVIZ, APTVIZ, PAPVIZ, SZAKTVIZ, PSZAKVIZ
    contract("2000.01.01", "", {100, 60, 5, 30, 5});
    dbf::Table& szerz = db->table(QStringLiteral("szerz"));
    for (const Case& c : cases) {
        const figures::Contract k = figures::szvissza(*db, s(c.period), c.alapert);
        EXPECT_TRUE(k.szerznez) << c.period;
        EXPECT_EQ(k.showSzv2, c.showSzv2) << c.period;
        EXPECT_EQ(k.STszv, s(c.STszv)) << c.period;
        EXPECT_EQ(k.STszv2, s(c.STszv2)) << c.period;
        EXPECT_EQ(k.STszf, s(c.STszf)) << c.period;
        EXPECT_EQ(k.showP1, c.showP1) << c.period;
        EXPECT_EQ(k.STak, s(c.STak)) << c.period;
        EXPECT_EQ(k.STsk, s(c.STsk)) << c.period;
        // szvissza must not leave a filter on the contract table.
        EXPECT_FALSE(szerz.filtered()) << c.period;
    }
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(FiguresTest, TheContractRowCoveringTheFirstDayIsUsed) {
    contract("2015.03.01", "2015.06.30", {10, 0, 0, 0, 0});
    contract("2015.07.01", "2016.02.29", {20, 0, 0, 0, 0});
    contract("2016.06.01", "", {40, 0, 0, 0, 0});
    // A blank TERVVIZ means the row is not taken as a contract, whatever its other fields hold.
    contract("2014.01.01", "2014.12.31", {QVariant(), 7, 0, 0, 0}); // no visits: not a contract
    contract("2013.01.01", "2013.12.31", {30, QVariant(), 3, QVariant(), QVariant()});

    const struct {
        const char* period;
        const char* STszf; // nullptr: no contract
    } cases[] = {{"2015.02", nullptr}, {"2015.03", "33,8"},  {"2015.06", "33,8"},  {"2015.07", "67,6"},
                 {"2016.02", "67,6"},  {"2016.03", nullptr}, {"2016.06", "135,2"}, {"2030.01", "280,0"},
                 {"2014.05", nullptr}, {"2013.05", "101,4"}};
    dbf::Table& szerz = db->table(QStringLiteral("szerz"));
    for (const auto& c : cases) {
        script.clear();
        const QString period = s(c.period);
        const figures::Contract k = figures::szvissza(*db, period, figures::ertad(period).alapert);
        EXPECT_EQ(k.szerznez, c.STszf != nullptr) << c.period;
        if (c.STszf) {
            EXPECT_EQ(k.STszf, s(c.STszf)) << c.period;
            EXPECT_TRUE(script.messages().empty()) << c.period;
        } else {
            EXPECT_EQ(
                script.messages(),
                (std::vector<Message>{
                    {Kind::Error, s("Nincs a %1 hónapra szerződés, elszámolási lap sem rögzíthető!").arg(period)}}))
                << c.period;
        }
        EXPECT_FALSE(szerz.filtered()) << c.period;
    }
    // Blank visit fields of a contract row count as 0.
    const figures::Contract k = figures::szvissza(*db, QStringLiteral("2013.05"), 3380);
    // The blank APTVIZ counts as 0 beside PAPVIZ 3. The other pair is blank on both sides.
    EXPECT_EQ(k.STszv, QStringLiteral("3"));
    EXPECT_EQ(k.STszv2, QStringLiteral("0"));
}

// Two rows cover the first day and lie out of date order in the file: the earlier start date wins with
// Szerz1 active or not.
TEST_F(FiguresTest, OverlappingContractRowsGiveTheSameFiguresWhateverTheActiveTag) {
    contract("2023.07.01", "", {800, 0, 0, 0, 0});
    // Both rows cover 2024.01.01. The one with the earlier start, written second, has 900 visits.
    contract("2023.01.01", "2024.12.31", {900, 0, 0, 0, 0});
    contract("2022.01.01", "2022.12.31", {700, 0, 0, 0, 0});
    dbf::Table& szerz = db->table(QStringLiteral("szerz"));
    // Runs once with Szerz1 active and once with an empty tag name, so the result must not depend
    // on the index order.
    for (const char* tag : {"Szerz1", ""}) {
        szerz.setActiveTag(s(tag));
        const figures::Contract k = figures::szvissza(*db, QStringLiteral("2024.01"), 7000);
        EXPECT_TRUE(k.szerznez) << tag;
        EXPECT_EQ(k.szv, 900) << tag;
    }
}

} // namespace
