/*
 * Exercises the sheet register's logic without any window: the filters each mode puts on LAP,
 * which figures each mode and period shows, the caption and remainder text, the checks and
 * clearing done before the dispatch marking opens, single and bulk marking, admission and
 * numbering of new sheets, and the year overview. RegisterTest writes LAP rows through add and
 * reads results back in two ways. shown applies a filter and walks the table's cursor. marked
 * reads records by number and ignores any filter. jeloles keeps its bulk toggle from one call to
 * the next, so tests reset it with tomegesAlaphelyzet before they mark.
 */
#include "dbf/durable.h"
#include "dbf/error.h"
#include "dbf/journal.h"
#include "dbf/table.h"
#include "sheetlogic/fixture.h"
#include "sheetregister/evesattekintes.h"
#include "sheetregister/jeloles.h"
#include "sheetregister/laplista.h"
#include "sheetregister/ujlap.h"
#include "support/printing.h"

#include <QDate>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using sheettest::insert;
using sheettest::s;

// A LAP row of the list: what the mode filters and the marking read.
struct Sor {
    // Only the first two strings are required; the rest follow declaration order, so {"2024.03",
    // "2", "", "", "*"} sets JELOLES and a sixth string sets RESZ.
    const char* idoszak;
    const char* sorsz;
    const char* elkuldve = "";
    const char* modtipus = "";
    const char* jeloles = "";
    const char* resz = "";
};

// An empty C string becomes a null QVariant, so unset Sor fields are stored as null rather than as
// empty text; other text is read as Latin-1.
QVariant v(const char* text) {
    return *text ? QVariant(QString::fromLatin1(text)) : QVariant();
}

class RegisterTest : public sheettest::SheetTest {
protected:
    // Every row written carries all six columns, with null where the Sor field was empty.
    void add(const Sor& sor) {
        insert(table("LAP"), {{"IDOSZAK", v(sor.idoszak)},
                              {"SORSZ", v(sor.sorsz)},
                              {"RESZ", v(sor.resz)},
                              {"ELKULDVE", v(sor.elkuldve)},
                              {"MODTIPUS", v(sor.modtipus)},
                              {"JELOLES", v(sor.jeloles)}});
    }
    // SORSZ of the rows the filter shows, in file order.
    QStringList shown(const laplista::Szuro& szuro) {
        dbf::Table& lap = table("LAP");
        // The filter text and its bound values come straight from laplista::szuro, so the rows
        // walked are the ones that mode and period would list.
        lap.setFilter(szuro.szoveg, szuro.ertekek);
        lap.setFiltered(true);
        QStringList out;
        for (lap.first(); !lap.eof() && lap.recNo() != 0; lap.next())
            out << lap.text(u"SORSZ");
        // The filter goes off before returning, so later direct reads and marked() see the whole
        // table.
        lap.setFiltered(false);
        return out;
    }
    // Lists the SORSZ of rows whose JELOLES is exactly "*". It walks record numbers 1 to
    // recordCount directly, so the table's filter and cursor play no part and the result is in
    // file order.
    QStringList marked() {
        QStringList out;
        dbf::Table& lap = table("LAP");
        for (uint32_t r = 1; r <= lap.recordCount(); ++r)
            if (lap.record(r).text(lap.fieldIndex(u"JELOLES")) == QLatin1String("*"))
                out << lap.record(r).text(lap.fieldIndex(u"SORSZ"));
        return out;
    }
};

// ---------------------------------------------------------------- what each mode lists

TEST_F(RegisterTest, RecordingListsTheYearFromJuneIn1999) {
    // The rows sit on both sides of the year boundaries of 1999 and 2004, so what each filter
    // drops shows its first and last month.
    for (const Sor& sor : {Sor{"1999.05", "1"}, Sor{"1999.06", "2"}, Sor{"1999.12", "3"}, Sor{"2000.01", "4"},
                           Sor{"2003.12", "5"}, Sor{"2004.01", "6"}, Sor{"2004.12", "7"}, Sor{"2005.01", "8"}})
        add(sor);
    using laplista::Mod;
    // In 1999 recording starts at June: 1999.05 (row 1) and 2000.01 (row 4) are left out.
    EXPECT_EQ(shown(laplista::szuro(Mod::Rogzites, QStringLiteral("1999.08"))), QStringList({"2", "3"}));
    // From 2004 recording takes the whole calendar year: 2004.01 and 2004.12 are in, while 2003.12
    // and 2005.01 are out.
    EXPECT_EQ(shown(laplista::szuro(Mod::Rogzites, QStringLiteral("2004.05"))), QStringList({"6", "7"}));
    // Printing takes the calendar year even in 1999.
    EXPECT_EQ(shown(laplista::szuro(Mod::Nyomtatas, QStringLiteral("1999.08"))), QStringList({"1", "2", "3"}));
    // Printing in December still lists only the sheets of its own calendar year.
    EXPECT_EQ(shown(laplista::szuro(Mod::Nyomtatas, QStringLiteral("2004.12"))), QStringList({"6", "7"}));
}

