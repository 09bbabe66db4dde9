// Delete or storno, conversion and closing of a recorded sheet, with today's date set for each grace.

#include "opsfixture.h"

#include "data/context.h"
#include "dbf/table.h"
#include "sheetregister/atalakitas.h"
#include "sheetregister/lezaras.h"
#include "sheetregister/torles.h"
#include "support/mdxcheck.h"

#include <gtest/gtest.h>

namespace {

using namespace opstest;

// Sheets 00007 and 00008 each get days 3 and 4. A copy of LAPB record 1, dated 2024.03.20, is then
// appended, which gives 00007 a third day row after 00008's rows. The later test's count of 3 rows
// for k7 confirms this.
class Torles : public OpsTest {
protected:
    void SetUp() override {
        OpsTest::SetUp();
        // The sheet's day rows do not lie together: another sheet's rows come between.
        store(sheettest::sheet("2024.03", "00007", "", {3, 4}));
        store(sheettest::sheet("2024.03", "00008", "", {3, 4}));
        dbf::Table& lapb = table("LAPB");
        // Every field is copied, so the new row keeps the key of record 1, and only its date is
        // changed.
        std::vector<QVariant> row(size_t(lapb.schema().count()));
        for (int f = 0; f < lapb.schema().count(); ++f)
            row[size_t(f)] = lapb.record(1).value(f);
        row[size_t(lapb.requireField(u"APDATUM"))] = QDate(2024, 3, 20);
        lapb.insertRecord(row);
    }
    const LapKulcs k7 = key("2024.03", "00007");
    const LapKulcs k8 = key("2024.03", "00008");
};

// The delete asks one question. It removes every row of k7 from all three tables, leaves 00008's
// two day rows and one LAP and ELREND row, and packs the tables, so no deleted record remains
// counted.
TEST_F(Torles, UnsentSheetIsDeletedWithEveryRowOfItsKeyAndTheTablesArePacked) {
    messages.answer(true);
    EXPECT_EQ(torles::Trls(*db, k7, QDate(2024, 4, 20)), torles::Eredmeny::Torolve);
    EXPECT_EQ(texts(), QStringList{s("Biztosan törli a beteg adatait ?")});
    for (const char* t : {"lap", "elrend", "lapb"}) {
        EXPECT_EQ(rows(t, k7), 0) << t;
        EXPECT_EQ(rows(t, k8), t == std::string("lapb") ? 2 : 1) << t;
        EXPECT_EQ(table(t).recordCount(), table(t).liveCount()) << t << " packed";
    }
}

// A sheet deep in its tables (an old month's) is packed by writing the tables whole after the delete's
// commit; the index files are current all the same.
TEST_F(Torles, ASheetDeepInTheTablesIsDeletedAndTheTablesPackedWhole) {
    // 80 copies of LAP record 1 with serials "20000" to "20079" put 00007 far from the end of the
    // file. After the delete and pack, 82 records minus 00007's one leaves 81.
    dbf::Table& lap = table("LAP");
    std::vector<QVariant> row(size_t(lap.schema().count()));
    for (int f = 0; f < lap.schema().count(); ++f)
        row[size_t(f)] = lap.record(1).value(f);
    const int sorsz = lap.requireField(u"SORSZ");
    for (int i = 0; i < 80; ++i) {
        row[size_t(sorsz)] = QStringLiteral("%1").arg(20000 + i);
        lap.insertRecord(row);
    }
    messages.answer(true);
    EXPECT_EQ(torles::Trls(*db, k7, QDate(2024, 4, 20)), torles::Eredmeny::Torolve);
    for (const char* t : {"lap", "elrend", "lapb"}) {
        EXPECT_EQ(rows(t, k7), 0) << t;
        EXPECT_EQ(rows(t, k8), t == std::string("lapb") ? 2 : 1) << t;
        EXPECT_EQ(table(t).recordCount(), table(t).liveCount()) << t << " packed";
        // An empty string means the index file agrees with the table's records.
        EXPECT_EQ(testsupport::indexFileDisagreement(table(t), table(t).mdxPath()), "") << t;
    }
    EXPECT_EQ(lap.recordCount(), 81u);
}

TEST_F(Torles, AnswerNoKeepsTheSheet) {
    messages.answer(false);
    // A "no" answer returns Semmi, and all three of the sheet's day rows stay.
    EXPECT_EQ(torles::Trls(*db, k7, QDate(2024, 4, 20)), torles::Eredmeny::Semmi);
    EXPECT_EQ(rows("lapb", k7), 3);
}

struct GraceCase {
    QDate today;
    torles::Eredmeny want;
};

// Period 2024.03 closed on 2024.04.05 and sent: it may be deleted up to the 10th, after that it is
// cancelled. A close record of an older period later in the file does not hide the last close.
TEST_F(Torles, SentSheetIsDeletedWithinTheGraceAndCancelledAfterIt) {
    // The close is on 2024.04.05. Deletion is allowed up to 2024.04.10, and from the 11th the
    // sheet is cancelled instead.
    const GraceCase cases[] = {
        {{2024, 4, 10}, torles::Eredmeny::Torolve},
        {{2024, 4, 11}, torles::Eredmeny::Sztornozva},
        {{2024, 5, 2}, torles::Eredmeny::Sztornozva},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today.toString().toStdString());
        // Each case rebuilds the tables, so a deletion in one case does not leave k7 missing for
        // the next.
        TearDown();
        SetUp();
        closed("2024.03", {2024, 4, 5});
        closed("2024.01", {2024, 2, 5});
        setLap(k7, {{"ELKULDVE", QStringLiteral("2024.03")}});
        messages.answer(true);
        EXPECT_EQ(torles::Trls(*db, k7, c.today), c.want);
        if (c.want == torles::Eredmeny::Torolve) {
            EXPECT_EQ(rows("lap", k7), 0);
        } else {
            // The cancellation asks, then confirms. It keeps the day rows and marks the sheet as
            // not yet sent ("YY"), with MODTIPUS "S".
            EXPECT_EQ(texts(), (QStringList{s("Valóban sztornózni akarja a lapot?"),
                                            s("A sztornózás megtörtént! Az adatküldésnél kiválasztható elküldésre!")}));
            EXPECT_EQ(lapField(k7, "ELKULDVE"), QStringLiteral("YY"));
            EXPECT_EQ(lapField(k7, "MODTIPUS"), QStringLiteral("S"));
            EXPECT_EQ(rows("lapb", k7), 3);
        }
    }
}

