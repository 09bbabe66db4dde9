/*
 * Tests the sheet checks in oldal1, oldal2, oldal3 and lapell against the fixture's database. Each
 * test starts from validSheet, stores other sheets with store(sheettest::sheet(...)), and calls
 * one check. It then compares the check's boolean or Kilepes result, the fields the check
 * rewrites, the returned focus name and the collected texts(). Table-driven tests that store rows
 * call SetUp and TearDown per case so stored sheets do not leak between cases; the others only
 * call messages.clear(). Answers queued with messages.answer are used, in order, by the questions
 * a check asks.
 */
#include "fixture.h"

#include "sheetlogic/lapell.h"
#include "sheetlogic/oldal1.h"
#include "sheetlogic/oldal2.h"
#include "sheetlogic/oldal3.h"
#include "support/printing.h"

#include <gtest/gtest.h>

namespace {

using sheettest::s;

// Adds nothing to SheetTest, so every test here uses its ctx, messages, store, usePeriod and
// validSheet.
class Checks : public sheettest::SheetTest {};

// Expected whenever the typed order number is more than one above the earlier sheet's; with no
// earlier sheet only 1 passes outside January.
const char* const kOrderUp = "Csak nagyobb lehet az elrendelés száma, mint az előző!";
// Asked only when the earlier sheet has a closing date and the typed number is not 1; the queued
// answer picks the outcome, as the fifth and sixth cases show.
const char* const kClosedQuestion = "Előző elszámolási lap lezárt. Kér 1-es elrendelést?";

// The order number against the patient's latest earlier sheet: dates compare as stored, so an earlier
// sheet of the same patient is found.
TEST_F(Checks, ElrendellOrderNumbers) {
    // With the earlier sheet at order 1, typing 2 passes and typing 3 fails, so the step is at
    // most one. Partial invoice A is checked like a whole sheet, but B skips the history.
    const struct {
        const char* period;
        const char* resz;
        bool previous; // a sheet of 2024.02 with order number 1
        // Sets lezdat on the earlier sheet; only then is the closed-sheet question asked.
        bool closed;
        const char* typed;
        std::vector<bool> answers;
        bool passes;
        // Stays as typed, except that a yes to the question resets it to 1 while the check still
        // passes.
        const char* after; // m_elszam afterwards
        QStringList messages;
    } cases[] = {
        {"2024.03", "", false, false, "1", {}, true, "1", {}},
        {"2024.03", "", false, false, "2", {}, false, "1", {s(kOrderUp)}},
        {"2024.03", "", true, false, "2", {}, true, "2", {}},
        {"2024.03", "", true, false, "3", {}, false, "2", {s(kOrderUp)}},
        {"2024.03", "", true, true, "3", {false}, true, "3", {s(kClosedQuestion)}},
        {"2024.03", "", true, true, "3", {true}, true, "1", {s(kClosedQuestion)}},
        {"2024.03", "", true, true, "1", {}, true, "1", {}},
        {"2024.03", "A", false, false, "2", {}, false, "1", {s(kOrderUp)}},
        {"2024.03", "B", false, false, "7", {}, true, "7", {}}, // later partial invoices: no history asked
        {"2024.01", "", false, false, "5", {}, true, "5", {}},  // January: any number but 0
        {"2024.03", "", false, false, "-1", {}, false, "-1", {s("Csak szám írható a mezőbe!")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.period) + c.resz + " typed " + c.typed);
        // Each case is rebuilt here and torn down at the end of the loop, because a case with
        // previous set stores a sheet that would otherwise be seen by the following cases.
        SetUp();
        if (c.previous) {
            // Period 2024.02 and start of care 2024.02.05 place this sheet before the checked
            // 2024.03 sheet of the same patient.
            sheettest::Stored prev = sheettest::sheet("2024.02", "00003", "", {10});
            prev.szakvet = QStringLiteral("2024.02.05");
            prev.lezdat = c.closed ? QStringLiteral("2024.02.28") : QString();
            store(prev);
        }
        usePeriod(s(c.period));
        lapadat::Lap lap = validSheet(QStringLiteral("00009"), s(c.resz));
        lap.m_elszam = s(c.typed);
        // Queued before the call because elrendell asks its question while it runs; an unused
        // answer would stay queued for the next case.
        for (const bool a : c.answers)
            messages.answer(a);
        EXPECT_EQ(oldal2::elrendell(ctx, lap, true), c.passes);
        EXPECT_EQ(lap.m_elszam, s(c.after));
        EXPECT_EQ(texts(), c.messages);
        TearDown();
    }
}

// From the fifth order on, more than 56 visits since the last closing need a permission number; with
// no closing date at all every earlier sheet counts.
TEST_F(Checks, EngszamellCountsVisitsSinceTheLastClosing) {
    const QString needed = s("A RUK engedélyszámát ki kell tölteni!");
    const struct {
        // Worked count: three later sheets give 3 × 14 = 42 visits. With a closing, 42 + 15 = 57 >
        // 56 needs the number, while 42 + 14 = 56 does not. Without one, the old 14 count too, so
        // 14 + 42 + 1 = 57 needs it and 14 + 42 + 0 = 56 passes.
        bool closedBefore; // an old closed sheet with 14 visits, before the counted ones
        int extra;         // visits on the last counted sheet
        QStringList messages;
    } cases[] = {{true, 15, {needed}}, {true, 14, {}}, {false, 1, {needed}}, {false, 0, {}}};
    for (const auto& c : cases) {
        SetUp();
        const std::vector<int> fourteen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
        sheettest::Stored old = sheettest::sheet("2023.06", "00001", "", fourteen);
        old.szakvet = QStringLiteral("2023.06.01");
        old.lezdat = c.closedBefore ? QStringLiteral("2023.06.30") : QString();
        store(old);
        // No closing date is set on these, so they always count.
        for (const char* p : {"2023.08", "2023.09", "2023.10"}) {
            sheettest::Stored later = sheettest::sheet(p, "00002", "", fourteen);
            later.szakvet = s(p) + QStringLiteral(".01");
            store(later);
        }
        std::vector<int> extra;
        for (int d = 1; d <= c.extra; ++d)
            extra.push_back(d);
        // Has no szakvet and is not closed; it adds the case's extra visits to the count. With
        // extra 0 it is stored with an empty grid.
        store(sheettest::sheet("2023.11", "00005", "", extra));
        lapadat::Lap lap = validSheet(QStringLiteral("00009"));
        // The fifth order, the first one for which the visit count is checked.
        lap.m_elszam = QStringLiteral("5");
        EXPECT_EQ(oldal2::engszamell(ctx, lap), c.messages.isEmpty()) << c.closedBefore << " " << c.extra;
        EXPECT_EQ(texts(), c.messages) << c.closedBefore << " " << c.extra;
        TearDown();
    }
}

// Serial numbers restart every year: an earlier sheet with the same number, or another sheet of the same
// period, is still an earlier sheet; only the checked sheet itself is left out, by its whole key.
TEST_F(Checks, EarlierSheetsAreLeftOutOnlyByTheirOwnKey) {
    const QString needed = s("A RUK engedélyszámát ki kell tölteni!");
    const QString overlap = s("A szakápolásba vétel kezdete időben átfedi az előző teljesítést!");
    const struct {
        // The loop below fills days to 15, adding 11 to 22 after 10, 20 and 29. With the three
        // 14-visit sheets that is 42 + 15 = 57 > 56 when counted and 42 when left out. Both start
        // dates, 20 and 15, fall on one of these days.
        const char* period; // of the other sheet, visits on the 10th, 20th and 29th (15 visits for the count)
        const char* sorsz;
        const char* start; // the checked sheet's start of care
        bool counted;
    } cases[] = {
        {"2023.12", "00005", "2023.12.20", true},  // the same number the year before
        {"2024.02", "00002", "2024.02.15", true},  // another sheet of the same period
        {"2024.02", "00005", "2024.02.15", false}, // the sheet itself
        {"2023.12", "00006", "2023.12.20", true},
    };
    const std::vector<int> fourteen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.period) + "/" + c.sorsz);
        SetUp();
        // Sets the period of the checked sheet 00005, so the third case's stored row has the same
        // period, number and partial letter.
        usePeriod(QStringLiteral("2024.02"));
        for (const char* p : {"2023.08", "2023.09", "2023.10"}) {
            // No szakvet or lezdat set: nothing closes the history, so all 42 visits count.
            sheettest::Stored earlier = sheettest::sheet(p, "00001", "", fourteen);
            store(earlier);
        }
        std::vector<int> days = {10, 20, 29};
        for (int d = 11; days.size() < 15; ++d)
            days.push_back(d);
        store(sheettest::sheet(c.period, c.sorsz, "", days));
        lapadat::Lap lap = validSheet(QStringLiteral("00005"));
        // A modification leaves out the stored copy of this same sheet; for a new sheet it would
        // count as another sheet.
        lap.mod = lapadat::Mod::Modosit;
        lap.m_elszam = QStringLiteral("5");
        EXPECT_EQ(oldal2::engszamell(ctx, lap), !c.counted);
        EXPECT_EQ(texts(), c.counted ? QStringList{needed} : QStringList{});
        // Cleared so the next texts() holds only szakvetell's message.
        messages.clear();
        lap.m_szakvet = s(c.start);
        // left(8) keeps "yyyy.MM." of the start, so 2023.12.20 gives 2023.12.01. The order date is
        // then never after the start, which szakvetell would report with its own message.
        lap.m_elrend = lap.m_szakvet.left(8) + QStringLiteral("01");
        EXPECT_EQ(oldal2::szakvetell(ctx, lap), !c.counted);
        EXPECT_EQ(texts(), c.counted ? QStringList{overlap} : QStringList{});
        TearDown();
    }
}