TEST_F(RegisterTest, DispatchListsFivePeriodsAcrossTheYearEndAndPendingChanges) {
    add({"2023.10", "1"});                 // too old
    add({"2023.11", "2"});                 // first of the five
    add({"2024.03", "3"});                 // the current period
    add({"2024.01", "4", "2024.01"});      // sent earlier
    add({"2024.02", "5", "2024.03"});      // sent in this period
    add({"2022.05", "6", "YY", "S"});      // a storno waiting to go
    add({"2022.06", "7", "YY"});           // waiting, but no change type
    add({"2023.01", "8", "2024.03", "K"}); // a correction sent in this period
    add({"2023.02", "9", "2023.03", "L"}); // a closing sent long ago
    add({"2024.04", "10"});                // after the current period
    // Four months back from 2024.03 crosses the year end to 2023.11; together with the current
    // month this gives the five periods the dispatch list spans.
    EXPECT_EQ(laplista::negyHonappalKorabban(QStringLiteral("2024.03")), QStringLiteral("2023.11"));
    // An old period gets listed only through its send state or change type (rows 6 and 8). A sheet
    // sent in an earlier period drops out even inside the five periods (row 4).
    EXPECT_EQ(shown(laplista::szuro(laplista::Mod::Kuldes, QStringLiteral("2024.03"))),
              QStringList({"2", "3", "5", "6", "8"}));
}

// Each row pins the seven flags lathatosag returns for one mode and period. In recording mode
// flags switch on by period: maradvany from 2003.03, tp from 2004.01 and keret from 2012.12, while
// lapMenu stays on. Dispatch and printing show tp and maradvany even for 2003.02. kuld, nyomtat
// and evLapjai each belong to exactly one mode.
TEST(Lathatosag, FiguresShownByModeAndPeriod) {
    using laplista::Mod;
    const struct {
        Mod mod;
        const char* id;
        bool tp, maradvany, keret, kuld, nyomtat, lapMenu, evLapjai;
    } cases[] = {
        {Mod::Rogzites, "2003.02", false, false, false, false, false, true, false},
        {Mod::Rogzites, "2003.03", false, true, false, false, false, true, false},
        {Mod::Rogzites, "2004.01", true, true, false, false, false, true, false},
        {Mod::Rogzites, "2012.11", true, true, false, false, false, true, false},
        {Mod::Rogzites, "2012.12", true, true, true, false, false, true, false},
        {Mod::Kuldes, "2003.02", true, true, false, true, false, false, true},
        {Mod::Nyomtatas, "2003.02", true, true, false, false, true, false, false},
        {Mod::Nyomtatas, "2024.03", true, true, true, false, true, false, false},
    };
    for (const auto& c : cases) {
        const laplista::Lathatosag l = laplista::lathatosag(c.mod, QString::fromLatin1(c.id));
        SCOPED_TRACE(c.id);
        EXPECT_EQ(l.tp, c.tp);
        EXPECT_EQ(l.maradvany, c.maradvany);
        EXPECT_EQ(l.keret, c.keret);
        EXPECT_EQ(l.kuld, c.kuld);
        EXPECT_EQ(l.nyomtat, c.nyomtat);
        EXPECT_EQ(l.lapMenu, c.lapMenu);
        EXPECT_EQ(l.evLapjai, c.evLapjai);
    }
}