// The sheet's period is 2024.03. On 2024.09.01 the correction limit is 2024.04, five months back,
// so the sheet is outside it. The command only warns, without asking, and leaves ELKULDVE as it
// was.
TEST_F(Torles, StornoOutsideTheCorrectionLimitIsRefused) {
    setLap(k7, {{"ELKULDVE", QStringLiteral("2024.04")}});
    EXPECT_EQ(torles::Trls(*db, k7, QDate(2024, 9, 1)), torles::Eredmeny::Semmi);
    EXPECT_EQ(messages.messages(),
              (std::vector<ui::Message>{{ui::Kind::Warning, s("Már elküldött lap és korrekciós időn kívüli, "
                                                              "nem törölhető!")}}));
    EXPECT_EQ(lapField(k7, "ELKULDVE"), QStringLiteral("2024.04"));
}

// The episode has 10 + 4 + 1 = 15 visits. Deleting C leaves 14, so the marks stay. Cancelling B
// takes its visits out, and the marks of the whole episode are cleared.
TEST_F(Torles, StornoClearsTheFullMarkOfTheEpisodeAndDeleteRecountsIt) {
    store(sheettest::sheet("2024.02", "00009", "A", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    store(sheettest::sheet("2024.03", "00009", "B", {1, 2, 3, 4}));
    store(sheettest::sheet("2024.03", "00009", "C", {5}));
    for (const char* r : {"A", "B", "C"})
        setLap(key(r[0] == 'A' ? "2024.02" : "2024.03", "00009", r), {{"TELE", QStringLiteral("*")}});
    // Deleting C leaves 14 visits: A and B stay full.
    messages.answer(true);
    ASSERT_EQ(torles::Trls(*db, key("2024.03", "00009", "C"), QDate(2024, 4, 20)), torles::Eredmeny::Torolve);
    EXPECT_EQ(lapField(key("2024.02", "00009", "A"), "TELE"), QStringLiteral("*"));
    // A storno of B clears the marks of the whole episode.
    setLap(key("2024.03", "00009", "B"), {{"ELKULDVE", QStringLiteral("2024.03")}});
    messages.answer(true);
    ASSERT_EQ(torles::Trls(*db, key("2024.03", "00009", "B"), QDate(2024, 4, 20)), torles::Eredmeny::Sztornozva);
    EXPECT_EQ(lapField(key("2024.02", "00009", "A"), "TELE"), QString());
    EXPECT_EQ(lapField(key("2024.03", "00009", "B"), "TELE"), QString());
}

// There are three kinds of sheet: a full invoice 00007, a lone first partial invoice 00008 A, and
// a first partial invoice 00009 A continued by B.
class Atalakitas : public OpsTest {
protected:
    void SetUp() override {
        OpsTest::SetUp();
        store(sheettest::sheet("2024.03", "00007", "", {3, 4}));
        store(sheettest::sheet("2024.03", "00008", "A", {5}));
        store(sheettest::sheet("2024.02", "00009", "A", {1}));
        store(sheettest::sheet("2024.03", "00009", "B", {2}));
    }
    bool run(const LapKulcs& k, const QDate& day) { return atalakitas::talakt(ctx, k, day); }
};

// The conversion moves the full invoice's rows in every table to letter "A". Converting that A
// again moves its two day rows back to the blank letter.
TEST_F(Atalakitas, FullInvoiceBecomesFirstPartialAndBackOnEveryTable) {
    messages.answer(true);
    ASSERT_TRUE(run(key("2024.03", "00007"), QDate(2024, 4, 20)));
    EXPECT_EQ(texts(), QStringList{s("Valóban részszámlát akar a teljes számlából?")});
    for (const char* t : {"lap", "elrend", "lapb"}) {
        EXPECT_EQ(rows(t, key("2024.03", "00007")), 0) << t;
        EXPECT_EQ(rows(t, key("2024.03", "00007", "A")), t == std::string("lapb") ? 2 : 1) << t;
    }
    messages.answer(true);
    ASSERT_TRUE(run(key("2024.03", "00007", "A"), QDate(2024, 4, 20)));
    EXPECT_EQ(rows("lapb", key("2024.03", "00007")), 2);
    EXPECT_EQ(rows("lap", key("2024.03", "00007", "A")), 0);
}

// Each refusal leaves the sheet's single day row in place. After record 1 of ELREND is deleted,
// converting 00007 is refused with a different message, and its two day rows stay.
TEST_F(Atalakitas, RefusalsLeaveTheSheetAsItWas) {
    const QString notFirst = s("Nem teljes, vagy nem első részszámla! Nem javítható! ");
    struct Case {
        LapKulcs k;
        std::vector<bool> answers;
        QString last;
    };
    const Case cases[] = {
        {key("2024.03", "00009", "B"), {}, notFirst},
        // "A" continued by "B": converting it would orphan the chain
        {key("2024.02", "00009", "A"), {}, notFirst},
        {key("2024.03", "00008", "A"), {false}, notFirst},
    };
    for (const auto& c : cases) {
        messages.clear();
        for (const bool a : c.answers)
            messages.answer(a);
        EXPECT_FALSE(run(c.k, QDate(2024, 4, 20)));
        EXPECT_EQ(texts().last(), c.last);
        EXPECT_EQ(rows("lapb", c.k), 1);
    }
    table("ELREND").deleteRecord(1);
    messages.clear();
    messages.answer(true);
    EXPECT_FALSE(run(key("2024.03", "00007"), QDate(2024, 4, 20)));
    EXPECT_EQ(texts().last(), s("Hibás adat! A javítás nem hajtható végre!"));
    EXPECT_EQ(rows("lapb", key("2024.03", "00007")), 2);
}

// One row of the grace table: zarnez is passed as given, elkuldve is the dispatch mark, today is
// the date of the check, and admitted is the expected result.
struct ConversionGrace {
    bool zarnez;
    const char* elkuldve;
    QDate today;
    bool admitted;
};

// Current period 2024.03, closed on 2024.04.05.
TEST_F(Atalakitas, SentSheetOnlyWithinTheGraceOfTheChosenClosedPeriodAndItsOwnDispatch) {
    // Only a sheet sent with the current period's dispatch, with zarnez set, is admitted, and only
    // before 2024.04.10. The 10th itself, a later month, zarnez false, a 2024.02 dispatch or a
    // "YY" mark are each refused.
    const ConversionGrace cases[] = {
        {true, "2024.03", {2024, 4, 9}, true},   {true, "2024.03", {2024, 4, 10}, false},
        {false, "2024.03", {2024, 4, 9}, false}, {true, "2024.03", {2024, 5, 3}, false},
        {true, "2024.02", {2024, 4, 9}, false},  {true, "YY", {2024, 4, 9}, false},
    };
    closed("2024.03", {2024, 4, 5});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.elkuldve) + " " + c.today.toString().toStdString() + (c.zarnez ? " zarnez" : ""));
        // turelem takes zarnez, the close record of 2024.03, the dispatch mark, the current period
        // and today.
        EXPECT_EQ(atalakitas::turelem(c.zarnez, zarasOf(*db, QStringLiteral("2024.03")),
                                      QString::fromLatin1(c.elkuldve), QStringLiteral("2024.03"), c.today),
                  c.admitted);
    }
    // The same rules through talakt: a 2024.02 dispatch gives one warning and no question, while a
    // 2024.03 dispatch asks and converts.
    ctx.zarnez = true;
    setLap(key("2024.03", "00007"), {{"ELKULDVE", QStringLiteral("2024.02")}});
    EXPECT_FALSE(run(key("2024.03", "00007"), QDate(2024, 4, 9)));
    EXPECT_EQ(messages.messages(),
              (std::vector<ui::Message>{{ui::Kind::Warning, s("Már elküldött lap, nem javítható!")}}));
    setLap(key("2024.03", "00007"), {{"ELKULDVE", QStringLiteral("2024.03")}});
    messages.answer(true);
    EXPECT_TRUE(run(key("2024.03", "00007"), QDate(2024, 4, 9)));
}

