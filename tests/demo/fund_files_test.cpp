/*
 * Tests the demo generator's fund files and its option handling. Each of the seven files must open
 * as a level-4 table with live rows, the expected field types and no tags, and every catalogue tag
 * must build on it. The generated contents must keep the contract, staff, diagnosis-list and
 * settlement relations the program relies on. TAJ check digits and the period range must follow
 * their rules, and bad options must throw before anything is written. FundFilesContent generates
 * one file set per suite, and its tests only read it.
 */
#include "common/clock.h"
#include "common/kozos.h"
#include "data/catalogue.h"
#include "demo/generator.h"
#include "rows.h"
#include "support/printing.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

using demotest::readRows;
using demotest::Row;

namespace {

QString latin(const char* s) {
    return QString::fromLatin1(s);
}

// Every other option keeps its default. The period is yyyy.MM text, or empty in the cases where
// the fixed today decides the last period.
demo::Options until(const char* period) {
    demo::Options o;
    o.until = latin(period);
    return o;
}

// The fields the program reads from the fund's files, with the types it treats them as; every tag the
// program puts on a fund table must build on the file as written.
TEST(FundFiles, HoldTheFieldsTheProgramReadsAndTakeItsTags) {
    testsupport::TempDir dir;
    demo::writeFundFiles(dir.path(), until("2025.06"));
    using dbf::FieldType;
    // Short aliases keep the table of expected fields below compact.
    const auto C = FieldType::Character;
    const auto D = FieldType::Date;
    const auto N = FieldType::Numeric;
    const struct {
        const char* file;
        std::vector<std::pair<const char*, FieldType>> fields;
    } cases[] = {
        {"Part.dbf", {{"INTKOD", C}, {"INTE", C}, {"MEGYE", C}, {"IRSZAM", C}, {"HELY", C}, {"UTCA", C}}},
        {"Szerz.dbf",
         {{"SZKEZD", D},   {"SZVEG", D},  {"SZSZAM", C}, {"FINKOD", C},   {"TERVVIZ", N}, {"NORMVIZ", N}, {"APTVIZ", N},
          {"SZAKTVIZ", N}, {"POTVIZ", N}, {"PAPVIZ", N}, {"PSZAKVIZ", N}, {"TELEP", N},   {"DIPL", N},    {"D_OKT", N},
          {"MENTO", N},    {"SZAKAP", N}, {"GYOGYT", N}, {"LOGOP", N},    {"FIZIO", N},   {"OSSZD", N}}},
        {"Szolgsz.dbf",
         {{"INTKOD", C},  {"SSORSZAM", N}, {"KEZD", D},   {"VEG", D},     {"TAJ", N},     {"NEV", C},    {"SZHELY", C},
          {"SZIDO", D},   {"SZAKA", C},    {"SZAKB1", C}, {"SZAKB2", C},  {"SZAKBR", C},  {"TEVA", C},   {"TEVSZ", C},
          {"SZAKAPO", N}, {"SZAKIRO", N},  {"OSSZO", N},  {"FOGLMIN", C}, {"MASFOGL", C}, {"MASHOL", C}, {"HETIO", N}}},
        {"Telepul.dbf", {{"KOZIGKOD", C}, {"HELYNEV", C}}},
        {"Terulet.dbf",
         {{"TSORSZAM", N}, {"KEZD", D}, {"VEG", D}, {"KOZIGKOD", C}, {"HELYNEV", C}, {"LETSZAM", N}, {"KULTER", C}}},
        {"Thely.dbf",
         {{"TSORSZAM", N}, {"KEZD", D}, {"VEG", D}, {"KOZIGKOD", C}, {"HELYNEV", C}, {"CIM", C}, {"NAP", N}}},
        {"Bnotorzs.dbf", {{"KOD10", C}, {"NEV", C}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto t = dbf::Table::open(dir.file(latin(c.file)));
        // Every fund file must carry header level 4 and at least one record that is not deleted.
        EXPECT_EQ(t->level(), 4);
        EXPECT_GT(t->liveCount(), 0u);
        // The files are written without tags, so the loop below is the first to build each
        // catalogue tag on them.
        EXPECT_TRUE(t->tags().empty());
        EXPECT_FALSE(QFileInfo::exists(t->mdxPath())); // the program adds the tags when the .mdx is missing
        for (const auto& [name, type] : c.fields) {
            const int i = t->fieldIndex(latin(name));
            ASSERT_GE(i, 0) << name;
            EXPECT_EQ(t->schema().at(i).type, type) << name;
        }
        // Each file needs a catalogue entry marked not owned. Each of its tags is added in turn,
        // and every one must build on the generated data.
        const catalogue::TableDef* def = catalogue::find(latin(c.file));
        ASSERT_NE(def, nullptr);
        EXPECT_FALSE(def->owned);
        for (const auto& tag : def->tags)
            EXPECT_NO_THROW(t->addTag(tag.name, tag.expression)) << tag.expression.toStdString();
    }
    // A fresh open reads FINKOD's declared width, nine, matching the length the contract test
    // demands of each code.
    auto szerz = dbf::Table::open(dir.file(QStringLiteral("Szerz.dbf")));
    EXPECT_EQ(szerz->field(u"FINKOD").width, 9);
    // Nothing but the fund's seven files, and the .mdx of each table whose tags were just added (PART has none).
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 7 + 6);
}

// Shares one generated file set across the suite. SetUpTestSuite writes it once into a temporary
// directory and TearDownTestSuite deletes it, so tests must not write to it. rows() reads one
// file's live rows from there.
class FundFilesContent : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new testsupport::TempDir;
        demo::writeFundFiles(s_dir->path(), until("2025.06"));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::vector<Row> rows(const char* file) { return readRows(s_dir->path(), file); }
    static testsupport::TempDir* s_dir;
};

// Null outside the suite's lifetime; set only by SetUpTestSuite.
testsupport::TempDir* FundFilesContent::s_dir = nullptr;

// Contract periods follow each other without a gap or an overlap and only the latest is open-ended, so that
// every month has exactly one contract and the latest carries the financing code.
TEST_F(FundFilesContent, ContractPeriodsAreContiguousAndTheLatestIsOpenEnded) {
    const auto szerz = rows("Szerz.dbf");
    ASSERT_GE(szerz.size(), 3u);
    std::set<QString> finkods;
    for (size_t i = 0; i < szerz.size(); ++i) {
        SCOPED_TRACE(i);
        const Row& r = szerz[i];
        EXPECT_EQ(r.s("FINKOD").size(), 9);
        finkods.insert(r.s("FINKOD"));
        EXPECT_GT(r.n("TERVVIZ"), 0);
        // Planned visits TERVVIZ split into NORMVIZ and POTVIZ, and each of those splits again
        // into two parts. All three sums must hold on every contract row.
        EXPECT_EQ(r.n("TERVVIZ"), r.n("NORMVIZ") + r.n("POTVIZ"));
        EXPECT_EQ(r.n("NORMVIZ"), r.n("APTVIZ") + r.n("SZAKTVIZ"));
        EXPECT_EQ(r.n("POTVIZ"), r.n("PAPVIZ") + r.n("PSZAKVIZ"));
        // Rows are taken in file order. A closed period ends the day before the next one starts:
        // an SZVEG of 2024.12.31 requires the next SZKEZD to be 2025.01.01.
        if (i + 1 < szerz.size()) {
            ASSERT_FALSE(r.blank("SZVEG"));
            EXPECT_EQ(r.d("SZVEG").addDays(1), szerz[i + 1].d("SZKEZD"));
        } else {
            // Only the last row may be open-ended, and it must start no later than the first day
            // of the final period, 2025.06.
            EXPECT_TRUE(r.blank("SZVEG"));
            EXPECT_LE(r.d("SZKEZD"), QDate(2025, 6, 1));
        }
    }
    // A distinct financing code per contract row, none shared.
    EXPECT_EQ(finkods.size(), szerz.size());
}

// A contract period starting after the last generated month is left out, so the latest period is open.
TEST(FundFiles, ContractsEndWithTheLastPeriod) {
    testsupport::TempDir dir;
    // With an earlier end period, contracts that would start after 2010.06 must be dropped,
    // leaving the last kept one open.
    demo::writeFundFiles(dir.path(), until("2010.06"));
    const auto szerz = readRows(dir.path(), "Szerz.dbf");
    ASSERT_FALSE(szerz.empty());
    EXPECT_LE(szerz.back().d("SZKEZD"), QDate(2010, 6, 1));
    EXPECT_TRUE(szerz.back().blank("SZVEG"));
}

TEST_F(FundFilesContent, StaffHaveValidTajNumbersAndCoverEveryMonthInEachPost) {
    const auto staff = rows("Szolgsz.dbf");
    ASSERT_GE(staff.size(), 10u);
    std::set<QString> tajs;
    std::set<int> serials;
    int nursing = 0, special = 0;
    for (const Row& r : staff) {
        // The numeric TAJ loses leading zeros; the program pads it back.
        const QString taj = kozos::balratolt(QString::number(r.get("TAJ").toLongLong()), 9, QStringLiteral("0"));
        EXPECT_TRUE(kozos::tajjo(taj)) << taj.toStdString();
        tajs.insert(taj);
        // SSORSZAM must be unique per staff row, as the set size checked below shows.
        serials.insert(r.n("SSORSZAM"));
        EXPECT_EQ(r.s("INTKOD"), demo::providerCode());
        EXPECT_EQ(r.n("OSSZO"), r.n("SZAKAPO") + r.n("SZAKIRO"));
        EXPECT_GT(r.n("OSSZO"), 0);
        // Counts rows with any nursing hours and rows with any SZAKIRO hours. One row may count
        // toward both.
        nursing += r.n("SZAKAPO") > 0;
        special += r.n("SZAKIRO") > 0;
        EXPECT_FALSE(r.blank("KEZD"));
        if (!r.blank("VEG")) {
            EXPECT_GT(r.d("VEG"), r.d("KEZD"));
        }
    }
    EXPECT_EQ(tajs.size(), staff.size());
    EXPECT_EQ(serials.size(), staff.size());
    EXPECT_GT(nursing, special);
    EXPECT_GE(special, 3); // physiotherapy, physical therapy and speech therapy
}

TEST_F(FundFilesContent, BnoListHasHundredsOfUniqueCodesWithHungarianNames) {
    const auto bno = rows("Bnotorzs.dbf");
    EXPECT_GE(bno.size(), 200u);
    std::set<QString> codes;
    int z = 0, accented = 0;
    for (const Row& r : bno) {
        const QString code = r.s("KOD10");
        // A code is three to five characters and starts with an uppercase letter. At least twenty
        // start with Z.
        EXPECT_TRUE(code.size() >= 3 && code.size() <= 5 && code[0].isUpper()) << code.toStdString();
        codes.insert(code);
        z += code.startsWith(u'Z');
        const QString name = r.s("NEV");
        EXPECT_FALSE(name.isEmpty());
        // Counts names that contain any character beyond ASCII. More than half the names must have
        // one.
        accented += std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() > 0x7F; });
    }
    EXPECT_EQ(codes.size(), bno.size());
    EXPECT_GE(z, 20);
    EXPECT_GT(accented, int(bno.size()) / 2);
    // Code page 852 round trip of the letters a Latin-1 encoding would lose.
    EXPECT_TRUE(std::any_of(bno.begin(), bno.end(), [](const Row& r) { return r.s("NEV").contains(u'ő'); }));
}