// The caption is the fixture's provider line followed by the mode's title. The expected remainders
// show FT in thousands with one decimal after a comma. 1234567 becomes "1 234,6", with a no-break
// space grouping the thousands. 12300 becomes " 12,3", with a leading space. A period with no
// MARADV row reads "0,0".
TEST_F(RegisterTest, CaptionAndRemainderInHungarianFormat) {
    EXPECT_EQ(laplista::felirat(*db, laplista::Mod::Kuldes),
              s("13 9876 Gondos Kéz Otthonápolási Kft. Elszámolási lapok küldése"));
    EXPECT_EQ(laplista::maradvany(*db, QStringLiteral("2024.03")), QStringLiteral("0,0"));
    // Two periods are stored, so the lookup has to pick the row whose MIDOSZAK matches the asked
    // period.
    insert(table("MARADV"), {{"MIDOSZAK", QStringLiteral("2024.03")}, {"FT", 1234567}});
    insert(table("MARADV"), {{"MIDOSZAK", QStringLiteral("2024.02")}, {"FT", 12300}});
    EXPECT_EQ(laplista::maradvany(*db, QStringLiteral("2024.03")), QStringLiteral("1\u00a0234,6"));
    EXPECT_EQ(laplista::maradvany(*db, QStringLiteral("2024.02")), QStringLiteral(" 12,3"));
}

// ---------------------------------------------------------------- opening the dispatch marking

TEST_F(RegisterTest, DispatchRefusedAfterALaterCloseWhereverItsRowLies) {
    add({"2024.02", "1", "", "", "*"});
    // The later period's record comes first in the file; the last row is an older one.
    insert(table("ZARAS"), {{"IDOSZAK", QStringLiteral("2024.04")}, {"ZARAS", QDate(2024, 5, 5)}});
    insert(table("ZARAS"), {{"IDOSZAK", QStringLiteral("2024.01")}, {"ZARAS", QDate(2024, 2, 5)}});
    // 2024.04 is later than the current 2024.03, so opening is refused even though the last ZARAS
    // row in the file (2024.01) is earlier.
    EXPECT_EQ(laplista::kuldesElokeszit(*db, QStringLiteral("2024.03")), laplista::Nyitas::Tiltva);
    EXPECT_EQ(texts(), QStringList({s("Az utolsó zárás időszakánál korábbi zárást nem lehet megismételni!")}));
    EXPECT_EQ(marked(), QStringList({"1"})) << "nothing is cleared when refused";
}

TEST_F(RegisterTest, DispatchClearsEveryMarkAndTheToggle) {
    // Row 1 lies in 2019, outside any list, yet its mark must go as well: a successful opening
    // clears JELOLES across the whole table.
    add({"2019.02", "1", "", "", "*"});
    add({"2024.03", "2", "", "", "*"});
    add({"2024.03", "3"});
    // A close of the current period itself does not refuse the opening, unlike the later close in
    // the previous test.
    insert(table("ZARAS"), {{"IDOSZAK", QStringLiteral("2024.03")}, {"ZARAS", QDate(2024, 4, 5)}});
    jeloles::tomegesAlaphelyzet();
    jeloles::jelol(table("LAP"), jeloles::Valasztas::Ev, 0, QStringLiteral("2024.03"), false);
    ASSERT_TRUE(jeloles::tomegesTorol());
    EXPECT_EQ(laplista::kuldesElokeszit(*db, QStringLiteral("2024.03")), laplista::Nyitas::Rendben);
    EXPECT_TRUE(marked().isEmpty());
    EXPECT_FALSE(jeloles::tomegesTorol());
    // The earlier true from tomegesTorol came from the year marking; false now shows the opening
    // also reset the shared toggle, and it did so without any message.
    EXPECT_TRUE(texts().isEmpty());
}

// ---------------------------------------------------------------- marking

