/*
 * Tests the TAJ list in four layers: the small helpers that map care type and state to a visit
 * slot, build the codes column, check a typed first period and word the title; then the sheets
 * that tajlis reads from a seeded database; then the band report printed from those rows; and last
 * the page breaks of long lists built from generated demonstration data. The pure tests need no
 * database. TajListaData seeds patients, sheets and visits through the ListTest helpers and passes
 * filters built by choice.
 */
#include "app/widgettest.h"
#include "demo/generator.h"
#include "fixture.h"
#include "reports/band/layout.h"
#include "reports/pdftext.h"
#include "reports/szolgaltato.h"
#include "reports/tajlista.h"
#include "sql/database.h"
#include "support/tempdir.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using liststest::s;
using tajlista::Valasztas;

// Nine pairs map to slots 0 to 8, for example (2,1) to 0 and (6,2) to 8. Pairs such as (4,3),
// (3,1) or a zero state give an empty optional.
TEST(TajLista, SlotsOfCareTypeAndState) {
    const struct {
        int elltip, onkep;
        int slot; // -1: none
    } cases[] = {{2, 1, 0}, {2, 2, 1}, {2, 3, 2}, {4, 1, 3},  {4, 2, 4},  {5, 1, 5},
                 {5, 2, 6}, {6, 1, 7}, {6, 2, 8}, {4, 3, -1}, {3, 1, -1}, {2, 0, -1}};
    for (const auto& c : cases) {
        const auto got = tajlista::slot(c.elltip, c.onkep);
        // Turning an empty result into -1 lets one comparison check both outcomes, and the
        // streamed pair names the case that failed.
        EXPECT_EQ(got ? int(*got) : -1, c.slot) << c.elltip << "/" << c.onkep;
    }
}

// The codes go in one at a time and each call gets the column so far back. A code is added only
// when it is not already there as a whole code, so "1" then "11" gives "1 11" even though "1" is
// inside "11", later repeats add nothing, and the first order is kept.
TEST(TajLista, CodesColumnKeepsEachWholeCodeOnce) {
    const struct {
        std::vector<const char*> codes;
        const char* column;
    } cases[] = {{{"1", "11", "1", "11"}, "1 11"}, {{"11", "1"}, "11 1"}, {{"3a", "3"}, "3a 3"}, {{"10"}, "10"}};
    for (const auto& c : cases) {
        QString column;
        for (const char* code : c.codes)
            column = tajlista::kodhozzaad(column, QString::fromLatin1(code));
        EXPECT_EQ(column, QString::fromLatin1(c.column));
    }
}

// Each typed value trips one check and gets that check's message with an empty from. A value that
// passes every check gets an empty message and the period as "YYYY.MM". "20191" is too short,
// "2019.1" and "20 901" have six characters but not only digits, "199903" is below 1999.04, and
// months 13 and 00 are both refused.
TEST(TajLista, FirstPeriodChecksInOrder) {
    const struct {
        const char *typed, *message, *from;
    } cases[] = {{"20191", "Ez még kevés lesz ...", ""},
                 {"2019.1", "Számokkal kéne megoldani ...", ""},
                 {"20 901", "Számokkal kéne megoldani ...", ""},
                 {"199903", "Nem adhat meg 1999.04 hónál kisebb dátumot!", ""},
                 {"201913", "Csak 12 hónap van egy évben sajna ...", ""},
                 {"202400", "Csak 12 hónap van egy évben sajna ...", ""},
                 {"199904", "", "1999.04"},
                 {"202412", "", "2024.12"}};
    for (const auto& c : cases) {
        const tajlista::Kezdet k = tajlista::kezdet(QString::fromLatin1(c.typed));
        EXPECT_EQ(k.hiba, s(c.message)) << c.typed;
        EXPECT_EQ(k.from, QString::fromLatin1(c.from)) << c.typed;
    }
}

// One filter is reused and only valasztas changes, so the titles show which fields each choice
// reads. Beteg ignores the provider and the period, Teljes ignores the period and always starts at
// 1999. 04, Aktualis uses id, and Valasztott prints the range from-id.
TEST(TajLista, TitleOfEachChoice) {
    tajlista::Szuro f;
    f.intkod = QStringLiteral("9876");
    f.inte = s("Gondos Kéz");
    f.id = QStringLiteral("2024.10");
    f.from = QStringLiteral("2024.01");
    const struct {
        Valasztas v;
        const char* title;
    } cases[] = {
        {Valasztas::Beteg, "Egy betegre vonatkozó TAJ-szám szerinti ellenőrző lista 1999. 04 hónaptól"},
        {Valasztas::Teljes, "TAJ számos ellenőrző lista a 9876 Gondos Kéz szolgáltató betegeiről 1999. 04 hónaptól"},
        {Valasztas::Aktualis, "TAJ számos ellenőrző lista a 9876 Gondos Kéz szolgáltató betegeiről 2024.10 időszakban"},
        {Valasztas::Valasztott,
         "TAJ számos ellenőrző lista a 9876 Gondos Kéz szolgáltató betegeiről 2024.01-2024.10 időszakban"}};
    for (const auto& c : cases) {
        f.valasztas = c.v;
        EXPECT_EQ(tajlista::cim(f), s(c.title));
    }
}

