// Which recorded sheets open for correction, and how a stored sheet comes back into the entry form.

#include "opsfixture.h"

#include "sheetregister/betoltes.h"
#include "sheetregister/modositas.h"

#include <gtest/gtest.h>

namespace {

using namespace opstest;
using betoltes::Cel;

// One row of the admission table. elkuldve is the sheet's dispatch mark, idoszak its period and
// today the date of the check. refusal is an empty string when the sheet may be opened; otherwise
// it is one of "nemAz", "ruk" or "korr", which the loop maps to the full message.
struct AdmissionCase {
    const char* elkuldve;
    const char* idoszak;
    QDate today;
    const char* refusal; // empty: admitted
};

// The current period is fixed at 2024.03 in the call below. A dispatch mark of "xxxx.xx" is
// refused with the ruk text whatever the period. A sheet that is unsent or marked "YY" opens only
// for period 2024.03. For sent sheets, the expected dates match holding the sheet's own period
// against korrekciosHatar(today). A 2024.01 sheet sent in 2024.03 opens on 2024.06.10, when the
// limit is 2024.01. It is refused on 2024.07.01, when the limit is 2024.02.
TEST(Modositas, AdmissionTableInCurrentPeriod202403) {
    const QString korr = s("Korrekciós időn kívül! Nem javítható!");
    const QString nemAz = s("Nem az elszámolási időszak lapja! Nem javítható!");
    const QString ruk = s("RUK-től visszakapott adat! Nem javítható!");
    const AdmissionCase cases[] = {
        {"", "2024.03", {2024, 4, 20}, ""},
        {"", "2024.02", {2024, 4, 20}, "nemAz"},
        {"xxxx.xx", "2024.03", {2024, 4, 20}, "ruk"},
        {"xxxx.xx", "2023.01", {2024, 4, 20}, "ruk"},
        // sent with this period's dispatch: any period within the correction limit
        {"2024.03", "2024.01", {2024, 6, 10}, ""},
        {"2024.03", "2024.01", {2024, 7, 1}, "korr"},
        // a sheet of this period sent with another dispatch
        {"2024.02", "2024.03", {2024, 8, 31}, ""},
        {"2024.02", "2024.03", {2024, 9, 1}, "korr"},
        {"2024.02", "2024.02", {2024, 4, 20}, "nemAz"},
        {"YY", "2024.03", {2024, 12, 1}, ""},
        {"YY", "2024.02", {2024, 4, 20}, "nemAz"},
    };
    for (const auto& c : cases) {
        // All cases share one test body, so the trace labels each failure with its inputs.
        SCOPED_TRACE(std::string(c.elkuldve) + " " + c.idoszak + " " + c.today.toString().toStdString());
        // tiltas returns an empty optional to admit the sheet, or the refusal text. Its arguments
        // are the dispatch mark, the sheet's period, the current period and today.
        const auto got = modositas::tiltas(QString::fromLatin1(c.elkuldve), QString::fromLatin1(c.idoszak),
                                           QStringLiteral("2024.03"), c.today);
        const std::string want = c.refusal;
        // gtest evaluates the streamed message only when the check fails, that is when got holds a
        // value, so the dereference prints the unexpected refusal.
        if (want.empty())
            EXPECT_FALSE(got.has_value()) << got->toStdString();
        else
            EXPECT_EQ(got.value_or(QString()), want == "ruk" ? ruk : want == "korr" ? korr : nemAz);
    }
}

// Each month counts back from today's month. 2010.12 minus four months is 2010.08. 2011.01 minus
// five months is also 2010.08. 2024.07 minus five months is 2024.02.
TEST(Modositas, CorrectionLimitIsFourMonthsBefore2011AndFiveFrom2011) {
    EXPECT_EQ(modositas::korrekciosHatar(QDate(2010, 12, 31)), QStringLiteral("2010.08"));
    EXPECT_EQ(modositas::korrekciosHatar(QDate(2011, 1, 1)), QStringLiteral("2010.08"));
    EXPECT_EQ(modositas::korrekciosHatar(QDate(2024, 7, 31)), QStringLiteral("2024.02"));
}

// Two sheets share serial 00012 in 2024.05: the full invoice with visits on days 2, 9 and 30, and
// partial B with visits on days 4, 9 and 31. The LAP fields, patient row and doctor row set here
// are what the view test reads back.
class Betoltes : public OpsTest {
protected:
    void SetUp() override {
        OpsTest::SetUp();
        usePeriod(QStringLiteral("2024.05"));
        // The sheet arguments are the period, the serial, the partial letter and the visit days.
        // elszam is set before store so that it is written with the sheet.
        sheettest::Stored full = sheettest::sheet("2024.05", "00012", "", {2, 9, 30});
        full.elszam = 3;
        store(full);
        // A partial invoice with the same serial number in the same period: none of its visits are the
        // full invoice's.
        store(sheettest::sheet("2024.05", "00012", "B", {4, 9, 31}));
        // BNOFO is a code that has a name, while BNOROV has none, so the view shows one name and
        // one empty field. ORVOSKOD matches the ORVOS row added below.
        setLap(key("2024.05", "00012"), {{"AZTIP", QStringLiteral("1")},
                                         {"TERKAT", QStringLiteral("01")},
                                         {"ALLAMP", QStringLiteral("HUN")},
                                         {"BNOFO", QStringLiteral("I6340")},
                                         {"BNOROV", QStringLiteral("X0000")},
                                         {"ORVOSKOD", QStringLiteral("12345")},
                                         {"TPOTL", QStringLiteral("I")},
                                         {"ELSZVIZ", 4},
                                         {"LEZDAT", QDate(2024, 5, 30)},
                                         {"TEVKODOK", QStringLiteral("1 2")}});
        // The birth date is stored as a QDate and comes back in the form as "1940.05.06".
        sheettest::insert(table("BETEG"), {{"TAJ", sheettest::kPatient},
                                           {"NEV", s("Kiss Ágnes")},
                                           {"CIME2", s("Fő utca 2.")},
                                           {"SZULI", QDate(1940, 5, 6)},
                                           {"NEME", QStringLiteral("N")}});
        sheettest::insert(table("ORVOS"), {{"ORVOSKOD", QStringLiteral("12345")}, {"ONEV", s("Dr. Fehér Béla")}});
    }
};

// Megtekint loads the sheet without changing it. Every day of May gets its date, but only days 2,
// 9 and 30 are complete. B's days 4 and 31 stay out, and day 9, which both sheets have, is counted
// once.
TEST_F(Betoltes, ViewShowsTheStoredSheetWithItsNamesAndOnlyItsOwnVisits) {
    // betolt returns an empty result when it refuses the sheet, as the last test shows.
    const auto lap = betoltes::betolt(*db, key("2024.05", "00012"), Cel::Megtekint, ctx.mIdoszak);
    ASSERT_TRUE(lap);
    EXPECT_EQ(lap->mod, lapadat::Mod::Megtekint);
    EXPECT_EQ(lap->m_sorsz(), QStringLiteral("00012"));
    EXPECT_EQ(lap->m_nev, s("Kiss Ágnes"));
    EXPECT_EQ(lap->m_szido, QStringLiteral("1940.05.06"));
    EXPECT_EQ(lap->bnem, 1);
    EXPECT_EQ(lap->m_terkat, QStringLiteral("01"));
    EXPECT_EQ(lap->bno4, s("Agyi infarctus"));
    EXPECT_EQ(lap->bno2, QString()) << "an unknown code leaves its name empty";
    EXPECT_EQ(lap->orv1, s("Dr. Fehér Béla"));
    // The next test shows that a sheet of 2024.04 gets an empty doctor type instead.
    EXPECT_EQ(lap->m_eorvtip, QStringLiteral("1")) << "blank ORVTIP after 2024.04";
    EXPECT_TRUE(lap->CB1);
    EXPECT_EQ(lap->m_elszam, QStringLiteral("3"));
    EXPECT_EQ(lap->m_lezdat, QStringLiteral("2024.05.30"));
    EXPECT_EQ(lap->m_szakvet, QStringLiteral("2024.05.01"));
    EXPECT_EQ(lap->m_elviz, QStringLiteral("14"));
    // tnap is the number of days in the sheet's month: 31 for May here, and 30 for the April sheet
    // in the next test.
    EXPECT_EQ(lap->tnap, 31);
    std::vector<int> visits;
    for (int d = 1; d <= 31; ++d) {
        // arg with width 2 and fill '0' pads the day, so day 2 gives "2024.05.02".
        EXPECT_EQ(lap->nap(d).apdat, QStringLiteral("2024.05.%1").arg(d, 2, 10, QLatin1Char('0')));
        if (lap->nap(d).teljes())
            visits.push_back(d);
    }
    EXPECT_EQ(visits, (std::vector<int>{2, 9, 30}));
    EXPECT_EQ(lap->nap(9).aptaj, sheettest::kNurse);
    EXPECT_EQ(lap->nap(9).ellt, QStringLiteral("2"));
    EXPECT_EQ(lap->CB2, 0);
    // vszam counts the three loaded visits. vszame equals the ELSZVIZ of 4 set in SetUp.
    EXPECT_EQ(lap->vszam, 3);
    EXPECT_EQ(lap->vszame, 4);
}

// The sheet's patient TAJ has no BETEG row, and its order row is removed. ORVTIP and TPOTL get
// values that differ from the fixture's. Loading for Modosit still succeeds and leaves the
// dependent controls empty or "0".
TEST_F(Betoltes, MissingPatientOrderRowAndOldDoctorTypeLeaveControlsEmpty) {
    usePeriod(QStringLiteral("2024.04"));
    store(sheettest::sheet("2024.04", "00003", "A", {5}, QStringLiteral("999999999")));
    setLap(key("2024.04", "00003", "A"), {{"ORVTIP", QStringLiteral("2")}, {"TPOTL", QStringLiteral("N")}});
    // recordCount() is the newest ELREND record, so this sheet loses its order row. Its szakvet
    // therefore comes back empty.
    table("ELREND").deleteRecord(table("ELREND").recordCount());
    const auto lap = betoltes::betolt(*db, key("2024.04", "00003", "A"), Cel::Modosit, ctx.mIdoszak);
    ASSERT_TRUE(lap);
    EXPECT_EQ(lap->mod, lapadat::Mod::Modosit);
    EXPECT_EQ(lap->m_sorsz(), QStringLiteral("00003A"));
    EXPECT_EQ(lap->m_taj, QStringLiteral("999999999"));
    EXPECT_EQ(lap->m_nev, QString());
    EXPECT_EQ(lap->bnem, -1);
    EXPECT_FALSE(lap->betf);
    EXPECT_FALSE(lap->CB1);
    // Unlike the 2024.05 sheet, a stored ORVTIP of "2" on a 2024.04 sheet still shows no doctor
    // type.
    EXPECT_EQ(lap->m_eorvtip, QString()) << "2024.04 has no doctor type";
    EXPECT_EQ(lap->m_elviz, QStringLiteral("0"));
    EXPECT_EQ(lap->m_engszam, QStringLiteral("0"));
    EXPECT_EQ(lap->m_szakvet, QString());
    EXPECT_EQ(lap->tnap, 30);
}

// Record 1 of ELREND gets the ordering doctor "00000". Modosit shows that field empty, while
// Megtekint keeps the stored value.
TEST_F(Betoltes, OrderingDoctor00000IsShownEmptyOnlyForModification) {
    dbf::Table& elrend = table("ELREND");
    // Records are numbered from 1. The same numbering lets deleteRecord(recordCount()) elsewhere
    // reach the last record.
    elrend.updateRecord(1, {{elrend.requireField(u"JORVKOD"), QStringLiteral("00000")}});
    EXPECT_EQ(betoltes::betolt(*db, key("2024.05", "00012"), Cel::Modosit, ctx.mIdoszak)->m_jorv, QString());
    EXPECT_EQ(betoltes::betolt(*db, key("2024.05", "00012"), Cel::Megtekint, ctx.mIdoszak)->m_jorv,
              QStringLiteral("00000"));
}

// The sheet is from 2015.12 with TERKAT "02", and the current period is 2016.01. The view shows no
// territory, while modification shows the stored "02".
TEST_F(Betoltes, TerritoryFieldsFollowTheSheetInTheViewAndTheCurrentPeriodInModification) {
    usePeriod(QStringLiteral("2015.12"));
    store(sheettest::sheet("2015.12", "00001", "", {1}));
    setLap(key("2015.12", "00001"), {{"TERKAT", QStringLiteral("02")}});
    EXPECT_EQ(betoltes::betolt(*db, key("2015.12", "00001"), Cel::Megtekint, QStringLiteral("2016.01"))->m_terkat,
              QString());
    EXPECT_EQ(betoltes::betolt(*db, key("2015.12", "00001"), Cel::Modosit, QStringLiteral("2016.01"))->m_terkat,
              QStringLiteral("02"));
}

// Both 2005 sheets lose their order rows. Only the 2005.01 sheet is refused, with one message. The
// 2005.02 sheet still loads and adds no message.
TEST_F(Betoltes, ViewOfAnOldSheetWithoutOrderRowIsRefused) {
    store(sheettest::sheet("2005.01", "00001", "", {1}));
    store(sheettest::sheet("2005.02", "00001", "", {1}));
    dbf::Table& elrend = table("ELREND");
    // A deleted dbf record keeps being counted until the table is packed. recordCount() is
    // therefore unchanged after the first delete, and recordCount()-1 reaches the record before
    // the last.
    elrend.deleteRecord(elrend.recordCount());
    elrend.deleteRecord(elrend.recordCount() - 1);
    EXPECT_FALSE(betoltes::betolt(*db, key("2005.01", "00001"), Cel::Megtekint, ctx.mIdoszak));
    EXPECT_EQ(texts(), QStringList{s("Hibás a teljes lap, nincs elrendelés adat!")});
    EXPECT_TRUE(betoltes::betolt(*db, key("2005.02", "00001"), Cel::Megtekint, ctx.mIdoszak));
    EXPECT_EQ(texts().size(), 1);
}

} // namespace