TEST_F(RegisterTest, MarkingOneMonthAndYearShareTheToggle) {
    const QString id = QStringLiteral("2024.03");
    add({"2024.02", "1"});
    add({"2024.03", "2"});
    add({"2024.03", "3", "2024.02"}); // sent already: the month marking leaves it
    add({"2024.03", "4", "2024.03"});
    add({"2024.03", "5"});
    dbf::Table& lap = table("LAP");
    // The dispatch filter stays on during marking, as in the window. The year marking marks only
    // the rows that filter lets through, so row 3, sent in an earlier period, never gets a mark.
    const laplista::Szuro lista = laplista::szuro(laplista::Mod::Kuldes, id);
    lap.setFilter(lista.szoveg, lista.ertekek);
    lap.setFiltered(true);
    // From a reset toggle the first bulk marking marks and the next one clears.
    jeloles::tomegesAlaphelyzet();

    // One sheet flips, and the cursor stays on it.
    lap.gotoBookmark(5);
    // The recNo argument names the sheet EgyLap flips; the same call again clears it.
    jeloles::jelol(lap, jeloles::Valasztas::EgyLap, 5, id, false);
    EXPECT_EQ(marked(), QStringList({"5"}));
    EXPECT_EQ(lap.recNo(), 5u);
    jeloles::jelol(lap, jeloles::Valasztas::EgyLap, 5, id, false);
    EXPECT_TRUE(marked().isEmpty());

    // Month twice: marks, then clears; the list's filter is kept.
    jeloles::jelol(lap, jeloles::Valasztas::Honap, 5, id, false);
    // The month marking takes the 2024.03 rows not sent in an earlier period: 2, 4 (sent in this
    // period) and 5. Row 1 belongs to another month, and row 3 was sent in 2024.02.
    EXPECT_EQ(marked(), QStringList({"2", "4", "5"}));
    EXPECT_EQ(lap.filter(), lista.szoveg);
    EXPECT_TRUE(lap.filtered());
    EXPECT_EQ(lap.recNo(), 5u);
    jeloles::jelol(lap, jeloles::Valasztas::Honap, 5, id, false);
    EXPECT_TRUE(marked().isEmpty());

    // Month once, then year: the year clears because the toggle is shared.
    jeloles::jelol(lap, jeloles::Valasztas::Honap, 5, id, false);
    jeloles::jelol(lap, jeloles::Valasztas::Ev, 5, id, false);
    EXPECT_TRUE(marked().isEmpty());
    // And the next year marking marks every listed sheet.
    jeloles::jelol(lap, jeloles::Valasztas::Ev, 5, id, false);
    EXPECT_EQ(marked(), QStringList({"1", "2", "4", "5"}));
}

TEST_F(RegisterTest, MonthMarkingOfAClosedPeriodTakesTheSheetsSentInIt) {
    add({"2024.03", "1", "2024.04"});
    add({"2024.01", "2", "2024.03"});
    add({"2024.03", "3"});
    add({"2024.02", "4", "2024.02"});
    jeloles::tomegesAlaphelyzet();
    // With true, as this closed-period case passes, and no filter on LAP, the month takes its own
    // sheets and those sent in it. That is row 1 (sent later), row 2 (from 2024.01 but sent in
    // 2024.03) and row 3 (unsent); row 4 has neither.
    jeloles::jelol(table("LAP"), jeloles::Valasztas::Honap, 0, QStringLiteral("2024.03"), true);
    EXPECT_EQ(marked(), QStringList({"1", "2", "3"}));
}

