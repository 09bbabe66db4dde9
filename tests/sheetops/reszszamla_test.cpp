// Partial invoices: continuing a first partial invoice, the full mark at 14 visits and its release.

#include "opsfixture.h"

#include "dbf/table.h"
#include "sheetlogic/lapment.h"
#include "sheetregister/reszszamla.h"

#include <gtest/gtest.h>

namespace {

using namespace opstest;

// First partial invoice A is in 2024.02 with five visits and a carried ELSZVIZ of 2. B continues
// it in 2024.03 with four visits. The tests count the episode's visits from these numbers.
class Reszszamla : public OpsTest {
protected:
    void SetUp() override {
        OpsTest::SetUp();
        sheettest::Stored a = sheettest::sheet("2024.02", "00012", "A", {1, 2, 3, 4, 5});
        store(a);
        setLap(key("2024.02", "00012", "A"), {{"ELSZVIZ", 2}, {"BNOFO", QStringLiteral("I6340")}});
        dbf::Table& lapb = table("LAPB");
        // The least patient state of the first partial invoice's rows is handed on.
        lapb.updateRecord(3, {{lapb.requireField(u"ONKEP"), 3}});
        lapb.updateRecord(4, {{lapb.requireField(u"ONKEP"), 2}});
        store(sheettest::sheet("2024.03", "00012", "B", {6, 7, 8, 9}));
        sheettest::insert(table("BETEG"), {{"TAJ", sheettest::kPatient}, {"NEV", s("Kiss Ágnes")}});
    }
    // first is the key of partial invoice A, which the chain starts from.
    const LapKulcs first = key("2024.02", "00012", "A");
};

// C is a new sheet (Uj) in the current period, with the letter after A and B. Its elszviz is A's 5
// visits plus B's 4, which makes 9. A's carried 2 is not added in April. Care start and diagnosis
// carry over, and every April day is dated and empty.
TEST_F(Reszszamla, NextPartialInvoiceCarriesTheEpisodeIntoTheCurrentPeriod) {
    usePeriod(QStringLiteral("2024.04"));
    const auto lap = reszszamla::kovetkezo(*db, first, ctx.mIdoszak);
    ASSERT_TRUE(lap);
    EXPECT_EQ(lap->mod, lapadat::Mod::Uj);
    EXPECT_EQ(lap->m_sorsz(), QStringLiteral("00012C"));
    EXPECT_EQ(lap->m_idosz, QStringLiteral("2024.04"));
    EXPECT_EQ(lap->m_elszviz, QStringLiteral("9"));
    EXPECT_EQ(lap->vszame, 9);
    EXPECT_EQ(lap->vszam, 0);
    EXPECT_EQ(lap->m_nev, s("Kiss Ágnes"));
    EXPECT_EQ(lap->bno4, s("Agyi infarctus"));
    EXPECT_EQ(lap->m_szakvet, QStringLiteral("2024.02.01"));
    EXPECT_EQ(lap->CB2, 0);
    EXPECT_EQ(lap->tnap, 30);
    for (int d = 1; d <= 30; ++d) {
        EXPECT_EQ(lap->nap(d).apdat, QStringLiteral("2024.04.%1").arg(d, 2, 10, QLatin1Char('0')));
        EXPECT_TRUE(lap->nap(d).ures()) << d;
    }
}

// In February the carried count is added: A's ELSZVIZ of 6 plus its 3 visits gives 9 for B.
TEST_F(Reszszamla, InFebruaryTheVisitsCarriedFromTheYearBeforeCountToo) {
    store(sheettest::sheet("2024.01", "00002", "A", {3, 4, 5}));
    setLap(key("2024.01", "00002", "A"), {{"ELSZVIZ", 6}});
    usePeriod(QStringLiteral("2024.02"));
    const auto lap = reszszamla::kovetkezo(*db, key("2024.01", "00002", "A"), ctx.mIdoszak);
    ASSERT_TRUE(lap);
    EXPECT_EQ(lap->m_sorsz(), QStringLiteral("00002B"));
    EXPECT_EQ(lap->m_elszviz, QStringLiteral("9"));
}

TEST_F(Reszszamla, ChainReachingFourteenVisitsIsFullAndCannotBeReleased) {
    usePeriod(QStringLiteral("2024.04"));
    lapadat::Lap c = *reszszamla::kovetkezo(*db, first, ctx.mIdoszak);
    // A day counts as a visit only when ellt, tevk and aptaj are all filled. vizitdb then gives
    // their number.
    for (const int d : {1, 2, 3, 4, 5}) {
        c.nap(d).ellt = QStringLiteral("2");
        c.nap(d).tevk = QStringLiteral("1");
        c.nap(d).aptaj = sheettest::kNurse;
    }
    c.vizitdb = 5;
    lapment::ir(ctx, c, lapment::Kuldes::Uj);
    for (const auto& k : {first, key("2024.03", "00012", "B"), key("2024.04", "00012", "C")})
        EXPECT_EQ(lapField(k, "TELE"), QStringLiteral("*")) << k.idoszak.toStdString();
    EXPECT_FALSE(reszszamla::felold(*db, first));
    EXPECT_EQ(texts(), QStringList{s("Erre a lapsorszámra 14 vizitet rögzített, nem javítható")});
}

// A cancelled partial invoice keeps its letter taken, but its visits leave the episode: the next one
// continues from the visits that remain, and the episode is full at 14 of those.
TEST_F(Reszszamla, CancelledPartialInvoiceLeavesTheEpisode) {
    // In each case B's MODTIPUS is set and B is marked "YY". With "S" B's 4 visits leave the
    // episode, so C starts from 5. Five visits on C then make 10, which is below 14, and A stays
    // unmarked. Nine visits make 14, and A is marked full. With "K" or an empty MODTIPUS, B still
    // counts, so C starts from 9.
    const struct {
        const char* modtipusOfB;
        const char* elszviz; // of the next partial invoice C
        int visitsOnC;       // C's own visits, saved
        const char* tele;    // the full mark of A afterwards
    } cases[] = {{"", "9", 5, "*"}, {"S", "5", 5, ""}, {"S", "5", 9, "*"}, {"K", "9", 5, "*"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("B ") + c.modtipusOfB + " C " + std::to_string(c.visitsOnC));
        // Each case starts again from freshly stored sheets. The TearDown at the end of the loop
        // pairs with this SetUp.
        SetUp();
        setLap(key("2024.03", "00012", "B"), {{"MODTIPUS", s(c.modtipusOfB)}, {"ELKULDVE", QStringLiteral("YY")}});
        usePeriod(QStringLiteral("2024.04"));
        auto next = reszszamla::kovetkezo(*db, first, ctx.mIdoszak);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->m_sorsz(), QStringLiteral("00012C"));
        EXPECT_EQ(next->m_elszviz, s(c.elszviz));
        for (int d = 1; d <= c.visitsOnC; ++d) {
            next->nap(d).ellt = QStringLiteral("2");
            next->nap(d).tevk = QStringLiteral("1");
            next->nap(d).aptaj = sheettest::kNurse;
        }
        next->vizitdb = c.visitsOnC;
        lapment::ir(ctx, *next, lapment::Kuldes::Uj);
        EXPECT_EQ(lapField(first, "TELE"), s(c.tele));
        TearDown();
    }
}