// "0" and "00" both count as no number: the date is emptied and the check passes with a notice.
// The blank date mask is left untouched when there is no number. A date before 1996.10.01 fails
// but stays in the field.
TEST_F(Checks, EngdatellComparesTheNumber) {
    const QString cleared = s("A RUK engedélyszám nincs kitöltve, a dátum is üres lesz!");
    const QString missing = s("A RUK engedélyszám ki van töltve, a dátumot is ki kell tölteni!");
    const struct {
        const char* number;
        const char* date;
        bool passes;
        const char* dateAfter;
        QStringList messages;
    } cases[] = {
        {"0", "2024.03.05", true, "", {cleared}},
        {"00", "2024.03.05", true, "", {cleared}},
        {"12", "", false, "", {missing}},
        {"12", "2024.03.05", true, "2024.03.05", {}},
        {"0", "    .  .  ", true, "    .  .  ", {}},
        {"12", "1996.09.30", false, "1996.09.30", {s("Hibás dátum! 1996.10.01 előtti nem lehet!")}},
    };
    // Nothing is stored, so only the messages are reset between cases.
    for (const auto& c : cases) {
        messages.clear();
        lapadat::Lap lap = validSheet();
        lap.m_engszam = s(c.number);
        lap.m_engdat = s(c.date);
        EXPECT_EQ(oldal2::engdatell(ctx, lap), c.passes) << c.number << " " << c.date;
        EXPECT_EQ(lap.m_engdat, s(c.dateAfter));
        EXPECT_EQ(texts(), c.messages) << c.number << " " << c.date;
    }
}