// Seeds two known patients, serial 00005 of 2024.09 split into parts A and B for the first
// patient, serial 00009 of 2024.10 for the second, and two sheets of 2024.10 that must not be
// listed.
class TajListaData : public liststest::ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        add("BETEG", {{"TAJ", QStringLiteral("111111110")}, {"NEV", s("Kiss Ágnes")}});
        add("BETEG", {{"TAJ", QStringLiteral("222222220")}, {"NEV", s("Nagy Ödön")}});
        // Two partial invoices of one serial number keep their own visits.
        sheet(QStringLiteral("2024.09"), QStringLiteral("00005"), QStringLiteral("A"), QStringLiteral("111111110"),
              {{"ELSZAM", 1},
               {"SZVIZ", 12},
               {"BNOROV", QStringLiteral("I6340")},
               {"BNOFO", QStringLiteral("X0000")},
               {"LEZDAT", QStringLiteral("2024.09.30")}});
        // Part B has no diagnoses and no close date, so only part A shows them.
        sheet(QStringLiteral("2024.09"), QStringLiteral("00005"), QStringLiteral("B"), QStringLiteral("111111110"),
              {{"ELSZAM", 2}, {"SZVIZ", 3}});
        // Adds one visit row to part resz of sheet 00005. Its (elltip, onkep) pair picks the slot,
        // and count is summed into that slot.
        const auto visits = [&](const char* resz, const char* tevkod, int elltip, int onkep, int count) {
            visit(QStringLiteral("2024.09"), QStringLiteral("00005"), QString::fromLatin1(resz),
                  {{"TEVKOD", QString::fromLatin1(tevkod)}, {"ELLTIP", elltip}, {"ONKEP", onkep}, {"VIZITDB", count}});
        };
        // Part A's visits: the two (4,1) rows give slot 3 the sum 2+3=5, (2,3) gives slot 2 the
        // value 3, and (5,1) gives slot 5 the value 4. The codes 11, 1, 11, 11 collapse into one
        // column with each code once.
        visits("A", "11", 4, 1, 2);
        visits("A", "1", 2, 3, 3);
        visits("A", "11", 5, 1, 4);
        visits("A", "11", 4, 1, 3);
        // Part B's single (2,1) row puts 3 into slot 0 of its own row, not part A's.
        visits("B", "2", 2, 1, 3);
        sheet(QStringLiteral("2024.10"), QStringLiteral("00009"), {}, QStringLiteral("222222220"),
              {{"ELSZAM", 1}, {"SZVIZ", 1}});
        visit(QStringLiteral("2024.10"), QStringLiteral("00009"), {},
              {{"TEVKOD", QStringLiteral("1")}, {"ELLTIP", 2}, {"ONKEP", 1}, {"VIZITDB", 1}});
        // Without an order record, and without a patient: not listed.
        sheet(QStringLiteral("2024.10"), QStringLiteral("00010"), {}, QStringLiteral("222222220"), {}, false);
        sheet(QStringLiteral("2024.10"), QStringLiteral("00011"), {}, QStringLiteral("333333330"));
    }

    // A filter for the fixture's provider with 2024.10 as the current period; taj and from stay
    // empty until a test sets them.
    tajlista::Szuro choice(Valasztas v) {
        tajlista::Szuro f;
        f.valasztas = v;
        f.intkod = liststest::kProvider;
        f.inte = s("Gondos Kéz");
        f.id = QStringLiteral("2024.10");
        return f;
    }
};

