/*
 * Tests the monthly summary report in four layers: the pure rules for activity codes, billing
 * class codes and county names; havil::adatok over sheets added through the print fixture; the
 * printed page, read back as text from a written PDF; and the menu command, driven through its
 * modal dialogs. MonthlySummary adds dispatched sheets with a chosen number of day rows.
 * PrintedSummary builds on it to lay the report out, write it to PDF and search the text. Every
 * test that lays out or shows widgets first calls widgettest::application().
 */
#include "app/widgettest.h"
#include "printfixture.h"
#include "reports/band/layout.h"
#include "reports/figures.h"
#include "reports/havil.h"
#include "reports/megye.h"
#include "reports/pdftext.h"
#include "reports/printing/paint.h"
#include "reportwindows/havinyomt.h"
#include "support/printing.h"

#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>

namespace {

using printtest::PrintTest;
using printtest::s;
using printtest::Sheet;

// A fixed print time is passed to both layouts in render, so they can be compared and the page
// text does not follow the clock.
const QDateTime kPrinted(QDate(2020, 6, 10), QTime(8, 0, 0));

TEST(MonthlyRules, ActivityCodesCountWholeOrByFirstCharacter) {
    // Codes up to 11 count as themselves. Longer codes are counted by their first character when
    // that gives 1 to 9 ("31" and "3a" count as 3, "8b" as 8), but "10" and "11" count whole.
    // Surrounding spaces are ignored (" 9 " gives 9), and "12", "13", empty or non-digit codes
    // give 0.
    const std::pair<const char*, int> cases[] = {{"1", 1},  {"2", 2},  {"3", 3},   {"31", 3},  {"3a", 3},
                                                 {"7", 7},  {"8b", 8}, {" 9 ", 9}, {"10", 10}, {"11", 11},
                                                 {"12", 0}, {"13", 0}, {"", 0},    {"x", 0}};
    for (const auto& [code, counted] : cases)
        EXPECT_EQ(havil::tevekenyseg(QString::fromLatin1(code)), counted) << code;
}

TEST(MonthlyRules, BillingClassesByOrderCareTypeAndAbility) {
    struct Case {
        double elszam, elltip, onkep;
        const char* before2009;
        const char* from2009;
    };
    // Each case gives order, care type and ability, then the expected code before and from 2009.
    // An order above 2 prints as 2 ({5,2,3} gives "223"). Care types 4 to 6 print as 4, and
    // ability 3 of those gives no class. From 2009 continued orders of other care take the
    // first-order digit ("241" becomes "141"). A zero order or ability, or care type 1, gives an
    // empty code.
    const Case cases[] = {
        {1, 2, 1, "121", "121"}, {1, 2, 3, "123", "123"}, {2, 2, 2, "222", "222"}, {5, 2, 3, "223", "223"},
        {1, 4, 1, "141", "141"}, {1, 6, 2, "142", "142"}, {2, 4, 1, "241", "141"}, {3, 5, 2, "242", "142"},
        {1, 4, 3, "", ""},       {1, 1, 1, "", ""},       {0, 2, 1, "", ""},       {1, 2, 0, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(havil::osztalyKod(c.elszam, c.elltip, c.onkep, true), QString::fromLatin1(c.before2009))
            << c.elszam << ' ' << c.elltip << ' ' << c.onkep;
        EXPECT_EQ(havil::osztalyKod(c.elszam, c.elltip, c.onkep, false), QString::fromLatin1(c.from2009))
            << c.elszam << ' ' << c.elltip << ' ' << c.onkep;
    }
}

TEST(MonthlyRules, CountyNamesByCode) {
    // Codes are accepted as strings with or without a leading zero ("7" and "07") or as numbers
    // (1). Codes 0 and 21, a non-numeric string and a null variant all give an empty name.
    const std::pair<QVariant, const char*> cases[] = {{QStringLiteral("7"), "GYŐR-MOSON-SOPRON VÁRMEGYE"},
                                                      {QStringLiteral("07"), "GYŐR-MOSON-SOPRON VÁRMEGYE"},
                                                      {1, "BARANYA VÁRMEGYE"},
                                                      {QStringLiteral("20"), "BUDAPEST"},
                                                      {QStringLiteral("14"), "SZABOLCS-SZATMÁR-BEREG VÁRMEGYE"},
                                                      {QStringLiteral("0"), ""},
                                                      {QStringLiteral("21"), ""},
                                                      {QStringLiteral("x"), ""},
                                                      {QVariant(), ""}};
    for (const auto& [code, name] : cases)
        EXPECT_EQ(megye::nev(code), s(name)) << code.toString().toStdString();
}

class MonthlySummary : public PrintTest {
protected:
    // A dispatched sheet with `visits` days of one kind.
    Sheet sent(const char* period, const char* sorsz, const char* elkuldve, int visits, sheettest::Fields lap = {},
               const sheettest::Fields& day = {}) {
        // ELKULDVE holds the period the sheet was sent in, which adatok compares with the report's
        // period.
        lap.emplace_back("ELKULDVE", QString::fromLatin1(elkuldve));
        // A null mark overrides the fixture's "*" default: these sheets are dispatched, not
        // waiting for printing.
        lap.emplace_back("JELOLES", QVariant());
        const Sheet sheet{QString::fromLatin1(period), QString::fromLatin1(sorsz), {}, lap};
        add(sheet);
        // One day row per day number, 1 to `visits` of the sheet's period, each with the same
        // `day` fields.
        for (int d = 1; d <= visits; ++d)
            this->day(sheet, d, day);
        return sheet;
    }
};

TEST_F(MonthlySummary, CountsAndAmountsOfTheSheetsSentInThePeriod) {
    usePeriod(QStringLiteral("2020.05"));
    sent("2020.05", "00001", "2020.05", 10, {{"TPOTL", QStringLiteral("I")}}, {{"ONKEP", 2}});
    // An earlier period's continued order sent now: counted, but not as a sheet of the period.
    sent("2020.04", "00002", "2020.05", 3, {{"ELSZAM", 2}}, {{"ELLTIP", 4}, {"TEVKOD", QStringLiteral("31")}});
    sent("2020.05", "00003", "2020.05", 2, {{"MODTIPUS", QStringLiteral("S")}});
    sent("2020.05", "00004", "2020.05", 4, {{"MODTIPUS", QStringLiteral("K")}});
    sent("2020.05", "00005", "2020.05", 5, {{"MODTIPUS", QStringLiteral("L")}});
    sent("2020.03", "00006", "2020.05", 1, {{"MODTIPUS", QStringLiteral("P")}});
    sent("2020.05", "00007", "2020.05", 2, {}, {{"TEVKOD", QStringLiteral("12")}, {"ONKEP", 3}});
    sent("2020.05", "00008", "2020.05", 6, {{"TPOTL", QVariant()}}); // neither with nor without supplement
    sent("2020.05", "00009", "2020.06", 7);                          // sent later
    sent("2020.05", "00010", "", 8);                                 // not sent

    // 3700 is the base fee passed in. It is used as given, not looked up from the period.
    const havil::Adatok a = havil::adatok(*db, QStringLiteral("2020.05"), 3700);
    EXPECT_TRUE(a.vanSor);
    EXPECT_FALSE(a.regi);
    // The six are the period's own sheets sent in it: 00001, 00003, 00004, 00005, 00007 and 00008.
    // 00002 and 00006 belong to earlier periods, 00009 was sent later and 00010 was not sent.
    EXPECT_EQ(a.lapszam, 6);
    EXPECT_EQ(a.osztaly(QStringLiteral("122")).vizt, 10);
    // 10 visits × 3700 × 0.9 gives 33300, plus a 10% supplement of 3330, for 36630.
    EXPECT_DOUBLE_EQ(a.osztaly(QStringLiteral("122")).ft(3700), 36630);
    EXPECT_EQ(a.osztaly(QStringLiteral("141")).viz, 3); // continued orders share the class from 2009.01
    EXPECT_EQ(a.osztaly(QStringLiteral("123")).viz, 2);
    // Sheet 00008 would fall in class 121, but with a null TPOTL it is in neither the plain nor
    // the supplement column.
    EXPECT_EQ(a.osztaly(QStringLiteral("121")).viz + a.osztaly(QStringLiteral("121")).vizt, 0);
    // Indexed by activity code minus one. The 10 + 6 default "1" days of 00001 and 00008 fall
    // under code 1, and the three "31" days of 00002 under code 3. Code "12" of 00007 counts
    // nowhere, and the S, K, L and P sheets add nothing here.
    EXPECT_EQ(a.tv, (std::array<qint64, 11>{10 + 6, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(a.kviz, 4);
    // Each modification type is counted on its own, and storno visits count negative: the two days
    // of 00003 give -2.
    EXPECT_EQ(a.sviz, -2);
    // The P sheet comes from an earlier period but is counted because it was sent in this one.
    EXPECT_EQ(a.pviz, 1);
    // 10 + 3 + 2 are the visits of classes 122, 141 and 123. Modified sheets and the null-TPOTL
    // sheet are left out.
    EXPECT_EQ(a.oviz, 15);
    // The last term is 00007: a first order of ability 3 (class 123), weighted 0.8.
    EXPECT_DOUBLE_EQ(a.mvft, 10 * 3700 * 0.9 + 3 * 3700 * 0.9 + 2 * 3700 * 0.8);
    // Only 00001 carries TPOTL "I", so the supplement is 10% of its 33300.
    EXPECT_DOUBLE_EQ(a.mtft, 3330);
    // The number of the contract row covering the period, as set in PrintTest::SetUp.
    EXPECT_EQ(a.szszam, QStringLiteral("SZ-2020"));
    EXPECT_EQ(a.mnev, s("SOMOGY VÁRMEGYE"));

    // A period with no sheets gives no rows at all.
    EXPECT_FALSE(havil::adatok(*db, QStringLiteral("2020.07"), 3700).vanSor);
}

// Where the report's fixed multipliers are the month's factors (2009.01 to 2021.03), its totals are the
// recorded amounts of the sheets window.
TEST_F(MonthlySummary, TotalsEqualTheMonthFiguresWhileTheRulesAgree) {
    usePeriod(QStringLiteral("2020.05"));
    // Two orders × two supplement flags × five care/ability pairs gives 20 sheets. Sheet n has 1 +
    // n % 4 days, so one to four.
    int n = 0;
    for (const int elszam : {1, 3})
        for (const char* tpotl : {"I", "N"})
            for (const auto& [elltip, onkep] : {std::pair{2, 1}, {2, 2}, {2, 3}, {4, 1}, {5, 2}}) {
                ++n;
                // Serial numbers are zero-padded to five digits: n = 3 gives "00003".
                const QByteArray sorsz = QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')).toLatin1();
                sent("2020.05", sorsz.constData(), "2020.05", 1 + n % 4,
                     {{"ELSZAM", elszam}, {"TPOTL", QString::fromLatin1(tpotl)}},
                     {{"ELLTIP", elltip}, {"ONKEP", onkep}});
            }
    // Both sides weigh with the same base fee of the period.
    const int alapert = figures::ertad(QStringLiteral("2020.05")).alapert;
    const havil::Adatok a = havil::adatok(*db, QStringLiteral("2020.05"), alapert);
    const auto amounts = figures::eddigift(*db, QStringLiteral("2020.05"), figures::Mode::All, alapert);
    const auto visits = figures::eddigi(*db, QStringLiteral("2020.05"), figures::Mode::All);
    ASSERT_TRUE(amounts && visits);
    EXPECT_NEAR(a.mvft, amounts->amount, 1e-6);
    EXPECT_NEAR(a.mtft, amounts->supplement, 1e-6);
    // The summary's visit total must match the figures' nursing and other visits together.
    EXPECT_EQ(a.oviz, visits->nursing + visits->other);
    // Without this check the supplement comparison could pass as 0 = 0.
    EXPECT_GT(a.mtft, 0);
}

// From 2021.04 the month's figures weigh differently; the summary keeps its own multipliers and its
// weighted supplement.
TEST_F(MonthlySummary, KeepsItsOwnMultipliersAfterTheFactorsChanged) {
    usePeriod(QStringLiteral("2021.05"));
    sent("2021.05", "00001", "2021.05", 10, {{"ELSZAM", 2}, {"TPOTL", QStringLiteral("I")}});
    const havil::Adatok a = havil::adatok(*db, QStringLiteral("2021.05"), 3700);
    const auto amounts = figures::eddigift(*db, QStringLiteral("2021.05"), figures::Mode::All, 3700);
    ASSERT_TRUE(amounts);
    // The sheet is a continued order (ELSZAM 2) of care type 2 and ability 1, so class 221. The
    // summary weighs it 0.9: 10 × 3700 × 0.9 = 33300, plus 10% gives 36630.
    EXPECT_DOUBLE_EQ(a.osztaly(QStringLiteral("221")).ft(3700), 36630);
    EXPECT_DOUBLE_EQ(a.mvft, 33300);
    EXPECT_DOUBLE_EQ(a.mtft, 3330);
    // The figures weigh the same visits 1.0 (37000) and take the supplement from the unweighted
    // amount (3700).
    EXPECT_DOUBLE_EQ(amounts->amount, 37000);
    EXPECT_DOUBLE_EQ(amounts->supplement, 3700);
}

class PrintedSummary : public MonthlySummary {
protected:
    // `elrsz` is the number of order sheets printed in the header.
    QString render(const QString& period, int elrsz) {
        widgettest::application();
        // Uses the base fee that ertad gives for the period.
        const havil::Adatok a = havil::adatok(*db, period, figures::ertad(period).alapert);
        band::Report report = havil::report(a, elrsz, QStringLiteral("v 4.11"));
        const QString pdf = dir.file(QStringLiteral("havi.pdf"));
        const band::Document doc = band::layout(report, kPrinted);
        // The preview lays the report out again for printing: the same page each time.
        EXPECT_EQ(band::layout(report, kPrinted).texts(0), doc.texts(0));
        // Returning an empty text makes every later contains check fail.
        if (!band::writePdf(doc, pdf))
            return {};
        // The whole summary has to fit on one page.
        EXPECT_EQ(pdftext::pageCount(pdf), 1);
        // simplified() collapses line breaks and runs of spaces, so the expected lines use single
        // spaces.
        return pdftext::text(pdf).simplified();
    }
};

TEST_F(PrintedSummary, ShowsTheClassesTotalsAndHeaderOfThePeriod) {
    // Together with the storno sheet below, this gives two individual sheets and a storno count of
    // -2.
    sent("2020.05", "00001", "2020.05", 10, {{"TPOTL", QStringLiteral("I")}}, {{"ONKEP", 2}});
    sent("2020.05", "00002", "2020.05", 2, {{"MODTIPUS", QStringLiteral("S")}});
    // A closing row for the period supplies the date printed on the page.
    sheettest::insert(table("ZARAS"), {{"IDOSZAK", QStringLiteral("2020.05")}, {"ZARAS", QDate(2020, 6, 5)}});
    const QString text = render(QStringLiteral("2020.05"), 7);
    // The class 122 row shows its factor 0,9, then 0 visits without and 10 visits with supplement,
    // then 36 630 Ft with a space as the thousands separator.
    for (const char* expected : {"Havi összesítő jelentés otthoni szakápolási vizitekről",
                                 "Verzió: v 4.11",
                                 "Szolgáltató ZORV kódja: 9876",
                                 "Megyekód és megnevezése: 13 SOMOGY VÁRMEGYE",
                                 "Szolgáltató ZORV szerződésszáma: SZ-2020",
                                 "megnevezése: Gondos Kéz Otthonápolási Kft.",
                                 "címe: 2600 Vác, Fő utca 1.",
                                 "Elszámolási időszak: 2020.05. hó",
                                 "\"Egyéni elszámolási lap\"-ok száma: 2",
                                 "\"Szakápolási elrendelő lap\"-ok száma: 7",
                                 "Szakápolás 1-14 vizitig",
                                 "A beteg segítségre szorult 0,9 0 10 36 630",
                                 "Szakápolás 15 vizittől",
                                 "Szakirányú tevékenységi vizit",
                                 "Összesen: 0 10 36 630",
                                 "Dátum: 2020.06.05",
                                 "Mindösszesen vizitszám: 10 db",
                                 "eFt: 36,6",
                                 "ebből vizitdíj: 33,3 eFt",
                                 "területi pótlék: 3,3 eFt",
                                 "Sztornózott vizitszám: -2 db",
                                 "Pótvizit száma: 0 db",
                                 "Oldal: 1"})
        EXPECT_TRUE(text.contains(s(expected))) << expected << '\n' << text.toStdString();
    // The specialist row from 15 visits belongs only to the older layout.
    EXPECT_FALSE(text.contains(s("Szakirányú 15 vizittől")));
    // From 2009.09 activity code 9 is not reported.
    EXPECT_TRUE(text.contains(QStringLiteral("7 8 10 11"))) << text.toStdString();
}

TEST_F(PrintedSummary, CaptionsFollowThePeriodAndTheOlderLayout) {
    // One sent sheet of one visit in each period, with the same serial number.
    for (const char* period : {"2016.12", "2008.12"})
        sent(period, "00001", period, 1);
    const QString zuf = render(QStringLiteral("2016.12"), 0);
    // The provider caption changes with the period, and the contract number is the one on the
    // older contract row.
    EXPECT_TRUE(zuf.contains(s("Szolgáltató ZUF kódja: 9876"))) << zuf.toStdString();
    EXPECT_TRUE(zuf.contains(s("Szolgáltató ZUF szerződésszáma: SZ-2010")));

    const QString old = render(QStringLiteral("2008.12"), 0);
    // In the older layout the code caption has no colon, and both specialist rows and activity
    // code 9 appear.
    EXPECT_TRUE(old.contains(s("Szolgáltató ZUF kódja 9876"))) << old.toStdString();
    EXPECT_TRUE(old.contains(s("Szakirányú 1-14 vizitig")));
    EXPECT_TRUE(old.contains(s("Szakirányú 15 vizittől")));
    EXPECT_TRUE(old.contains(s("7 8 9 10 11")));
    EXPECT_FALSE(old.contains(s("Összesen:")));
}

// The menu command: the number of order sheets is asked first, then the summary is previewed.
TEST_F(PrintedSummary, MenuCommandAsksTheOrderSheetsThenPreviews) {
    widgettest::application();
    usePeriod(QStringLiteral("2020.05"));
    sent("2020.05", "00001", "2020.05", 3);
    const QString pdf = dir.file(QStringLiteral("menu.pdf"));
    band::PreviewOptions options;
    // A fixed PDF path, so saving from the preview opens no file dialog.
    options.askPdfPath = [&](QWidget*, const QString&) { return pdf; };
    bool previewed = false;
    // Runs when the input dialog is shown modally by the command.
    widgettest::onModal([&](QWidget* obe) {
        EXPECT_EQ(obe->windowTitle(), s("Összesítőhöz adatbekérés"));
        auto* e1 = obe->findChild<QLineEdit*>(QStringLiteral("E1"));
        ASSERT_NE(e1, nullptr);
        // "1x" is not a number, so both the button and Return are refused.
        QTest::keyClicks(e1, QStringLiteral("1x"));
        obe->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
        EXPECT_TRUE(obe->isVisible());       // refused, the dialog stays
        QTest::keyClick(e1, Qt::Key_Return); // refused once more, with one message
        EXPECT_TRUE(obe->isVisible());
        e1->clear();
        QTest::keyClicks(e1, QStringLiteral("12"));
        // Registered before Return is pressed, because Return opens the preview modally from
        // inside this callback.
        widgettest::onModalWhenShown([&](QWidget* preview) {
            previewed = qobject_cast<QPrintPreviewDialog*>(preview) != nullptr;
            // Saving through the preview's own action writes the page to `pdf`.
            preview->findChild<QAction*>(QLatin1String(band::kSavePdfAction))->trigger();
        });
        QTest::keyClick(e1, Qt::Key_Return);
    });
    QString status;
    // The third argument receives the status text the command shows.
    havinyomt::Havisszestafloppykldemnyhez1Click(
        ctx, nullptr, [&](const QString& t) { status = t; }, options);

    // One message per refusal, so two identical texts.
    EXPECT_EQ(texts(), QStringList(2, s("Csak szám írható a mezőbe!")));
    EXPECT_EQ(status, s("Havi összesítő nyomtatása"));
    EXPECT_TRUE(previewed);
    // The 12 typed into the dialog reaches the printed header.
    EXPECT_TRUE(pdftext::text(pdf).simplified().contains(s("\"Szakápolási elrendelő lap\"-ok száma: 12")));
}

TEST_F(PrintedSummary, MenuCommandWithoutADispatchSaysSo) {
    widgettest::application();
    usePeriod(QStringLiteral("2020.05"));
    // The only sheet has no dispatch period.
    sent("2020.05", "00001", "", 3);
    // Closing the dialog without OK gives 0 order sheets.
    widgettest::onModal([](QWidget* obe) { obe->close(); }); // closed without OK: 0 order sheets
    havinyomt::Havisszestafloppykldemnyhez1Click(ctx, nullptr);
    // The command shows only this message and opens no preview.
    EXPECT_EQ(texts(), QStringList{s("Nincs erre az időszakra zárás!")});
}

} // namespace