TEST_F(Checks, SzakvetellFindsTheStartInsideAnotherSheetsVisits) {
    const QString overlap = s("A szakápolásba vétel kezdete időben átfedi az előző teljesítést!");
    // Visits on days 10, 20 and 29 of 2024.02; a start on day 29 overlaps, while day 9, before the
    // first visit, and 03.01, after the last, do not.
    store(sheettest::sheet("2024.02", "00007", "", {10, 20, 29}));
    const struct {
        const char* start;
        QStringList messages;
    } cases[] = {{"2024.02.29", {overlap}}, {"2024.03.01", {}}, {"2024.02.09", {}}};
    for (const auto& c : cases) {
        messages.clear();
        lapadat::Lap lap = validSheet();
        // Fixed on the first of the month so it is never later than any of the starts tried.
        lap.m_elrend = QStringLiteral("2024.02.01");
        lap.m_szakvet = s(c.start);
        EXPECT_EQ(oldal2::szakvetell(ctx, lap), c.messages.isEmpty()) << c.start;
        EXPECT_EQ(texts(), c.messages) << c.start;
    }
    // The reverse order: an order date after the start of care fails. Only the first message is
    // compared, since later rules may add more.
    lapadat::Lap lap = validSheet();
    lap.m_szakvet = QStringLiteral("2024.02.29");
    lap.m_elrend = QStringLiteral("2024.03.01");
    messages.clear();
    EXPECT_FALSE(oldal2::szakvetell(ctx, lap));
    EXPECT_EQ(texts().first(), s("Nem lehet a szakápolásba vétel kezdete régebbi, mint az elrendelés!"));
}

