/*
 * Tests lapment's saving against the fixture's real database. A new sheet fills LAP, ELREND, LAPB,
 * BETEG and ORVOS; refused, declined or duplicate saves write nothing; a modification replaces the
 * sheet's visits; dispatch fields are handled after a closed period; the doctor type depends on
 * the period; and the full-episode flag spans partial invoices. The save helper queues a "yes"
 * before each ment call because saving asks for confirmation. TearDown rejects an unused answer,
 * so a save that stops before asking calls ment directly.
 */
#include "fixture.h"

#include "sheetlogic/lapment.h"
#include "support/printing.h"

#include <gtest/gtest.h>

namespace {

using lapment::Eredmeny;
using sheettest::s;

class Save : public sheettest::SheetTest {
protected:
    // Queues the confirming "yes" that ment's question will consume.
    Eredmeny save(lapadat::Lap& lap) {
        messages.answer(true);
        return lapment::ment(ctx, lap);
    }
    // Columns come in a fixed order, indexed from 0 (date) to 6 (elido), with rows sorted by visit
    // date.
    std::vector<std::vector<QString>> visits(const QString& sorsz = QStringLiteral("00001")) {
        return select(QStringLiteral("select apdatum,elltip,tevkod,aptaj,onkep,vizitdb,elido from lapb "
                                     "where sorsz=?1 order by apdatum"),
                      {sorsz});
    }
};

// The expected rows show the nationality upper-cased to "HUN", the frequency cut to ELREND's field
// width, TPOTL "N", and APNAP 0 even though a day text was given. Both doctors reach ORVOS.
TEST_F(Save, NewSheetWritesEveryTable) {
    lapadat::Lap lap = validSheet();
    lap.m_jorv = QStringLiteral("54321");
    lap.orv2 = s("Dr. Kék Ida");
    lap.m_fekdat = QStringLiteral("2024.02.20"); // no inpatient diagnosis: neither date nor days are stored
    lap.m_fapnap = QStringLiteral("x");
    lap.m_gyak = QStringLiteral("hetente háromszor, reggel");
    // On failure, the joined messages explain why the save was refused.
    ASSERT_EQ(save(lap), Eredmeny::Mentve) << texts().join(u'|').toStdString();
    EXPECT_EQ(texts(), QStringList{s("Adatok ellenőrzése rendben! Elmenthetők ?")});

    EXPECT_EQ(select(QStringLiteral("select idoszak,intkod,finkod,sorsz,resz,taj,elb,apnap,szviz,elszam,allamp,"
                                    "tevkodok,tpotl,elkuldve,modtipus,orvtip from lap")),
              (std::vector<std::vector<QString>>{{"2024.03", "9876", ctx.v_finkod, "00001", "", sheettest::kPatient, "",
                                                  "0", "3", "1", "HUN", "1 2 3a", "N", "", "", ""}}));
    EXPECT_EQ(select(QStringLiteral("select jorvkod,elrend,szakvet,gyak,elvizdb,engszam,engdat from elrend")),
              (std::vector<std::vector<QString>>{
                  {"54321", "2024.03.01", "2024.03.02", s("hetente háromsz"), "14", "0", ""}}));
    EXPECT_EQ(visits(), (std::vector<std::vector<QString>>{{"2024.03.03", "2", "1", sheettest::kNurse, "1", "1", ""},
                                                           {"2024.03.05", "2", "1", sheettest::kNurse, "1", "1", ""},
                                                           {"2024.03.07", "2", "1", sheettest::kNurse, "1", "1", ""}}));
    EXPECT_EQ(
        select(QStringLiteral("select taj,nev,neme,szuli,cime1,aztip from beteg")),
        (std::vector<std::vector<QString>>{{sheettest::kPatient, s("Kiss Ágnes"), "N", "1940.05.06", s("Vác"), "1"}}));
    EXPECT_EQ(select(QStringLiteral("select orvoskod,onev from orvos order by orvoskod")),
              (std::vector<std::vector<QString>>{{"12345", s("Dr. Fehér Béla")}, {"54321", s("Dr. Kék Ida")}}));
}

// An empty name fails validation before any question is asked, so ment is called directly. Listed
// fields are separated by \r.
TEST_F(Save, RefusedAnsweredNoOrDuplicateWritesNothing) {
    lapadat::Lap lap = validSheet();
    lap.m_nev.clear();
    EXPECT_EQ(lapment::ment(ctx, lap), Eredmeny::Hibas);
    EXPECT_EQ(texts(), (QStringList{s("A következő mezők kitöltése kötelező:\rBeteg neve\r"),
                                    s("Hibás adatok miatt az elszámolási lap nem menthető!!")}));

    lap = validSheet();
    // Answering "no" to the confirmation returns Megse and leaves LAP empty.
    messages.answer(false);
    EXPECT_EQ(lapment::ment(ctx, lap), Eredmeny::Megse);
    EXPECT_TRUE(select(QStringLiteral("select * from lap")).empty());

    // A stored sheet with the same period, serial number and part but another patient counts as
    // existing. The queued "yes" must still be used, so the confirmation is asked before the
    // duplicate is reported. BETEG stays empty.
    store(sheettest::sheet("2024.03", "00001", "", {20}, QStringLiteral("999999990")));
    messages.clear();
    EXPECT_EQ(save(lap), Eredmeny::Letezik);
    EXPECT_EQ(texts().last(), s("Már létezik ez a lap, így újként nem menthető!"));
    EXPECT_EQ(select(QStringLiteral("select count(*) from lap")), (std::vector<std::vector<QString>>{{"1"}}));
    EXPECT_TRUE(select(QStringLiteral("select * from beteg")).empty());
}

// Five visits become three: the old rows of the sheet are all replaced, wherever they lie in the table,
// and the fund's accounting period stays with its day.
TEST_F(Save, ModifiedSheetKeepsExactlyItsNewVisits) {
    lapadat::Lap lap = validSheet(QStringLiteral("00001"), {}, {3, 5, 7, 9, 11});
    ASSERT_EQ(save(lap), Eredmeny::Mentve);
    // Rows of another sheet in between, and the fund's result on two visits.
    store(sheettest::sheet("2024.03", "00002", "", {4, 6}, QStringLiteral("999999990")));
    // LAPB records 2 and 4 are the visits on days 5 and 9 from the first save; giving them an
    // ELIDO lets the test check that it survives.
    table("LAPB").updateRecord(2, {{table("LAPB").fieldIndex(u"ELIDO"), QStringLiteral("2024.04")}});
    table("LAPB").updateRecord(4, {{table("LAPB").fieldIndex(u"ELIDO"), QStringLiteral("2024.04")}});
    // Days 5 and 9 remain and keep their ELIDO, day 12 is new with none, and days 3, 7 and 11
    // disappear.
    lapadat::Lap changed = validSheet(QStringLiteral("00001"), {}, {5, 9, 12});
    changed.mod = lapadat::Mod::Modosit;
    changed.m_elszam = QStringLiteral("1");
    messages.clear();
    ASSERT_EQ(save(changed), Eredmeny::Mentve) << texts().join(u'|').toStdString();
    const auto rows = visits();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], QStringLiteral("2024.03.05"));
    EXPECT_EQ(rows[0][6], QStringLiteral("2024.04"));
    EXPECT_EQ(rows[1][0], QStringLiteral("2024.03.09"));
    EXPECT_EQ(rows[1][6], QStringLiteral("2024.04"));
    EXPECT_EQ(rows[2][0], QStringLiteral("2024.03.12"));
    EXPECT_EQ(rows[2][6], QString());
    // The other sheet's rows are untouched, and ELREND keeps one row per sheet.
    EXPECT_EQ(visits(QStringLiteral("00002")).size(), 2u);
    EXPECT_EQ(select(QStringLiteral("select count(*),max(szviz) from lap where sorsz='00001'")),
              (std::vector<std::vector<QString>>{{"1", "3"}}));
    EXPECT_EQ(select(QStringLiteral("select count(*) from elrend")), (std::vector<std::vector<QString>>{{"2"}}));
}

