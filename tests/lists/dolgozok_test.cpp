/*
 * Checks the county-name lookup and the monthly staff capacity list. The Dolgozok fixture writes
 * contract rows into SZOLGSZ and visit rows into LAPB through ListTest. dkeret turns them into one
 * row per employee under contract, with her frame, visits and excess. report, then layout or
 * render, prints those rows, and the tests search the printed PDF text.
 */
#include "dbf/table.h"
#include "fixture.h"
#include "reports/band/layout.h"
#include "reports/dolgozok.h"
#include "reports/megye.h"

#include <gtest/gtest.h>

namespace {

using liststest::s;

// A county code is accepted as text with or without a leading zero, as an int or as a double. The
// codes 0, 21 and -3, a non-numeric text and a null QVariant all give an empty name.
TEST(Megye, NameOfTheCountyCodeOrNothing) {
    const struct {
        QVariant megye;
        const char* name;
    } cases[] = {{QStringLiteral("07"), "GYŐR-MOSON-SOPRON VÁRMEGYE"},
                 {7, "GYŐR-MOSON-SOPRON VÁRMEGYE"},
                 {QStringLiteral("1"), "BARANYA VÁRMEGYE"},
                 {20.0, "BUDAPEST"},
                 {QStringLiteral("13"), "SOMOGY VÁRMEGYE"},
                 {0, ""},
                 {21, ""},
                 {-3, ""},
                 {QStringLiteral("x"), ""},
                 {QVariant(), ""}};
    for (const auto& c : cases)
        EXPECT_EQ(megye::nev(c.megye), s(c.name)) << c.megye.toString().toStdString();
}

class Dolgozok : public liststest::ListTest {
protected:
    // An invalid veg is stored as a null VEG, which is an open-ended contract. Every row gets the
    // fixture's provider code.
    void staff(int ssorszam, QDate kezd, QDate veg, qint64 taj, const char* nev, int szakapo, int szakiro) {
        add("SZOLGSZ", {{"INTKOD", liststest::kProvider},
                        {"SSORSZAM", ssorszam},
                        {"KEZD", kezd},
                        {"VEG", veg.isValid() ? QVariant(veg) : QVariant()},
                        {"TAJ", taj},
                        {"NEV", s(nev)},
                        {"SZAKAPO", szakapo},
                        {"SZAKIRO", szakiro}});
    }
    // Splits count into rows of 50 plus a remainder: 70 becomes 50 and 20, and 120 becomes 50, 50
    // and 20. A count of 0 or less adds no row.
    void visits(const char* period, const char* aptaj, int count) {
        for (; count > 0; count -= 50) // a visit row holds at most 99
            visit(QString::fromLatin1(period), QStringLiteral("00001"), {},
                  {{"APTAJ", QString::fromLatin1(aptaj)}, {"VIZITDB", std::min(count, 50)}});
    }
};

// In 2012.01 and 2021.04 the expected frames are proportional to both kinds of hours summed: 50
// and 25 hours give 165 and 82.5 (3.3 per hour), then 220 and 110 (4.4). In 2011.12 the kinds
// weigh differently: 40 × 2.75 + 10 × 2.2.
TEST_F(Dolgozok, FrameOfTheCapacityCheckByPeriod) {
    staff(1, QDate(2010, 1, 1), {}, 123456788, "Nagy Ilona", 40, 10);
    staff(2, QDate(2010, 1, 1), {}, 11111110, "Kis Éva", 25, 0);
    const struct {
        const char* period;
        qint64 nagy, kis;
    } cases[] = {{"2011.12", 110 + 22, 69 /* 68.75 */},
                 {"2012.01", 165, 83 /* 82.5, half away from zero */},
                 {"2021.04", 220, 110}};
    for (const auto& c : cases) {
        const auto rows = dolgozok::dkeret(*db, s(c.period));
        ASSERT_EQ(rows.size(), 2u) << c.period;
        EXPECT_EQ(rows[0].taj, QStringLiteral("011111110")); // padded to nine digits, ordered by TAJ
        EXPECT_EQ(rows[0].keret.keret, c.kis) << c.period;
        EXPECT_EQ(rows[1].keret.keret, c.nagy) << c.period;
    }
}

TEST_F(Dolgozok, OneRowPerEmployeeWithHerVisitsOnceAndTheExcess) {
    // Two contract rows of one nurse in the month: the later one counts.
    staff(1, QDate(2010, 1, 1), QDate(2015, 6, 15), 123456788, "Nagy Ilona", 20, 0);
    // Starts the day after row 1 ends, so both contracts fall in 2015.06. The expected frame of
    // 132 is 40 hours at 3.3 per hour, not 20 hours.
    staff(7, QDate(2015, 6, 16), {}, 123456788, "Nagy Ilona", 40, 0);
    staff(2, QDate(2010, 1, 1), {}, 222222220, "Kovács Éva", 40, 10);
    staff(3, QDate(2010, 1, 1), {}, 333333330, "Tóth Ede", 30, 0);
    staff(4, QDate(2010, 1, 1), QDate(2015, 5, 31), 444444440, "Régi Rita", 40, 0); // left before the month
    // Each call adds rows of 50 and 20, so Nagy Ilona's visits total 140 and her excess over 132
    // is 8. Kovács Éva's 120 stays under her 165, so her excess is nullopt.
    visits("2015.06", "123456788", 70);
    visits("2015.06", "123456788", 70);
    visits("2015.06", "222222220", 120);
    visits("2015.06", "444444440", 50);  // not under contract: in no row
    visits("2015.05", "333333330", 500); // another month

    // Three rows remain because Régi Rita's contract ended before the month. Tóth Ede has visits
    // only in 2015.05, so his tvizit is nullopt, not 0.
    const auto rows = dolgozok::dkeret(*db, QStringLiteral("2015.06"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].taj, QStringLiteral("123456788"));
    EXPECT_EQ(rows[0].keret.keret, 132);
    EXPECT_EQ(rows[0].tvizit, 140);
    EXPECT_EQ(rows[0].tullepes(), 8);
    EXPECT_EQ(rows[1].keret.keret, 165);
    EXPECT_EQ(rows[1].tvizit, 120);
    EXPECT_EQ(rows[1].tullepes(), std::nullopt);
    EXPECT_EQ(rows[2].tvizit, std::nullopt);
    EXPECT_EQ(rows[0].inte, s("Gondos Kéz Otthonápolási Kft."));
    EXPECT_EQ(rows[0].cim, s("2600 Vác, Fő utca 1."));

    band::Report report = dolgozok::report(rows, QStringLiteral("2015.06"), QStringLiteral("v 4.11"));
    const band::Document doc = band::layout(report, liststest::kPrinted);
    // Counts only kulon cells that hold text, so the empty excess cells of rows without excess are
    // not required to be silver.
    int silver = 0;
    for (const band::Item& item : doc.pages.at(0).items) {
        if (item.name == QLatin1String("kulon") && !item.text.isEmpty()) {
            EXPECT_EQ(item.text.trimmed(), QStringLiteral("8"));
            EXPECT_EQ(item.background, band::kSilver);
            ++silver;
        }
    }
    EXPECT_EQ(silver, 1);

    // The same Report is rendered twice, and both PDFs must hold every line.
    for (int rendering = 0; rendering < 2; ++rendering) {
        const QStringList pages = render(report);
        ASSERT_EQ(pages.size(), 1);
        // The total line sums the frames (132 + 165 + 99 = 396) and the visits (140 + 120 = 260).
        // The asterisk after 165 marks Kovács Éva, the only one with SZAKIRO hours.
        for (const char* expected :
             {"Otthoni szakápolás dolgozói teljesítések megoszlása 2015.06. hónapban",
              "Megyekód és megnevezése: 13 SOMOGY VÁRMEGYE",
              "Szolgáltató ZUF kódja, megnevezése: 9876 Gondos Kéz Otthonápolási Kft.", "címe: 2600 Vác, Fő utca 1.",
              "Túl-lépés", "123456788 Nagy Ilona 132 140 8", "222222220 Kovács Éva 165 * 120", "333333330 Tóth Ede 99",
              "Összes vizit: 396 260", "* Szakirányú tevékenység"})
            EXPECT_TRUE(pages[0].contains(s(expected))) << expected << "\n" << pages[0].toStdString();
    }
}

TEST_F(Dolgozok, CaptionsAndFootnoteFollowTheData) {
    add("SZOLGSZ", {{"INTKOD", liststest::kProvider},
                    {"SSORSZAM", 1},
                    {"KEZD", QDate(2010, 1, 1)},
                    {"TAJ", 123456788},
                    {"NEV", s("Nagy Ilona")},
                    {"SZAKAPO", 40}});
    const auto rows = dolgozok::dkeret(*db, QStringLiteral("2017.01"));
    band::Report report = dolgozok::report(rows, QStringLiteral("2017.01"), QStringLiteral("v 4.11"));
    const QString text = render(report).join(u' ');
    EXPECT_TRUE(text.contains(s("Szolgáltató ZORV kódja, megnevezése:")));
    EXPECT_FALSE(text.contains(s("Szakirányú tevékenység")));
    EXPECT_TRUE(text.contains(s("123456788 Nagy Ilona 132")));
    EXPECT_TRUE(dolgozok::dkeret(*db, QStringLiteral("2009.12")).empty());
}

} // namespace