// The code must appear in Etev: "1" is accepted inside "11", while "45" against "4 5" and "01"
// against "1  10 11" are not found. "3" alone is rejected, "9b" is rejected in 2024.03 but not in
// 2009.08, and an empty code passes.
TEST_F(Checks, MainActivityExit) {
    const QString notListed = s("A fő tevékenység nem szerepel a felsorolt tevékenységek között!");
    const struct {
        const char* period;
        const char* etev;
        const char* code;
        QStringList messages;
    } cases[] = {
        {"2024.03", "1 2 3a", "3a", {}},
        {"2024.03", "1 2 3a", "3", {s("A fô tevékenység kódnál a 3 nem állhat egyedül")}},
        {"2024.03", "  11", "1", {}}, // "1" inside "11"
        {"2024.03", "    4 5", "45", {notListed}},
        {"2024.03", "1  10 11", "01", {notListed}},
        {"2024.03", "9b", "9b", {s("A fô tevékenység nem lehet 9-es")}},
        {"2009.08", "9b", "9b", {}},
        {"2024.03", "1 2", "7", {notListed}},
        {"2024.03", "1 2", "", {}},
    };
    for (const auto& c : cases) {
        messages.clear();
        // Set per case because the rule on 9 depends on the period.
        usePeriod(s(c.period));
        lapadat::Lap lap = validSheet();
        lap.Etev = s(c.etev);
        lap.nap(3).tevk = s(c.code);
        // On failure the focus names the day's field, here "tevk3"; on success it is empty.
        const Kilepes k = oldal3::tevkExit(ctx, lap, 3);
        EXPECT_EQ(k.ok, c.messages.isEmpty()) << c.code;
        EXPECT_EQ(texts(), c.messages) << c.code;
        EXPECT_EQ(k.fokusz, k.ok ? QString() : QStringLiteral("tevk3"));
    }
}