TEST_F(Save, CorrectionOfAClosedPeriod) {
    // Period 2024.03 closed on 2024.04.05.
    sheettest::insert(table("ZARAS"), {{"IDOSZAK", QStringLiteral("2024.03")}, {"ZARAS", QDate(2024, 4, 5)}});
    const struct {
        QDate today;
        const char* elkuldve;
        const char* modtipus;
    } cases[] = {
        {QDate(2024, 4, 8), "", ""},
        {QDate(2024, 4, 10), "", ""},
        {QDate(2024, 4, 11), "YY", "K"},
        {QDate(2024, 5, 2), "YY", "K"},
    };
    lapadat::Lap lap = validSheet();
    ASSERT_EQ(save(lap), Eredmeny::Mentve);
    lap.mod = lapadat::Mod::Modosit;
    for (const auto& c : cases) {
        // The guard overrides the fixture's date only for this iteration.
        appclock::FixedToday day(c.today);
        table("LAP").updateRecord(1, {{table("LAP").fieldIndex(u"ELKULDVE"), QStringLiteral("2024.03")}});
        ASSERT_EQ(save(lap), Eredmeny::Mentve) << texts().join(u'|').toStdString();
        EXPECT_EQ(select(QStringLiteral("select elkuldve,modtipus from lap")),
                  (std::vector<std::vector<QString>>{{s(c.elkuldve), s(c.modtipus)}}))
            << c.today.toString().toStdString();
    }
    // korrekcio is false both for a period without a ZARAS row and for a row without a close date.
    EXPECT_FALSE(lapment::korrekcio(*db, QStringLiteral("2024.02"), QDate(2024, 6, 1))); // never closed
    sheettest::insert(table("ZARAS"), {{"IDOSZAK", QStringLiteral("2024.02")}});
    EXPECT_FALSE(lapment::korrekcio(*db, QStringLiteral("2024.02"), QDate(2024, 6, 1))); // no close date
}