TEST_F(FundFilesContent, ProviderAreasAndSitesReferToKnownSettlements) {
    const auto part = rows("Part.dbf");
    // The provider table holds exactly one row. Its seat HELY must be served by at least one area
    // or site row.
    ASSERT_EQ(part.size(), 1u);
    EXPECT_EQ(part[0].s("INTKOD"), demo::providerCode());
    EXPECT_FALSE(part[0].s("INTE").isEmpty());
    std::map<QString, QString> settlements;
    for (const Row& r : rows("Telepul.dbf")) {
        EXPECT_EQ(r.s("KOZIGKOD").size(), 7);
        // emplace reports false on a repeated key, so a duplicate settlement code fails here.
        EXPECT_TRUE(settlements.emplace(r.s("KOZIGKOD"), r.s("HELYNEV")).second) << "duplicate settlement code";
    }
    bool seatServed = false;
    for (const char* file : {"Terulet.dbf", "Thely.dbf"}) {
        for (const Row& r : rows(file)) {
            // Each area and site row must name a known settlement, spelt exactly as Telepul spells
            // it.
            ASSERT_TRUE(settlements.count(r.s("KOZIGKOD"))) << file;
            EXPECT_EQ(settlements[r.s("KOZIGKOD")], r.s("HELYNEV"));
            EXPECT_GT(r.n("TSORSZAM"), 0);
            seatServed |= r.s("HELYNEV") == part[0].s("HELY");
        }
    }
    EXPECT_TRUE(seatServed);
}