TEST_F(Checks, CareTypeAndNurseExits) {
    lapadat::Lap lap = validSheet();
    // Day 1 comes before the start of care, so the first call reports it, empties it and focuses
    // ellt1. The second call then reaches day 3, whose 3 is outside the allowed set.
    lap.nap(1).ellt = QStringLiteral("2"); // before the start of care (2024.03.02)
    lap.nap(3).ellt = QStringLiteral("3");
    Kilepes k = oldal3::elltExit(lap);
    EXPECT_EQ(k.fokusz, QStringLiteral("ellt1"));
    EXPECT_EQ(lap.nap(1).ellt, QString());
    EXPECT_EQ(texts(), QStringList{s("Az ápolás dátuma nem lehet kisebb a szakápolásba vételnél!")});
    messages.clear();
    k = oldal3::elltExit(lap);
    EXPECT_EQ(k.fokusz, QStringLiteral("ellt3"));
    EXPECT_EQ(texts(), QStringList{s("Csak 2,4,5,6 írható a mezőbe!")});

    // aptajExit on day 9: care type 2 rejects code 11, type 5 requires it, an empty day must be
    // filled, and a nurse TAJ missing from the master table fails. Each failure focuses its own
    // field.
    const struct {
        const char* ellt;
        const char* tevk;
        const char* aptaj;
        const char* focus;
        const char* message;
    } cases[] = {
        {"2", "1", "123456788", "", nullptr},
        {"2", "11", "123456788", "tevk9", "A tevékenység kódja szakápolásnál nem lehet 11!"},
        {"5", "7", "123456788", "tevk9", "A tevékenység kódja szakirányú ellátásnál csak 11 lehet!"},
        {"5", "11", "123456788", "", nullptr},
        {"", "", "123456788", "ellt9", "A 9. napi adatokat ki kell tölteni!"},
        {"2", "1", "333333330", "aptaj9", "Nem szerepel az ápoló a törzsben!"},
    };
    for (const auto& c : cases) {
        messages.clear();
        lap = validSheet();
        // Replaces day 9 entirely but keeps its date, apdat, so only the care type, code and nurse
        // change.
        lap.nap(9) = {lap.nap(9).apdat, s(c.ellt), s(c.tevk), s(c.aptaj)};
        const oldal3::ApolKilepes a = oldal3::aptajExit(ctx, lap, 9);
        EXPECT_EQ(a.kilepes.ok, c.message == nullptr) << c.ellt << c.tevk << c.aptaj;
        EXPECT_EQ(a.kilepes.fokusz, s(c.focus));
        EXPECT_EQ(texts(), c.message ? QStringList{s(c.message)} : QStringList{});
        if (c.message == nullptr) {
            // After a successful exit the visit count is recounted and masol is set.
            EXPECT_EQ(lap.vszam, 4);
            EXPECT_TRUE(a.masol);
        }
    }
}

// Another sheet of the patient with a visit on the same day is an overlap; modifying a recorded sheet
// leaves out only that sheet's own rows, not every row of the period.
TEST_F(Checks, OverlapWithAnotherSheet) {
    // 00001 is the stored copy of the sheet checked below; 00002 alone has day 9.
    store(sheettest::sheet("2024.03", "00001", "", {3, 5}));
    store(sheettest::sheet("2024.03", "00002", "", {9}));
    lapadat::Lap lap = validSheet(QStringLiteral("00001"), {}, {3, 5, 9});
    lap.mod = lapadat::Mod::Modosit;
    // As a modification, days 3 and 5 match only its own rows and are left out, so day 9 is the
    // only overlap reported.
    EXPECT_FALSE(oldal3::napokell(ctx, lap));
    EXPECT_EQ(texts(), QStringList{s("Az ápolás dátuma 2024.03.09 időben átfed egy másik teljesítést")});
    messages.clear();
    lap.mod = lapadat::Mod::Uj; // as a new sheet, its stored twin overlaps on every day
    // atfedell returns true when the day is free; as a new sheet, the stored 00001 blocks day 3.
    EXPECT_FALSE(oldal3::atfedell(ctx, lap, QStringLiteral("2024.03.03")));
    EXPECT_TRUE(oldal3::atfedell(ctx, lap, QStringLiteral("2024.03.04")));
}

// A cancelled sheet's visit no longer blocks its day; a correction's still does.
TEST_F(Checks, CancelledVisitsDayCanBeRecordedAgain) {
    // Of the types tried, only "S" frees the day; an empty type, "K" and "L" still block it.
    const struct {
        const char* modtipus;
        bool free;
    } cases[] = {{"", false}, {"S", true}, {"K", false}, {"L", false}};
    for (const auto& c : cases) {
        // Rebuilt per case because each case stores the same key 2024.03/00002.
        SetUp();
        sheettest::Stored other = sheettest::sheet("2024.03", "00002", "", {9});
        other.elkuldve = QStringLiteral("YY");
        other.modtipus = s(c.modtipus);
        store(other);
        const lapadat::Lap lap = validSheet(QStringLiteral("00001"), {}, {3, 5, 9});
        EXPECT_EQ(oldal3::atfedell(ctx, lap, QStringLiteral("2024.03.09")), c.free) << c.modtipus;
        TearDown();
    }
}