// Only a sheet the fund was sent becomes a correction; a never-sent sheet stays a late sheet, and a
// cancellation not yet sent stays a cancellation, with a word to the clerk.
TEST_F(Save, DispatchStateAfterAModification) {
    sheettest::insert(table("ZARAS"), {{"IDOSZAK", QStringLiteral("2024.03")}, {"ZARAS", QDate(2024, 4, 5)}});
    const QString kept = s("A lap sztornózása még nincs elküldve: a módosított lap is sztornózva marad!");
    const struct {
        QDate today;
        const char* elkuldve;
        const char* modtipus;
        const char* wantElkuldve;
        const char* wantModtipus;
        bool told;
    } cases[] = {
        {QDate(2024, 5, 2), "2024.03", "", "YY", "K", false}, {QDate(2024, 5, 2), "", "", "", "", false},
        {QDate(2024, 5, 2), "YY", "K", "YY", "K", false},     {QDate(2024, 5, 2), "YY", "S", "YY", "S", true},
        {QDate(2024, 4, 8), "YY", "S", "YY", "S", true}, // inside the days after the close as well
        {QDate(2024, 4, 8), "2024.03", "", "", "", false},
    };
    // Sheet n is LAP record n and has visits on days 4n to 4n+2. The modification adds day 4n+3,
    // so SZVIZ becomes 4; at n=6 the days run 24 to 27.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today.toString().toStdString() + " " + c.elkuldve + "/" + c.modtipus);
        // A sheet of its own for each case, on days of its own.
        const QString sorsz = QStringLiteral("%1").arg(++n, 5, 10, QLatin1Char('0'));
        const auto visit = [](lapadat::Lap& lap, int day) {
            lap.nap(day).ellt = QStringLiteral("2");
            lap.nap(day).tevk = QStringLiteral("1");
            lap.nap(day).aptaj = sheettest::kNurse;
        };
        lapadat::Lap lap = validSheet(sorsz, {}, {});
        for (const int d : {4 * n, 4 * n + 1, 4 * n + 2})
            visit(lap, d);
        ASSERT_EQ(save(lap), Eredmeny::Mentve) << texts().join(u'|').toStdString();
        dbf::Table& lapTable = table("LAP");
        lapTable.updateRecord(uint32_t(n), {{lapTable.fieldIndex(u"ELKULDVE"), s(c.elkuldve)},
                                            {lapTable.fieldIndex(u"MODTIPUS"), s(c.modtipus)}});
        // The first save above still runs under the fixture's date; only the modification uses the
        // case's date.
        appclock::FixedToday day(c.today);
        lap.mod = lapadat::Mod::Modosit;
        visit(lap, 4 * n + 3);
        messages.clear();
        ASSERT_EQ(save(lap), Eredmeny::Mentve) << texts().join(u'|').toStdString();
        EXPECT_EQ(select(QStringLiteral("select elkuldve,modtipus,szviz from lap where sorsz=?1"), {sorsz}),
                  (std::vector<std::vector<QString>>{{s(c.wantElkuldve), s(c.wantModtipus), "4"}}));
        EXPECT_EQ(texts().contains(kept), c.told) << texts().join(u'|').toStdString();
    }
}