// Marking a list is one write of many rows: a failure or a crash at any of its writes leaves every mark
// as it was or every mark written.
TEST_F(RegisterTest, MarkingIsAllOrNothingAtEveryWrite) {
    namespace faults = dbf::durable::faults;
    // Forty rows make the marking a write of many records; the serials are five digits, "00001" to
    // "00040".
    for (int i = 1; i <= 40; ++i)
        add({"2024.03", qPrintable(QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')))});
    const auto marks = [&] { return marked().size(); };
    const auto clear = [&] {
        // Marks are cleared with a plain SQL update outside jeloles, so each round starts from no
        // marks whatever the marking left.
        sql::Query(*db, QStringLiteral("update lap set jeloles=null")).exec();
        ASSERT_EQ(marks(), 0);
    };

    // In the process: the failing write throws and nothing stays marked.
    int writes = 0;
    // Arms a failure at write n for n = 1, 2, … until a run completes; that run's n minus one is
    // the number of writes one marking makes. Each failing run must leave no mark, and the run
    // that gets through must mark all 40.
    for (long long n = 1;; ++n) {
        jeloles::tomegesAlaphelyzet();
        // The fault counter is reset before arming, so n counts only this marking's writes.
        faults::resetCount();
        faults::arm(n, faults::Mode::Fail);
        bool failed = false;
        try {
            jeloles::jelol(table("LAP"), jeloles::Valasztas::Ev, 0, QStringLiteral("2024.03"), false);
        } catch (const dbf::Error&) {
            failed = true;
        }
        faults::disarm();
        SCOPED_TRACE("failure at write " + std::to_string(n));
        EXPECT_EQ(marks(), failed ? 0 : 40);
        clear();
        if (!failed) {
            writes = int(n - 1);
            break;
        }
    }
    // Only with more than one write could a crash between writes leave a mixture.
    ASSERT_GT(writes, 1);

    // A process killed at each write: the next open finds the old marks or the new ones, never a mixture.
    for (long long n = 1; n <= writes; ++n) {
        SCOPED_TRACE("crash at write " + std::to_string(n));
        // Each crash runs in a forked child, so the fault ends only that process; a child whose
        // marking runs through exits with 0.
        const pid_t pid = ::fork();
        if (pid == 0) {
            faults::resetCount();
            faults::arm(n, faults::Mode::Crash);
            jeloles::tomegesAlaphelyzet();
            try {
                jeloles::jelol(table("LAP"), jeloles::Valasztas::Ev, 0, QStringLiteral("2024.03"), false);
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        // The crash exit code, rather than 0, shows the child died at write n instead of
        // finishing.
        EXPECT_EQ(WEXITSTATUS(status), faults::kCrashExitCode);
        // The context's pointer is cleared before the database is destroyed. Journal recovery then
        // runs with nothing open, and only after it is the database reopened and handed back to
        // the context.
        ctx.db = nullptr;
        db.reset();
        ASSERT_NO_THROW(dbf::recoverJournal(dataDir));
        db = std::make_unique<sql::Database>(dataDir);
        ctx.db = db.get();
        const auto got = marks();
        // Any count other than 0 or 40 would mean a partly applied marking survived recovery.
        EXPECT_TRUE(got == 0 || got == 40) << got;
        clear();
    }
}

// ---------------------------------------------------------------- new sheets

TEST_F(RegisterTest, AdmissionOfNewSheets) {
    // The cases trace the admission rules. Nothing is admitted before 2008.01. Before 2016 a
    // period stays open two months after it: 2015.04 is admitted on 2015.06.15, 2015.03 is not.
    // From 2016 the window is four months: 2016.01 is open through 2016.05.31, and 2024.02 is
    // still open on 2024.06.15.
    const struct {
        const char* id;
        QDate today;
        const char* refusal; // empty: admitted
    } cases[] = {
        {"2007.12", QDate(2008, 1, 10), "Nem lehet új lapot rögzíteni 2008.01 hó előtt!"},
        {"2008.01", QDate(2008, 2, 10), ""},
        {"2024.02", QDate(2024, 6, 15), ""},
        {"2024.01", QDate(2024, 6, 15), "Nem lehet új lapot rögzíteni a pótjelentési időn kívül!"},
        {"2015.04", QDate(2015, 6, 15), ""}, // two months before 2016
        {"2015.03", QDate(2015, 6, 15), "Nem lehet új lapot rögzíteni a pótjelentési időn kívül!"},
        {"2015.12", QDate(2016, 2, 29), ""},
        {"2016.01", QDate(2016, 5, 31), ""}, // four months from 2016
        {"2016.01", QDate(2016, 6, 1), "Nem lehet új lapot rögzíteni a pótjelentési időn kívül!"},
    };
    for (const auto& c : cases) {
        messages.clear();
        // FixedToday pins the application's date for this iteration only; messages were cleared
        // first, so texts() holds just this case's refusal.
        appclock::FixedToday day(c.today);
        const bool admitted = ujlap::felveheto(QString::fromLatin1(c.id));
        SCOPED_TRACE(std::string(c.id) + " on " + c.today.toString(Qt::ISODate).toStdString());
        // An empty refusal means the sheet must be admitted without any message.
        EXPECT_EQ(admitted, !*c.refusal);
        EXPECT_EQ(texts(), *c.refusal ? QStringList({s(c.refusal)}) : QStringList());
    }
}

TEST_F(RegisterTest, NumberingRunsPerCalendarYear) {
    using ujlap::kovetkezoSorsz;
    // The next serial is one above the largest SORSZ in the period's calendar year, padded to five
    // digits. 2024 holds 00001 (as partial invoices A and B), 00007 and 00041, so 2024.03 gets
    // 00042. 2023's 00090 gives 00091 and 2025's 00003 gives 00004. 2026, like the empty table,
    // starts at 00001.
    EXPECT_EQ(kovetkezoSorsz(*db, QStringLiteral("2024.03")), QStringLiteral("00001"));
    add({"2023.12", "00090"});
    add({"2024.01", "00001", "", "", "", "A"});
    add({"2024.02", "00001", "", "", "", "B"});
    add({"2024.02", "00041"});
    add({"2024.03", "00007", "", "", "", "A"});
    add({"2025.01", "00003"});
    EXPECT_EQ(kovetkezoSorsz(*db, QStringLiteral("2024.03")), QStringLiteral("00042"));
    EXPECT_EQ(kovetkezoSorsz(*db, QStringLiteral("2023.05")), QStringLiteral("00091"));
    EXPECT_EQ(kovetkezoSorsz(*db, QStringLiteral("2025.01")), QStringLiteral("00004"));
    EXPECT_EQ(kovetkezoSorsz(*db, QStringLiteral("2026.01")), QStringLiteral("00001"));
}

TEST_F(RegisterTest, BlankSheetHandedToTheForm) {
    add({"2024.02", "00012"});
    // Elso yields a first partial invoice: 2024.02's highest serial 00012 gives 00013 with the
    // letter A. February 2024 has 29 days, so tnap is 29 and the last day is dated 2024.02.29.
    const std::optional<lapadat::Lap> elso = ujlap::laptolt(*db, QStringLiteral("2024.02"), ujlap::Fajta::Elso);
    ASSERT_TRUE(elso);
    EXPECT_EQ(elso->mod, lapadat::Mod::Uj);
    EXPECT_EQ(elso->m_sorsz(), QStringLiteral("00013A"));
    EXPECT_EQ(elso->ujlap, QStringLiteral("E"));
    EXPECT_EQ(elso->tnap, 29);
    EXPECT_EQ(elso->m_aztip, QStringLiteral("1"));
    EXPECT_EQ(elso->m_allp, QStringLiteral("HUN"));
    EXPECT_EQ(elso->nap(29).apdat, QStringLiteral("2024.02.29"));

    // Teljes yields a full invoice without a letter. 2015 has no rows, so it starts at 00001,
    // December gives 31 days, and unlike Elso it leaves m_aztip empty.
    const std::optional<lapadat::Lap> teljes = ujlap::laptolt(*db, QStringLiteral("2015.12"), ujlap::Fajta::Teljes);
    ASSERT_TRUE(teljes);
    EXPECT_EQ(teljes->m_sorsz(), QStringLiteral("00001"));
    EXPECT_EQ(teljes->ujlap, QStringLiteral("T"));
    EXPECT_TRUE(teljes->m_aztip.isEmpty());
    EXPECT_EQ(teljes->tnap, 31);
}

// ---------------------------------------------------------------- the year overview

TEST_F(RegisterTest, YearOverviewFollowsTheMonthlyFigures) {
    // The overview covers the twelve months of the period's calendar year, so the 2023.12 sheet
    // falls outside it. vizit counts a month's visit days: three in January, none in February, two
    // in March.
    store(sheettest::sheet("2024.01", "00001", "", {3, 5, 7}));
    store(sheettest::sheet("2024.03", "00002", "", {4, 6}));
    store(sheettest::sheet("2023.12", "00009", "", {1, 2, 3, 4}));
    const auto ev = evesattekintes::ev(*db, QStringLiteral("2024.03"));
    ASSERT_TRUE(ev);
    ASSERT_EQ(ev->size(), 12u);
    EXPECT_EQ(ev->front().idoszak, QStringLiteral("2024.01"));
    EXPECT_EQ(ev->back().idoszak, QStringLiteral("2024.12"));
    EXPECT_EQ((*ev)[0].vizit, 3);
    EXPECT_EQ((*ev)[1].vizit, 0);
    EXPECT_EQ((*ev)[2].vizit, 2);
    EXPECT_DOUBLE_EQ((*ev)[1].osszeg, 0);
    ASSERT_GT((*ev)[0].osszeg, 0);
    // Both sheets hold the same kind of visit, so the amounts keep the visit ratio: March's is two
    // thirds of January's.
    EXPECT_DOUBLE_EQ((*ev)[2].osszeg * 3, (*ev)[0].osszeg * 2); // the same kind of visit
    // June (index 5) carries the contract line: 300 visits and a positive amount.
    ASSERT_TRUE((*ev)[5].szerzVizit);
    EXPECT_EQ(*(*ev)[5].szerzVizit, 300);
    EXPECT_GT(*(*ev)[5].szerzOsszeg, 0);
}

TEST_F(RegisterTest, YearOverviewWithoutContractIsQuiet) {
    // The contract starts in 2010.01: the months before it have no contract line, and no box is shown.
    const auto ev = evesattekintes::ev(*db, QStringLiteral("2009.08"));
    ASSERT_TRUE(ev);
    ASSERT_EQ(ev->size(), 12u);
    for (const auto& honap : *ev)
        EXPECT_FALSE(honap.szerzVizit) << honap.idoszak.toStdString();
    EXPECT_TRUE(texts().isEmpty());
}

} // namespace
