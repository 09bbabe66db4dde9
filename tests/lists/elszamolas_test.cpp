/*
 * Checks the monthly accounting of visits. szorzo gives the factor for a period, order type, care
 * type and ability. tetel turns one Sor into printed texts and an amount. elszl gathers the Sor
 * rows of a period from the Data directory, and report prints them with totals. The last test lays
 * out long accounting and error lists to see which page their closing line lands on.
 */
#include "app/widgettest.h"
#include "fixture.h"
#include "reports/band/layout.h"
#include "reports/ellhiba.h"
#include "reports/elszamolas.h"

#include <gtest/gtest.h>

namespace {

using liststest::s;

// The same order type, care type and ability can change factor between periods: 2/2/2 gives 0.8 in
// 2024.10 and 0.7 in 2020.05.
TEST(Elszamolas, FactorByPeriodOrderCareTypeAndAbility) {
    const struct {
        const char* period;
        int elszam, elltip, onkep;
        double factor;
    } cases[] = {
        {"2024.10", 1, 2, 1, 1.0},
        {"2024.10", 1, 2, 3, 0.8},
        {"2024.10", 2, 2, 2, 0.8},
        {"2024.10", 1, 4, 2, 1.0},
        {"2020.05", 2, 2, 2, 0.7},
        {"2020.05", 1, 5, 2, 0.8},
        // Continued orders of the other care types: row B before 2009.01, row A from then on, 2021.04 included.
        {"2008.12", 2, 4, 1, 0.8},
        {"2009.01", 2, 4, 1, 0.9},
        {"2021.05", 2, 4, 1, 0.9},
        {"2024.10", 3, 6, 2, 0.8},
        // Outside the five classes nothing is earned.
        {"2024.10", 1, 4, 3, 0.0},
        {"2024.10", 1, 1, 1, 0.0},
        {"2024.10", 1, 0, 0, 0.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(elszamolas::szorzo(s(c.period), c.elszam, c.elltip, c.onkep), c.factor)
            << c.period << " " << c.elszam << "/" << c.elltip << "/" << c.onkep;
}

// The amounts are base fee × visits × factor, plus 10% when supplemented: 7000 × 8 × 1.0 = 56000,
// and 61600 with the supplement. Care type 4 with ability 3 has factor 0, so its amount is 0
// although +10% is still shown.
TEST(Elszamolas, AmountWithSupplementAndTexts) {
    elszamolas::Sor row;
    row.sorsz = QStringLiteral("00013");
    row.resz = QStringLiteral("B");
    row.idoszak = QStringLiteral("2024.10");
    row.elszam = 1;
    row.alapdij = 7000;
    row.elltip = 2;
    row.onkep = 1;
    row.vizit = 8;
    const struct {
        const char* tpotl;
        int elltip, onkep;
        const char *tp, *szorzo, *elszft;
        double ift;
    } cases[] = {{"I", 2, 1, "+10%", "1,0", "61~600,0   Ft", 61600}, // ~ the thousands separator
                 {"N", 2, 1, "", "1,0", "56~000,0   Ft", 56000},
                 {"", 2, 1, "+10%", "1,0", "61~600,0   Ft", 61600}, // empty counts as supplemented
                 {"I", 4, 3, "+10%", "0,0", "     0,0   Ft", 0}};
    // row is reused across the cases; only tpotl, elltip and onkep change, so sorsz, resz, alapdij
    // and vizit stay as set above.
    for (const auto& c : cases) {
        row.tpotl = QString::fromLatin1(c.tpotl);
        row.elltip = c.elltip;
        row.onkep = c.onkep;
        const elszamolas::Tetel t = elszamolas::tetel(row);
        // The sheet number joins sorsz 00013 and resz B with no separator.
        EXPECT_EQ(t.lapsz, QStringLiteral("00013B"));
        EXPECT_EQ(t.tp, QString::fromLatin1(c.tp)) << c.tpotl;
        EXPECT_EQ(t.szorzo, QString::fromLatin1(c.szorzo)) << c.tpotl;
        EXPECT_EQ(t.elszft, s(c.elszft).replace(u'~', QChar(0x00A0))) << c.tpotl;
        EXPECT_NEAR(t.ift, c.ift, 1e-6) << c.tpotl;
    }
}

class ElszamolasData : public liststest::ListTest {
protected:
    // The closing record of 2024.10 gives the base fee of 7000 that elszl reports. Only patient
    // 111111110 is in BETEG.
    void SetUp() override {
        ListTest::SetUp();
        add("ZARAS", {{"IDOSZAK", QStringLiteral("2024.10")}, {"ALAPDIJ", 7000}});
        add("BETEG", {{"TAJ", QStringLiteral("111111110")}, {"NEV", s("Kiss Ágnes")}});
        // Two partial invoices of one serial number: their visits stay apart.
        for (const char* resz : {"B", "A"}) {
            sheet(QStringLiteral("2024.10"), QStringLiteral("00013"), QString::fromLatin1(resz),
                  QStringLiteral("111111110"), {{"ELSZAM", 1}, {"TPOTL", QStringLiteral("I")}});
        }
        // Eight single-visit rows go to sheet A, all with ELIDO set. Sheet B gets one row of 2
        // visits in care type 4, ability 3, which earns factor 0 but is still listed.
        for (int i = 0; i < 8; ++i)
            visit(QStringLiteral("2024.10"), QStringLiteral("00013"), QStringLiteral("A"),
                  {{"ELLTIP", 2}, {"ONKEP", 1}, {"VIZITDB", 1}, {"ELIDO", QStringLiteral("2024.11")}});
        visit(QStringLiteral("2024.10"), QStringLiteral("00013"), QStringLiteral("B"),
              {{"ELLTIP", 4}, {"ONKEP", 3}, {"VIZITDB", 2}, {"ELIDO", QStringLiteral("2024.11")}});
        // Not accounted by the fund.
        visit(QStringLiteral("2024.10"), QStringLiteral("00013"), QStringLiteral("A"),
              {{"ELLTIP", 2}, {"ONKEP", 2}, {"VIZITDB", 5}});
        // A patient missing from BETEG.
        sheet(QStringLiteral("2024.10"), QStringLiteral("00014"), {}, QStringLiteral("222222220"),
              {{"ELSZAM", 1}, {"TPOTL", QStringLiteral("N")}});
        visit(QStringLiteral("2024.10"), QStringLiteral("00014"), {},
              {{"ELLTIP", 2}, {"ONKEP", 1}, {"VIZITDB", 3}, {"ELIDO", QStringLiteral("2024.11")}});
    }
};

// Sheet 00014's patient is missing from BETEG, and the A row without ELIDO is not counted. That
// leaves two rows: A with 8 visits and B with 2.
TEST_F(ElszamolasData, AccountedVisitsOfKnownPatientsPerSheetInGroupingOrder) {
    const auto rows = elszamolas::elszl(*db, QStringLiteral("2024.10"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].resz, QStringLiteral("A"));
    EXPECT_EQ(rows[0].vizit, 8);
    EXPECT_EQ(rows[0].nev, s("Kiss Ágnes"));
    EXPECT_DOUBLE_EQ(rows[0].alapdij, 7000);
    EXPECT_EQ(rows[1].resz, QStringLiteral("B"));
    EXPECT_EQ(rows[1].vizit, 2);
    EXPECT_TRUE(elszamolas::vanElszamolas(rows));

    // ZARAS has no 2024.09 record and no sheet is of that period, so elszl returns nothing.
    EXPECT_TRUE(elszamolas::elszl(*db, QStringLiteral("2024.09")).empty());
    EXPECT_FALSE(elszamolas::vanElszamolas({}));
    EXPECT_FALSE(elszamolas::vanElszamolas({elszamolas::Sor{}})); // base fee 0
}

// The totals are 8 + 2 = 10 visits and 61 600 + 0 Ft, printed as 61,6 eFt. Both renderings write
// to the same default file, and each must show the rows and the totals.
TEST_F(ElszamolasData, PrintedReportShowsRowsAndTotalsOnEveryRendering) {
    const auto rows = elszamolas::elszl(*db, QStringLiteral("2024.10"));
    band::Report report =
        elszamolas::report(rows, QStringLiteral("2024.10"), s("Gondos Kéz"), QStringLiteral("v 4.11"));
    for (int rendering = 0; rendering < 2; ++rendering) {
        const QStringList pages = render(report);
        ASSERT_EQ(pages.size(), 1);
        const QString text = pages[0];
        for (const char* expected :
             {"Havi összesítő az elszámolt vizitekről 2024.10. hónapban", "Szolgáltató kódja: 9876", "neve: Gondos Kéz",
              "Verzió: v 4.11", "Lap-sorsz.", "TAJ-száma", "Elszámolt Ft",
              "00013A 111111110 Kiss Ágnes 2024.10 7 000,0 8 1,0 +10% 61 600,0 Ft",
              "00013B 111111110 Kiss Ágnes 2024.10 7 000,0 2 0,0 +10% 0,0 Ft", "Mindösszesen: 10 61,6 eFt", "Oldal: 1"})
            EXPECT_TRUE(text.contains(s(expected))) << expected << "\n" << text.toStdString();
    }

    // The hyphenated column titles take two lines at the titles' size, as "Jelentés ideje" does.
    const band::Document doc = band::layout(report, liststest::kPrinted);
    // titles must reach 3, so the test fails if a title is absent from the layout and its line
    // checks never run.
    int titles = 0;
    for (const band::Item& item : doc.pages[0].items)
        if (item.text == s("Jelentés ideje") || item.text.startsWith(QStringLiteral("Vizit-")) ||
            item.text.startsWith(s("Alapdíj-"))) {
            EXPECT_EQ(item.lines.size(), 2) << item.text.toStdString();
            EXPECT_EQ(item.font.pointSize, 8) << item.text.toStdString();
            ++titles;
        }
    EXPECT_EQ(titles, 3);
}

// The closing line of a list is never alone on its page: the row counts that once left "Mindösszesen" or
// "Ellenőrző hibalista vége" alone on page 2 now carry the last row along.
TEST(ClosingLines, ComeWithTheLastRow) {
    // This test has no fixture, so it starts the application itself, as ListTest::SetUp does.
    widgettest::application();
    const struct {
        const char* closing;
        int rows;
    } cases[] = {{"Mindösszesen:", 45}, {"Mindösszesen:", 46}, {"Ellenőrző hibalista vége", 47}};
    for (const auto& c : cases) {
        band::Report report;
        if (s(c.closing).startsWith(QStringLiteral("Mind"))) {
            elszamolas::Sor row;
            row.sorsz = QStringLiteral("00001");
            row.idoszak = QStringLiteral("2024.10");
            row.alapdij = 7000;
            row.vizit = 1;
            report = elszamolas::report(std::vector<elszamolas::Sor>(std::size_t(c.rows), row),
                                        QStringLiteral("2024.10"), s("Gondos Kéz"), QStringLiteral("v 4.11"));
        } else {
            ellhiba::Hiba row;
            row.sorsz = QStringLiteral("00001");
            report = ellhiba::report(std::vector<ellhiba::Hiba>(std::size_t(c.rows), row), QStringLiteral("2024.10"),
                                     QStringLiteral("v 4.11"));
        }
        const band::Document doc = band::layout(report, liststest::kPrinted);
        // texts holds the last page's texts. The closing text must be found at an index above 0,
        // and a row's 00001 must share its page. The last text is the page counter, such as 2/2 on
        // two pages.
        const QStringList last = doc.texts(doc.pages.size() - 1);
        const qsizetype closing = last.indexOf(s(c.closing));
        ASSERT_GT(closing, 0) << c.closing << " " << c.rows;
        EXPECT_TRUE(last.contains(QStringLiteral("00001"))) << c.closing << " " << c.rows; // a row before it
        EXPECT_EQ(last.back(), QStringLiteral("%1/%1").arg(doc.pages.size()));
    }
}

} // namespace