// What the next partial invoice takes over from a complete first one passes the entry form's checks.
TEST_F(Reszszamla, NextPartialInvoiceOfACompleteFirstIsSavedThroughTheChecks) {
    // A is saved with visits on days 3, 5 and 7. B, in the following month, takes over the
    // patient, the doctor, the care start and the frequency. With two visits of its own, B must
    // pass ment.
    usePeriod(QStringLiteral("2024.05"));
    lapadat::Lap a = validSheet(QStringLiteral("00020"), QStringLiteral("A"), {3, 5, 7});
    a.vizitdb = 3;
    lapment::ir(ctx, a, lapment::Kuldes::Uj);
    usePeriod(QStringLiteral("2024.06"));
    lapadat::Lap b = *reszszamla::kovetkezo(*db, key("2024.05", "00020", "A"), ctx.mIdoszak);
    for (const int d : {4, 6}) {
        b.nap(d).ellt = QStringLiteral("2");
        b.nap(d).tevk = QStringLiteral("1");
        b.nap(d).aptaj = sheettest::kNurse;
    }
    // The scripted answer is yes to any question that ment asks during the save.
    messages.answer(true);
    // The failure message joins every text shown, so the refusal that stopped the save can be
    // seen.
    ASSERT_EQ(lapment::ment(ctx, b), lapment::Eredmeny::Mentve) << texts().join(u'|').toStdString();
    EXPECT_EQ(select(QStringLiteral("select taj, elszviz, szviz, orvoskod from lap where sorsz='00020' and resz='B'")),
              (std::vector<std::vector<QString>>{{sheettest::kPatient, "3", "2", "12345"}}));
    EXPECT_EQ(select(QStringLiteral("select szakvet, gyak from elrend where sorsz='00020' and resz='B'")),
              (std::vector<std::vector<QString>>{{"2024.05.02", "heti 3"}}));
}