// With the Teljes choice the rows come as 00005A, 00005B, 00009. The sheet without an order record
// and the sheet of the unknown patient are both absent.
TEST_F(TajListaData, SheetsWithTheirCodesVisitsAndDiagnoses) {
    const auto rows = tajlista::tajlis(*db, choice(Valasztas::Teljes));
    ASSERT_EQ(rows.size(), 3u);
    const tajlista::Lap& a = rows[0];
    EXPECT_EQ(a.lapsz, QStringLiteral("00005A"));
    EXPECT_EQ(a.nev, s("Kiss Ágnes"));
    EXPECT_EQ(a.tvkod, QStringLiteral("1 11"));
    EXPECT_EQ(a.v, (std::array<qint64, 9>{0, 0, 3, 5, 0, 4, 0, 0, 0}));
    // The name of BNOROV I6340 is read from BNOTORZS, while BNOFO X0000 has no entry there.
    EXPECT_EQ(a.bno1n, s("Agyi infarctus"));
    EXPECT_EQ(a.bno2n, QString()); // not in BNOTORZS
    EXPECT_EQ(a.lezdat, QStringLiteral("2024.09.30"));
    EXPECT_EQ(rows[1].lapsz, QStringLiteral("00005B"));
    EXPECT_EQ(rows[1].tvkod, QStringLiteral("2"));
    EXPECT_EQ(rows[1].v[0], 3);
    EXPECT_EQ(rows[2].taj, QStringLiteral("222222220"));
}

// Beteg with the first patient's TAJ finds both parts of 00005. A TAJ full of quotes and an
// always-true condition matches nothing, so the typed text is compared as a value and does not
// widen the selection.
TEST_F(TajListaData, ChoicesSelectTheirSheetsWithTypedValuesBound) {
    const auto count = [&](tajlista::Szuro f) { return tajlista::tajlis(*db, f).size(); };
    auto f = choice(Valasztas::Beteg);
    f.taj = QStringLiteral("111111110");
    EXPECT_EQ(count(f), 2u);
    f.taj = QStringLiteral("1' or '1'='1");
    EXPECT_EQ(count(f), 0u);
    // The current period 2024.10 holds only sheet 00009 among the listed ones.
    EXPECT_EQ(count(choice(Valasztas::Aktualis)), 1u);
    f = choice(Valasztas::Valasztott);
    f.from = QStringLiteral("2024.09");
    // The range 2024.09 to 2024.10 covers all three listed sheets, and a start after id gives an
    // empty range.
    EXPECT_EQ(count(f), 3u);
    f.from = QStringLiteral("2024.11"); // after the current period
    EXPECT_EQ(count(f), 0u);
    f = choice(Valasztas::Teljes);
    // The same choice for another provider code finds nothing, so the provider filter applies to
    // Teljes as well.
    f.intkod = QStringLiteral("1234");
    EXPECT_EQ(count(f), 0u);
}

TEST_F(TajListaData, PrintedLandscapeByPatientWithTotalsAndBlankZeros) {
    const auto f = choice(Valasztas::Teljes);
    band::Report report = tajlista::report(tajlista::tajlis(*db, f), tajlista::cim(f), QStringLiteral("v 4.11"));
    // The same Report object is rendered twice and both renderings must hold every expected line.
    for (int rendering = 0; rendering < 2; ++rendering) {
        const QStringList pages = render(report, QStringLiteral("taj.pdf"));
        ASSERT_EQ(pages.size(), 1);
        const QString text = pages[0];
        // "15 3 3 5 4" is the patient's total line: SZVIZ 12+3=15, then the slot sums 3 (slot 0
        // from part B), 3, 5 and 4. Zero slots print blank, so they leave no gaps of zeros in the
        // text.
        for (const char* expected :
             {"TAJ számos ellenőrző lista a 9876 Gondos Kéz szolgáltató betegeiről 1999. 04 hónaptól", "Verzió: v 4.11",
              "Fő tev.kódok", "Szakirányú szolgáltatás", "fiziotherápia", "111111110 Kiss Ágnes",
              "2024.09 00005A 1 11 2024.09.01 2024.09.30 I6340 Agyi infarctus 12 3 5 4", "1 X0000",
              "2024.09 00005B 2 2024.09.01 3 3", "15 3 3 5 4", "222222220 Nagy Ödön", "Lista vége"})
            EXPECT_TRUE(text.contains(s(expected))) << expected << "\n" << text.toStdString();
    }
    // The page is wider than it is tall, so the report is printed in landscape.
    const QSizeF size = pdftext::pageSize(dir.file(QStringLiteral("taj.pdf")));
    EXPECT_GT(size.width(), size.height());

    // Printed also when empty.
    band::Report empty = tajlista::report({}, tajlista::cim(f), QStringLiteral("v 4.11"));
    const QStringList pages = render(empty);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Lista vége")));
}