// The check digit is the sum of the eight body digits, weighted 3, 7, 3, 7 and so on from the
// left, modulo ten. For 42, padded to 00000042, that is 4·3 + 2·7 = 26, giving 6.
TEST(Taj, CheckDigitIsTheWeightedSumModuloTen) {
    EXPECT_EQ(demo::tajWithCheckDigit(12345678), QStringLiteral("123456788")); // 3+14+9+28+15+42+21+56 = 188
    EXPECT_EQ(demo::tajWithCheckDigit(42), QStringLiteral("000000426"));       // leading zeros kept
    for (uint32_t body : {0u, 7u, 10000000u, 31415926u, 99999999u}) {
        const QString taj = demo::tajWithCheckDigit(body);
        ASSERT_EQ(taj.size(), 9);
        EXPECT_TRUE(kozos::tajjo(taj)) << taj.toStdString();
        QString wrong = taj;
        // Raising the last digit by one, with 9 wrapping to 0, must make tajjo reject the number,
        // so the check digit really is checked.
        wrong[8] = QChar(u'0' + (taj[8].unicode() - u'0' + 1) % 10);
        EXPECT_FALSE(kozos::tajjo(wrong)) << wrong.toStdString();
    }
}

// With no end period, the last period is the month before today. The span runs twelve months per
// year: 2024.03.15 with one year gives 2024.02 back to 2023.03, and two years from 2024.01.02 give
// 2023.12 back to 2022.01. Zero years still gives twelve months.
TEST(Options, PeriodsFollowTodayAndTheCurrentLayout) {
    const struct {
        QDate today;
        int years;
        const char* until;
        const char* last;
        const char* first;
    } cases[] = {
        {QDate(2024, 3, 15), 1, "", "2024.02", "2023.03"},
        {QDate(2024, 1, 2), 2, "", "2023.12", "2022.01"},
        {QDate(2024, 3, 15), 20, "2016.02", "2016.02", "2005.02"}, // no sheet before the current layout
        {QDate(2024, 3, 15), 0, "2016.02", "2016.02", "2015.03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.until);
        // FixedToday pins the clock for this iteration only, so each case sees its own date.
        appclock::FixedToday today(c.today);
        demo::Options o = until(c.until);
        o.years = c.years;
        EXPECT_EQ(demo::lastPeriod(o), latin(c.last));
        EXPECT_EQ(demo::firstPeriod(o), latin(c.first));
    }
}

// Rejected cases: month 13, a dash separator, a two-digit year, negative years, zero sheets per
// month, and an end before 2005.
TEST(Options, RejectsWhatCannotBeGenerated) {
    testsupport::TempDir dir;
    const struct {
        const char* until;
        int years;
        int sheets;
    } cases[] = {{"2025.13", 1, 10},  {"2025-06", 1, 10}, {"25.06", 1, 10},
                 {"2025.06", -1, 10}, {"2025.06", 1, 0},  {"2004.12", 1, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.until);
        demo::Options o = until(c.until);
        o.years = c.years;
        o.sheetsPerMonth = c.sheets;
        EXPECT_THROW(demo::writeHome(dir.path(), o), std::invalid_argument);
    }
    // After every rejection the home must hold nothing at all, not even a DATA directory.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(Home, WithoutYearsHoldsTheFundFilesOnly) {
    testsupport::TempDir dir;
    const demo::Summary s = demo::writeHome(dir.path(), until("2025.06"));
    EXPECT_EQ(s.sheets, 0);
    // Listed in name order, DATA must hold exactly the fund's seven files, with no owned tables
    // and no .mdx files.
    QStringList files = QDir(dir.file(QStringLiteral("DATA"))).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files,
              QStringList({QStringLiteral("Bnotorzs.dbf"), QStringLiteral("Part.dbf"), QStringLiteral("Szerz.dbf"),
                           QStringLiteral("Szolgsz.dbf"), QStringLiteral("Telepul.dbf"), QStringLiteral("Terulet.dbf"),
                           QStringLiteral("Thely.dbf")}));
}

} // namespace