// The episode has 9 visits, so the full mark set by hand may be released. Answering no keeps the
// mark and gives one message, and answering yes clears it.
TEST_F(Reszszamla, FullMarkOfAnEpisodeBelowFourteenIsReleasedAfterTheQuestion) {
    setLap(first, {{"TELE", QStringLiteral("*")}}); // 9 visits
    messages.answer(false);
    EXPECT_FALSE(reszszamla::felold(*db, first));
    EXPECT_EQ(texts().last(), s("Nem történt javítás! "));
    EXPECT_EQ(lapField(first, "TELE"), QStringLiteral("*"));
    messages.answer(true);
    EXPECT_TRUE(reszszamla::felold(*db, first));
    EXPECT_EQ(texts().last(), s("A javítás megtörtént! "));
    EXPECT_EQ(lapField(first, "TELE"), QString());
}

// folytathatok lists only the unmarked first partial invoice 00012 A of 2024.02. It leaves out B,
// the marked 00013, 00014 from a later period, the full invoice 00015, and the 2023 sheet outside
// the year filter. feloldhatok lists only the marked 00013.
TEST_F(Reszszamla, ListsOfContinuableAndReleasableFirstInvoices) {
    store(sheettest::sheet("2024.03", "00013", "A", {1}));
    setLap(key("2024.03", "00013", "A"), {{"TELE", QStringLiteral("*")}});
    store(sheettest::sheet("2024.05", "00014", "A", {1})); // later than the current period
    store(sheettest::sheet("2024.03", "00015", "", {1}));
    store(sheettest::sheet("2023.05", "00012", "A", {1})); // another year
    dbf::Table& lap = table("LAP");
    const QString year = QStringLiteral("idoszak>=:1 and idoszak<=:2");
    const std::vector<QVariant> params{QStringLiteral("2024.01"), QStringLiteral("2024.12")};
    // The filter is switched off again after each walk, so the next call starts from all rows.
    // Sorting makes the result independent of file order.
    const auto listed = [&](const reszszamla::Szuro& f) {
        lap.setFilter(f.text, f.params);
        lap.setFiltered(true);
        QStringList out;
        for (lap.first(); !lap.eof(); lap.next())
            out << lap.text(u"IDOSZAK") + u' ' + lap.text(u"SORSZ");
        lap.setFiltered(false);
        out.sort();
        return out;
    };
    EXPECT_EQ(listed(reszszamla::folytathatok(year, params, QStringLiteral("2024.03"))),
              QStringList{QStringLiteral("2024.02 00012")});
    EXPECT_EQ(listed(reszszamla::feloldhatok(year, params)), QStringList{QStringLiteral("2024.03 00013")});
}

// Next partial invoices are refused before 2008.01 and in January. Release is refused when the
// last close is of a year before the current period's. Only the refusals add messages, in the
// order listed.
TEST(ReszszamlaAdmission, NextPartialInvoiceAndReleaseRefusals) {
    ui::ScriptedMessenger messages;
    ui::Installed<ui::Messenger> installed(messages);
    EXPECT_FALSE(reszszamla::kovetkezoEngedett(QStringLiteral("2007.12")));
    EXPECT_FALSE(reszszamla::kovetkezoEngedett(QStringLiteral("2024.01")));
    EXPECT_TRUE(reszszamla::kovetkezoEngedett(QStringLiteral("2024.02")));
    EXPECT_FALSE(
        reszszamla::feloldasEngedett(UtolsoZaras{QStringLiteral("2023.12"), {2024, 1, 5}}, QStringLiteral("2024.02")));
    EXPECT_TRUE(
        reszszamla::feloldasEngedett(UtolsoZaras{QStringLiteral("2024.01"), {2024, 2, 5}}, QStringLiteral("2024.02")));
    EXPECT_EQ(messages.texts(), (QStringList{sheettest::s("Nem lehet új lapot rögzíteni 2008.01 hó előtt!"),
                                             sheettest::s("Januárban nincs következő részszámla!"),
                                             sheettest::s("Csak 2023. évben lehet javítani!")}));
}

} // namespace