namespace {

// Creates Szolgsz.dbf with TAJ as a nine-character text field instead of the fixture's number. The
// number-like 12345678 is padded to 012345678 and matches that visit row. X12 is kept as it is and
// sorts after it.
TEST_F(Dolgozok, TajKeptAsTextIsPaddedWhenItIsANumber) {
    using dbf::fields::C;
    using dbf::fields::D;
    using dbf::fields::N;
    db->create(QStringLiteral("Szolgsz.dbf"), {C("INTKOD", 4), N("SSORSZAM", 5), D("KEZD"), D("VEG"), C("TAJ", 9),
                                               C("NEV", 30), N("SZAKAPO", 2), N("SZAKIRO", 2)});
    for (const char* taj : {"12345678", "X12"})
        add("SZOLGSZ", {{"INTKOD", liststest::kProvider},
                        {"KEZD", QDate(2010, 1, 1)},
                        {"TAJ", QString::fromLatin1(taj)},
                        {"NEV", QString::fromLatin1(taj)},
                        {"SZAKAPO", 40}});
    visits("2024.10", "012345678", 7);
    const auto rows = dolgozok::dkeret(*db, QStringLiteral("2024.10"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].taj, QStringLiteral("012345678"));
    EXPECT_EQ(rows[0].tvizit, 7);
    EXPECT_EQ(rows[1].taj, QStringLiteral("X12"));
}

} // namespace