// The full invoice has visits on days 3 and 12 and care start 2024.03.02. Partial B's visit on day
// 25 shares the serial but does not bind the closing date, as 2024.03.20 passing shows.
class Lezaras : public OpsTest {
protected:
    void SetUp() override {
        OpsTest::SetUp();
        sheettest::Stored full = sheettest::sheet("2024.03", "00007", "", {3, 12});
        full.szakvet = QStringLiteral("2024.03.02");
        store(full);
        // A partial invoice of the serial number in the same period, with a later visit.
        store(sheettest::sheet("2024.03", "00007", "B", {25}));
    }
    const LapKulcs k = key("2024.03", "00007");
};

// An empty date passes datumEll. Date 2024.03.11 fails because it is before the full invoice's
// last visit on the 12th. 2024.04.01 is past the end of the period, and 2024.03.01 is before the
// care start.
TEST_F(Lezaras, DateChecks) {
    const QString lkezd = lezaras::lkezd(*db, k);
    EXPECT_EQ(lkezd, QStringLiteral("2024.03.02"));
    struct Case {
        const char* date;
        const char* message; // empty: passes
    };
    const Case cases[] = {
        {"", ""},
        {"2024.03.12", ""},
        {"2024.03.20", ""},
        {"2024.02.30", "Érvénytelen dátum!"},
        {"2024.03.01", "Nem lehet a lezárás dátuma kisebb, mint a szakápolásba vétel dátuma!"},
        {"2024.04.01", "Nem lehet a lezárás dátuma nagyobb a jelentési időszak végénél!"},
        {"2024.03.11", "A lezárás dátuma nem lehet kisebb a teljesítés dátumánál!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        messages.clear();
        const bool want = std::string(c.message).empty();
        EXPECT_EQ(lezaras::datumEll(*db, k, QString::fromLatin1(c.date), lkezd), want);
        // A failing date gives exactly one message, and a passing date gives none.
        EXPECT_EQ(texts(), want ? QStringList{} : QStringList{s(c.message)});
    }
}

TEST_F(Lezaras, StartOfCareIsEmptyWithoutOrderRow) {
    table("ELREND").deleteRecord(1);
    EXPECT_EQ(lezaras::lkezd(*db, k), QString());
}

// Correction holds once the sheet's period, or a later one, is closed. A close in the following
// month counts at once. A close within the period's own month counts only from the 20th. No close
// record at all gives false.
TEST_F(Lezaras, CorrectionByTheLastClose) {
    struct Case {
        const char* lastPeriod;
        QDate closedOn;
        QDate today;
        bool correction;
    };
    const Case cases[] = {
        {"2024.02", {2024, 3, 5}, {2024, 3, 25}, false}, // the sheet's period not yet closed
        {"2024.04", {2024, 5, 5}, {2024, 5, 6}, true},   // a later period is closed
        {"2024.03", {2024, 4, 5}, {2024, 4, 6}, true},   // closed in the following month
        {"2024.03", {2024, 3, 31}, {2024, 3, 31}, true}, // closed in its own month, on the 20th or later
        {"2024.03", {2024, 3, 15}, {2024, 3, 19}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastPeriod + (" " + c.today.toString().toStdString()));
        EXPECT_EQ(lezaras::korrekcio(UtolsoZaras{QString::fromLatin1(c.lastPeriod), c.closedOn},
                                     QStringLiteral("2024.03"), c.today),
                  c.correction);
    }
    EXPECT_FALSE(lezaras::korrekcio(std::nullopt, QStringLiteral("2024.03"), QDate(2024, 4, 25)));
}

TEST_F(Lezaras, ChangeTypeOfAClosingCorrection) {
    struct Case {
        const char* modtipus;
        const char* elkuldve;
        const char* wantModtipus;
        const char* wantElkuldve;
    };
    // Each case overwrites both fields of the same row before closing, so the cases do not depend
    // on each other. A closing sent earlier becomes "L", marked "YY". An existing "S" or "K" type
    // is kept. A "S" sheet sent in 2024.04 keeps its dispatch mark.
    const Case cases[] = {
        {"", "2024.03", "L", "YY"},       {"P", "2024.04", "L", "YY"},
        {"L", "2024.04", "L", "YY"},      {"S", "YY", "S", "YY"},
        {"S", "2024.04", "S", "2024.04"}, {"K", "YY", "K", "YY"},
        {"K", "2024.04", "K", "YY"},      {"", "", "", ""}, // never sent: still a late sheet of the next dispatch
    };
    // The last close record by period, not by place in the file.
    closed("2024.03", {2024, 4, 5});
    // The older period's close record is appended after the 2024.03 one.
    closed("2024.01", {2024, 2, 5});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.modtipus) + " " + c.elkuldve);
        setLap(k, {{"MODTIPUS", QString::fromLatin1(c.modtipus)}, {"ELKULDVE", QString::fromLatin1(c.elkuldve)}});
        lezaras::lezar(*db, k, QStringLiteral("2024.03.28"), QDate(2024, 4, 25));
        EXPECT_EQ(lapField(k, "LEZDAT"), QStringLiteral("2024.03.28"));
        EXPECT_EQ(lapField(k, "MODTIPUS"), QString::fromLatin1(c.wantModtipus));
        EXPECT_EQ(lapField(k, "ELKULDVE"), QString::fromLatin1(c.wantElkuldve));
    }
}