// The lists of the demonstration data, patient by patient over many pages: a patient's TAJ and name never end
// a page, a patient's totals never start one, a page that goes on with a patient starts with the TAJ and
// name marked "(folyt.)", and "Lista vége" comes with the last sheet.
TEST(TajListaPages, PatientsKeepTheirHeaderAndTotalsWithTheirSheets) {
    // Two years of 60 sheets a month up to 2024.10 give lists long enough to break one patient's
    // sheets across pages.
    widgettest::application();
    testsupport::TempDir dir;
    demo::Options o;
    o.years = 2;
    o.sheetsPerMonth = 60;
    o.until = QStringLiteral("2024.10");
    demo::writeHome(dir.path(), o);
    sql::Database db(QDir(dir.path()).filePath(QStringLiteral("DATA")));
    const szolgaltato::Adat provider = szolgaltato::elso(db);

    // One Teljes list plus an Aktualis list for each period found in lap. Two years of periods
    // give more than 20 lists, which the assert at the end of this setup checks.
    std::vector<tajlista::Szuro> choices;
    tajlista::Szuro teljes;
    teljes.valasztas = Valasztas::Teljes;
    teljes.intkod = provider.intkod;
    teljes.inte = provider.inte;
    teljes.id = o.until;
    choices.push_back(teljes);
    sql::Query periods(db, QStringLiteral("select distinct idoszak from lap order by idoszak"));
    while (periods.next()) {
        tajlista::Szuro f = teljes;
        f.valasztas = Valasztas::Aktualis;
        f.id = periods.value(0).toString();
        choices.push_back(f);
    }
    ASSERT_GT(choices.size(), 20u);

    int continued = 0;
    for (const tajlista::Szuro& f : choices) {
        const std::vector<tajlista::Lap> rows = tajlista::tajlis(db, f);
        band::Report report = tajlista::report(rows, tajlista::cim(f), QStringLiteral("v 4.11"));
        const band::Document doc = band::layout(report, liststest::kPrinted);
        const std::string list = tajlista::cim(f).toStdString();
        ASSERT_FALSE(doc.pages.empty()) << list;
        // Lives across pages, so the first taj band of a page can be compared with the last header
        // of the page before.
        QString patient; // the TAJ of the last group header so far
        for (std::size_t p = 0; p < doc.pages.size(); ++p) {
            // The page's bands in order: H a patient's header, C its reprint, D a sheet, F totals, S the end.
            QString bands;
            for (const band::Item& item : doc.pages[p].items) {
                if (item.name == QLatin1String("taj")) {
                    bands += u'H';
                    // A taj band that opens a later page and repeats the previous header is marked
                    // c at first. Only a folyt band right after it turns the c into C, so any c
                    // left over is a repeated header without its marker.
                    if (p > 0 && bands.size() == 1 && item.text == patient)
                        bands.back() = u'c'; // the same patient as the page before: must be a reprint
                    patient = item.text;
                } else if (item.name == QLatin1String("folyt")) {
                    // A folyt band anywhere other than right after such a repeated header fails
                    // here.
                    EXPECT_EQ(bands.back(), u'c') << list << ", page " << p + 1;
                    bands.back() = u'C';
                } else if (item.name == QLatin1String("idoszak")) {
                    bands += u'D';
                } else if (item.name == QLatin1String("oszviz")) {
                    bands += u'F';
                } else if (item.text == s("Lista vége")) {
                    bands += u'S';
                }
            }
            const std::string where = list + ", page " + std::to_string(p + 1) + ": " + bands.toStdString();
            ASSERT_FALSE(bands.isEmpty()) << where;
            // A page must not end on a header or a reprint, because those would be cut off from
            // their first sheet.
            EXPECT_FALSE(bands.endsWith(u'H') || bands.endsWith(u'C')) << where;
            EXPECT_FALSE(bands.contains(u'c')) << where;
            if (p > 0) {
                // Totals must not open a page, either alone or right after a reprint.
                EXPECT_FALSE(bands.startsWith(u'F') || bands.startsWith(QStringLiteral("CF"))) << where;
                EXPECT_NE(bands.front(), u'D') << where; // a continued patient starts with the reprint
            }
            // lastIndexOf is -1 when there is no reprint and 0 when the reprint opens the page;
            // any larger value fails.
            EXPECT_LE(bands.lastIndexOf(u'C'), 0) << where; // a reprint only at the page's top
            if (p + 1 == doc.pages.size()) {
                // The last page must end with a sheet, then the totals of its patient, then the
                // end line.
                EXPECT_TRUE(bands.endsWith(QStringLiteral("DFS"))) << where;
            }
            continued += bands.count(u'C');
        }
        // The last text of the last page is the page number over the page count, for example
        // "7/7".
        EXPECT_EQ(doc.texts(doc.pages.size() - 1).back(), QStringLiteral("%1/%1").arg(doc.pages.size())) << list;
    }
    EXPECT_GT(continued, 0); // the data do continue patients over pages
}

} // namespace