TEST_F(Checks, WholeGridRules) {
    lapadat::Lap lap = validSheet();
    lap.nap(7).ellt = QStringLiteral("4");
    lap.nap(7).tevk = QStringLiteral("11");
    lap.Etev = QStringLiteral("1 2 3a 11");
    lap.CB2 = lapadat::kOnellato;
    // napokell sets vizitdb even though it fails, on the self-care rule.
    EXPECT_FALSE(oldal3::napokell(ctx, lap));
    EXPECT_EQ(texts(), QStringList{s("Hibás az önellátó képesség!")});
    EXPECT_EQ(lap.vizitdb, 3);

    messages.clear();
    // With no visits at all the grid is reported with the start-of-care message.
    lap = validSheet(QStringLiteral("00001"), {}, {});
    EXPECT_FALSE(oldal3::napokell(ctx, lap));
    EXPECT_EQ(texts(), QStringList{s("Az ápolás dátuma nem lehet kisebb a szakápolásba vételnél!")});

    messages.clear();
    // Ten visits on days 3 to 12: day 12 is after the 2024.03.11 closing, and 5 earlier plus 10 is
    // 15 > 14. One call reports both, the date rule first.
    lap = validSheet(QStringLiteral("00001"), {}, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    lap.m_elszviz = QStringLiteral("5");
    lap.m_lezdat = QStringLiteral("2024.03.11");
    EXPECT_FALSE(oldal3::napokell(ctx, lap));
    EXPECT_EQ(texts(), (QStringList{s("Az ápolás dátuma nem lehet nagyobb az ápolási eset lezárásánál !"),
                                    s("A vizitek száma nem lehet több 14-nél, és az elrendelt viziteknél!")}));
}

// Each nurse's visits of the period on the other sheets plus this sheet's, against her frame; the
// warning never fails the check.
TEST_F(Checks, CapacityWarning) {
    usePeriod(QStringLiteral("2015.06"));
    // kNurse: 30 + 10 hours, frame 132 in 2015.
    std::vector<int> days(131);
    // Numbers 00100 to 00230, each with one visit on a day cycling 1 to 28: 131 visits in the
    // period for kNurse.
    for (int i = 0; i < 131; ++i)
        store(sheettest::sheet("2015.06",
                               QStringLiteral("%1").arg(100 + i, 5, 10, QLatin1Char('0')).toLatin1().constData(), "",
                               {1 + i % 28}, QStringLiteral("999999990")));
    const QString over = s("Dolgozói kapacitás túllépés a 123456788 TAJ számú dolgozónál!");
    lapadat::Lap lap = validSheet(QStringLiteral("00001"), {}, {3, 5});
    // 131 + 2 = 133 exceeds the frame of 132; the check still returns true and only warns.
    EXPECT_TRUE(oldal3::napokell(ctx, lap));
    EXPECT_EQ(texts(), QStringList{over});
    messages.clear();
    lap = validSheet(QStringLiteral("00001"), {}, {3});
    EXPECT_TRUE(oldal3::napokell(ctx, lap));
    EXPECT_TRUE(texts().isEmpty());
    // Recorded with one visit, then modified: its stored visit is not counted twice.
    store(sheettest::sheet("2015.06", "00001", "", {3}));
    lap.mod = lapadat::Mod::Modosit;
    EXPECT_TRUE(oldal3::napokell(ctx, lap));
    EXPECT_TRUE(texts().isEmpty()) << texts().join(u'|').toStdString();

    // The other nurse's contract ended in 2015.05: she has visits in the period but no frame.
    messages.clear();
    store(sheettest::sheet("2015.06", "00900", "", {20}, QStringLiteral("999999990")));
    // Points the last stored LAPB row, the day 20 visit of 00900, at kOtherNurse.
    table("LAPB").updateRecord(table("LAPB").recordCount(),
                               {{table("LAPB").fieldIndex(u"APTAJ"), sheettest::kOtherNurse}});
    lap = validSheet(QStringLiteral("00002"), {}, {4});
    lap.nap(4).aptaj = sheettest::kOtherNurse;
    // kOtherNurse has no frame in 2015.06, so even two visits raise the warning for her TAJ.
    EXPECT_TRUE(oldal3::napokell(ctx, lap));
    EXPECT_EQ(texts(), QStringList{s("Dolgozói kapacitás túllépés a 222222220 TAJ számú dolgozónál!")});
}

// Blank mandatory fields are reported in one message, joined by \r, and nothing else is reported;
// the bnem of -1 only gets its own message in the second run. Once all are filled, every rule runs
// and its messages come in the order listed.
TEST_F(Checks, LapellListsBlankFieldsAloneThenRunsEveryRule) {
    usePeriod(QStringLiteral("2016.01"));
    lapadat::Lap lap = validSheet();
    lap.m_taj.clear();
    lap.m_allp.clear();
    lap.m_szakvet = QStringLiteral("    .  .  ");
    lap.bnem = -1;
    EXPECT_FALSE(lapell::lapell(ctx, lap));
    EXPECT_EQ(texts(), QStringList{s("A következő mezők kitöltése kötelező:\rTAJ szám\rÁllampolgárság\r"
                                     "Szakápolásba vétel ideje\r")});
    messages.clear();
    lap = validSheet();
    lap.m_taj = QStringLiteral("111111111");
    lap.bnem = -1;
    // Several bad fields at once; a single field can raise two messages, as the permission number
    // "x" shows with its number and date messages.
    lap.m_fekvd = QStringLiteral("Z7490");
    lap.m_fapnap = QStringLiteral("-9");
    lap.m_engszam = QStringLiteral("x");
    lap.m_elszviz = QStringLiteral("15");
    EXPECT_FALSE(lapell::lapell(ctx, lap));
    EXPECT_EQ(texts(),
              (QStringList{s("Nem létező TAJ szám!"), s("A nem csak nő, vagy férfi lehet!"),
                           s("Nem lehet \"Z\"-s kódot beírni!"),
                           s("A fekvőbeteg-intézeti diagnózis ki van töltve, a dátumot is ki kell tölteni!"),
                           s("Csak szám írható a mezőbe!"), s("Az eddig elszámolt vizitszám nem lehet több 14-nél!"),
                           s("Csak szám lehet az engedélyszám!"),
                           s("A RUK engedélyszám ki van töltve, a dátumot is ki kell tölteni!"),
                           s("A vizitek száma nem lehet több 14-nél, és az elrendelt viziteknél!")}));
    messages.clear();
    lap = validSheet();
    // Joins the messages into the failure output so a failing valid sheet shows why.
    EXPECT_TRUE(lapell::lapell(ctx, lap)) << texts().join(u'|').toStdString();
}

TEST_F(Checks, PatientExits) {
    sheettest::insert(table("BETEG"), {{"TAJ", sheettest::kPatient},
                                       {"NEV", s("Kiss Ágnes")},
                                       {"NEME", QStringLiteral("N")},
                                       {"AZTIP", QStringLiteral("1")},
                                       {"KOZIGKOD", QStringLiteral("1234567")},
                                       {"SZULI", QDate(1940, 5, 6)}});
    lapadat::Lap lap = lapadat::ujLap(QStringLiteral("2024.03"), QStringLiteral("00001"), {});
    lap.m_taj = QStringLiteral("111111111");
    lap.m_nev = QStringLiteral("typed");
    // An unknown TAJ fails and leaves the typed name and betf untouched.
    Kilepes k = oldal1::m_tajExit(ctx, lap);
    EXPECT_FALSE(k.ok);
    EXPECT_EQ(lap.m_nev, QStringLiteral("typed"));
    EXPECT_FALSE(lap.betf);
    lap.m_taj = sheettest::kPatient;
    k = oldal1::m_tajExit(ctx, lap);
    EXPECT_TRUE(k.ok);
    EXPECT_TRUE(lap.betf);
    EXPECT_EQ(lap.m_nev, s("Kiss Ágnes"));
    // The QDate from SZULI is written as yyyy.MM.dd; NEME "N" becomes bnem 1.
    EXPECT_EQ(lap.m_szido, QStringLiteral("1940.05.06"));
    EXPECT_EQ(lap.bnem, 1);
    lap.m_nev.clear();
    // Passes with an empty name because betf is set. Over the whole test only the unknown-TAJ
    // message appears.
    EXPECT_TRUE(oldal1::m_nevExit(lap).ok); // loaded patient: checked again only by the save
    EXPECT_EQ(texts(), QStringList{s("Nem létező TAJ szám!")});

    // Identifier type "0": patients + 910000000, moved past a number already taken.
    sheettest::insert(table("BETEG"), {{"TAJ", QStringLiteral("910000002")}, {"NEV", s("Azonosítós Ede")}});
    lap.m_aztip = QStringLiteral("0");
    EXPECT_TRUE(oldal1::m_aztipExit(ctx, lap).ok);
    EXPECT_EQ(lap.m_taj, QStringLiteral("910000003"));
    // When modifying, the TAJ is kept although the identifier type is "0".
    lap.mod = lapadat::Mod::Modosit;
    lap.m_taj = sheettest::kPatient;
    oldal1::m_aztipExit(ctx, lap);
    EXPECT_EQ(lap.m_taj, sheettest::kPatient);
}

TEST_F(Checks, DiagnosisAndInpatientExits) {
    lapadat::Lap lap = validSheet();
    const struct {
        oldal1::Bno field;
        const char* code;
        const char* message;
        const char* label;
    } cases[] = {
        {oldal1::Bno::Ellatd, "Z7490", nullptr, "Gondozásra szoruló személy"},
        {oldal1::Bno::Ellatd, "I6340", "Csak \"Z\"-s kódot beírni!", ""},
        {oldal1::Bno::Fodiag, "Z7490", "Nem lehet \"Z\"-s kódot beírni!", ""},
        {oldal1::Bno::Fodiag, "A0000", "Nincs a BNO kód a törzsben!", ""},
        {oldal1::Bno::Fodiag, "", "A mező kitöltése kötelező!", ""},
        {oldal1::Bno::Kiserd, "", nullptr, ""},
    };
    for (const auto& c : cases) {
        messages.clear();
        // bnoMezo gives member pointers to the code and label fields of each diagnosis. The label
        // is cleared first, so any label seen afterwards was filled by bnoExit.
        const auto& f = oldal1::bnoMezo(c.field);
        lap.*f.kod = s(c.code);
        (lap.*f.cimke).clear();
        EXPECT_EQ(oldal1::bnoExit(ctx, lap, c.field).ok, c.message == nullptr) << c.code;
        EXPECT_EQ(texts(), c.message ? QStringList{s(c.message)} : QStringList{}) << c.code;
        EXPECT_EQ(lap.*f.cimke, s(c.label));
    }
    messages.clear();
    // With no inpatient diagnosis, the date exit empties the date and moves focus to m_fapnap. The
    // days exit then sets "0" and moves to m_alapb, each with a notice, and "-9" fails as not a
    // number.
    lap.m_fekvd.clear();
    lap.m_fekdat = QStringLiteral("2024.02.20");
    lap.m_fapnap = QStringLiteral("5");
    EXPECT_EQ(oldal1::m_fekdatExit(ctx, lap).fokusz, QStringLiteral("m_fapnap"));
    EXPECT_EQ(lap.m_fekdat, QString());
    EXPECT_EQ(oldal1::m_fapnapExit(lap).fokusz, QStringLiteral("m_alapb"));
    EXPECT_EQ(lap.m_fapnap, QStringLiteral("0"));
    lap.m_fapnap = QStringLiteral("-9");
    EXPECT_FALSE(oldal1::m_fapnapExit(lap).ok);
    EXPECT_EQ(texts(), (QStringList{s("A fekvőbeteg-intézeti diagnózis nincs kitöltve, a dátum üresen marad!"),
                                    s("A fekvőbeteg-intézeti diagnózis nincs kitöltve, a nap üresen marad!"),
                                    s("Csak szám írható a mezőbe!")}));
}

} // namespace