// Each period gets its own serial number. Only 2024.05 stores the doctor type. The code 00000 is
// entered in ORVOS once across both saves, and the second doctor goes only to ELREND's JORVKOD.
TEST_F(Save, DoctorTypeFrom202405AndNoProposingDoctorAfter00000) {
    for (const char* period : {"2024.04", "2024.05"}) {
        usePeriod(s(period));
        lapadat::Lap lap =
            validSheet(period == QLatin1String("2024.04") ? QStringLiteral("00001") : QStringLiteral("00002"));
        lap.m_eorvtip = QStringLiteral("2");
        lap.m_eorv = QStringLiteral("00000");
        lap.m_jorv = QStringLiteral("77777");
        lap.orv2 = s("Dr. Sárga Ede");
        lap.nap(3).aptaj = lap.nap(5).aptaj = lap.nap(7).aptaj = sheettest::kNurse;
        lap.m_elszam = period == QLatin1String("2024.04") ? QStringLiteral("1") : QStringLiteral("2");
        ASSERT_EQ(save(lap), Eredmeny::Mentve) << texts().join(u'|').toStdString();
    }
    EXPECT_EQ(select(QStringLiteral("select idoszak,orvtip from lap order by idoszak")),
              (std::vector<std::vector<QString>>{{"2024.04", ""}, {"2024.05", "2"}}));
    EXPECT_EQ(select(QStringLiteral("select orvoskod from orvos")), (std::vector<std::vector<QString>>{{"00000"}}));
    EXPECT_EQ(select(QStringLiteral("select jorvkod from elrend where idoszak='2024.05'")),
              (std::vector<std::vector<QString>>{{"77777"}}));
}

// Partial invoices of one serial number are full together at exactly 14 visits; serial numbers restart
// every year, so the same number of another year is a different episode, and a filter on the shared
// table changes nothing.
TEST_F(Save, FullEpisodeFlag) {
    // Part A of 2023.11 has 14 visits, and telenez marks it full. Part A of 2024.02 reuses serial
    // 00004 with 10 visits, while the filter on LAP shows only part A rows.
    usePeriod(QStringLiteral("2023.11"));
    store(sheettest::sheet("2023.11", "00004", "A", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
                           QStringLiteral("999999990")));
    lapment::telenez(*db, QStringLiteral("00004"), QStringLiteral("2023.11"), {});
    store(sheettest::sheet("2024.02", "00004", "A", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    dbf::Table& lapTable = table("LAP");
    lapTable.setFilter(QStringLiteral("resz='A'"));
    lapTable.setFiltered(true);
    // Part B with 4 visits makes 10+4=14, so both 2024 parts are marked. Modifying it down to 3
    // makes 13, and both marks are removed. 2023.11 keeps its mark throughout.
    for (const int visitsOnB : {4, 3}) {
        usePeriod(QStringLiteral("2024.03"));
        lapadat::Lap lap = validSheet(QStringLiteral("00004"), QStringLiteral("B"), {});
        for (int d = 1; d <= visitsOnB; ++d) {
            lap.nap(d + 2).ellt = QStringLiteral("2");
            lap.nap(d + 2).tevk = QStringLiteral("1");
            lap.nap(d + 2).aptaj = sheettest::kNurse;
        }
        lap.m_elszviz = QStringLiteral("10");
        if (visitsOnB == 3)
            lap.mod = lapadat::Mod::Modosit;
        ASSERT_EQ(save(lap), Eredmeny::Mentve) << texts().join(u'|').toStdString();
        const QString mark = visitsOnB == 4 ? QStringLiteral("*") : QString();
        EXPECT_EQ(
            select(QStringLiteral("select idoszak,resz,tele from lap order by idoszak,resz")),
            (std::vector<std::vector<QString>>{{"2023.11", "A", "*"}, {"2024.02", "A", mark}, {"2024.03", "B", mark}}))
            << visitsOnB;
    }
    // Called with "S", telenez clears the 2023.11 flag that the earlier call set.
    lapment::telenez(*db, QStringLiteral("00004"), QStringLiteral("2023.11"), QStringLiteral("S"));
    EXPECT_EQ(select(QStringLiteral("select tele from lap where idoszak='2023.11'")),
              (std::vector<std::vector<QString>>{{""}}));
}

} // namespace