TEST_F(Lezaras, OkChecksTheDateAgainAndAsks) {
    const QString lkezd = lezaras::lkezd(*db, k);
    // ok refuses an empty date, although datumEll accepts one. A date before the last visit is
    // refused with the same message as in DateChecks.
    EXPECT_EQ(lezaras::ok(*db, k, QString(), lkezd, QDate(2024, 4, 20)), lezaras::Eredmeny::Hibas);
    EXPECT_EQ(lezaras::ok(*db, k, QStringLiteral("2024.03.05"), lkezd, QDate(2024, 4, 20)), lezaras::Eredmeny::Hibas);
    EXPECT_EQ(texts().last(), s("A lezárás dátuma nem lehet kisebb a teljesítés dátumánál!"));
    messages.answer(false);
    EXPECT_EQ(lezaras::ok(*db, k, QStringLiteral("2024.03.20"), lkezd, QDate(2024, 4, 20)), lezaras::Eredmeny::Megse);
    EXPECT_EQ(texts().last(), s("Nem történt lezárás!"));
    EXPECT_EQ(lapField(k, "LEZDAT"), QString());
    messages.answer(true);
    // With no close record in this test the period is not closed, so only LEZDAT is written.
    EXPECT_EQ(lezaras::ok(*db, k, QStringLiteral("2024.03.20"), lkezd, QDate(2024, 4, 20)), lezaras::Eredmeny::Lezarva);
    EXPECT_EQ(lapField(k, "LEZDAT"), QStringLiteral("2024.03.20"));
    EXPECT_EQ(lapField(k, "ELKULDVE"), QString()) << "period not closed: the date alone";
}

} // namespace
