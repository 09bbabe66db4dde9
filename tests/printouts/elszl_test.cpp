/*
 * Tests elszl, which gathers printable sheet pages from the PrintTest database, together with
 * their PDF layout and the window commands that print marked sheets. A Sheet gives a period,
 * serial, part letter and fields that override the fixture's defaults, and day/days add visits to
 * it. elszl::adatok returns one Lap per sheet it prints plus kimaradt, the sheets it skipped.
 * elszl::report and band::layout turn the pages into a document, which is written to PDF and read
 * back with pdftext. The last class checks szerzodes::idoszake, which picks the contract row for a
 * period.
 */
#include "app/widgettest.h"
#include "printfixture.h"
#include "reports/band/layout.h"
#include "reports/elszl.h"
#include "reports/pdftext.h"
#include "reports/printing/paint.h"
#include "reports/szerzodes.h"
#include "reportwindows/lapnyomtatas.h"
#include "support/printing.h"

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>

namespace {

using printtest::PrintTest;
using printtest::s;
using printtest::Sheet;
using sheettest::kNurse;
using sheettest::kOtherNurse;
using sheettest::kPatient;

// A fixed print time makes every page's date line read 2024.04.20.
const QDateTime kPrinted(QDate(2024, 4, 20), QTime(10, 15, 0));

class SheetForm : public PrintTest {
protected:
    // Finds a page by serial and part letter. Throwing when none matches keeps a test from reading
    // through a dangling reference.
    const elszl::Lap& page(const elszl::Nyomtatvany& n, const QString& sorsz, const QString& resz = {}) {
        for (const elszl::Lap& l : n.lapok)
            if (l.sorsz == sorsz && l.resz == resz)
                return l;
        throw std::runtime_error("no page for " + sorsz.toStdString());
    }
};

TEST_F(SheetForm, EachMarkedSheetGetsItsOwnDaysNursesAndContract) {
    // Two staff nurses whose names share a prefix. The A page must list each full name once.
    nurse(QStringLiteral("333333334"), s("Kiss Anna"));
    nurse(QStringLiteral("444444448"), s("Kiss Annamária"));
    sheettest::insert(table("BETEG"), {{"TAJ", kPatient},
                                       {"NEV", s("Kiss Ágnes")},
                                       {"NEME", QStringLiteral("N")},
                                       {"KOZIGKOD", QStringLiteral("1234567")},
                                       {"CIME1", s("Vác")},
                                       {"SZULH", s("Győr")},
                                       {"SZULI", QDate(1940, 5, 6)}});
    sheettest::insert(table("ORVOS"), {{"ORVOSKOD", QStringLiteral("12345")}, {"ONEV", s("Dr. Fehér Béla")}});

    // A partial invoice, its unmarked sibling with other days, a full invoice of an earlier contract, a
    // February, a marked sheet without days and an unmarked one.
    const Sheet a{QStringLiteral("2024.03"),
                  QStringLiteral("00013"),
                  QStringLiteral("A"),
                  {{"BNOKI", QStringLiteral("I6340")},
                   {"BNOROV", QStringLiteral("X0000")},
                   {"ORVOSKOD", QStringLiteral("12345")},
                   {"TPOTL", QStringLiteral("I")}}};
    // B shares A's period and serial but its JELOLES mark is cleared, so its days must not reach
    // A's page.
    const Sheet b{QStringLiteral("2024.03"), QStringLiteral("00013"), QStringLiteral("B"), {{"JELOLES", QVariant()}}};
    // c falls in an earlier contract period and has a patient missing from BETEG.
    const Sheet c{QStringLiteral("2019.12"), QStringLiteral("00020"), {}, {{"TAJ", QStringLiteral("555555556")}}};
    const Sheet d{QStringLiteral("2023.02"), QStringLiteral("00030"), {}};
    const Sheet e{QStringLiteral("2024.03"), QStringLiteral("00040"), {}};
    const Sheet f{QStringLiteral("2024.03"), QStringLiteral("00050"), {}, {{"JELOLES", QVariant()}}};
    for (const Sheet* sheet : {&a, &b, &c, &d, &e, &f})
        add(*sheet);
    // Day 4 is A's first visit, so its ONKEP of 2 gives the page's state. The other fields keep
    // the day helper's defaults: type 2, activity 1 and kNurse.
    day(a, 4, {{"ONKEP", 2}});
    day(a, 5, {{"APTAJ", QStringLiteral("333333334")}, {"ELLTIP", 4}, {"TEVKOD", QStringLiteral("3a")}});
    day(a, 6, {{"APTAJ", QStringLiteral("444444448")}});
    day(a, 7);
    day(a, 8, {{"APTAJ", QStringLiteral("999999999")}}); // a nurse no longer on the staff list
    days(b, {10, 11}, {{"APTAJ", kOtherNurse}});
    days(c, {2, 3}, {{"APTAJ", kOtherNurse}});
    days(d, {1, 28});
    days(f, {1});

    // Three pages come out: A, c and d. e is marked but has no days, so it goes to kimaradt. b and
    // f are unmarked and appear nowhere.
    const elszl::Nyomtatvany n = elszl::adatok(*db);
    ASSERT_EQ(n.lapok.size(), 3u);
    // The joined serials fix the page order as 00013, 00020, 00030.
    EXPECT_EQ(n.lapok[0].sorsz + n.lapok[1].sorsz + n.lapok[2].sorsz, QStringLiteral("000130002000030"));
    EXPECT_EQ(n.kimaradt, QStringList{QStringLiteral("2024.03 00040")});

    const elszl::Lap& pa = page(n, QStringLiteral("00013"), QStringLiteral("A"));
    EXPECT_EQ(pa.apnev, s("Nagy Ilona, Kiss Anna, Kiss Annamária")); // whole names, each once, day order
    // napok is indexed by day minus one, so index 3 is March 4. Each entry holds the date, the
    // ELLTIP and TEVKOD values, and the nurse's TAJ.
    EXPECT_EQ(pa.napok[3],
              (elszl::Nap{QStringLiteral("2024.03.04"), QStringLiteral("2"), QStringLiteral("1"), kNurse}));
    EXPECT_EQ(pa.napok[4], (elszl::Nap{QStringLiteral("2024.03.05"), QStringLiteral("4"), QStringLiteral("3a"),
                                       QStringLiteral("333333334")}));
    EXPECT_EQ(pa.napok[7].aptaj, QStringLiteral("999999999"));                      // printed, its name left out
    EXPECT_EQ(pa.napok[9], (elszl::Nap{QStringLiteral("2024.03.10"), {}, {}, {}})); // B's day stays on B
    // Every day of the month has an entry with its date, whether or not it had a visit.
    EXPECT_EQ(pa.napok[30].datum, QStringLiteral("2024.03.31"));
    EXPECT_EQ(pa.szszam, QStringLiteral("SZ-2020"));
    EXPECT_EQ(pa.onk + pa.onksz, s("2Részleges ápolásra szoruló beteg")); // the first visit's state
    // The address is KOZIGKOD, a space, CIME1, then a comma and space even with nothing after
    // them.
    EXPECT_EQ(pa.nev + u'|' + pa.nem + u'|' + pa.bcim + u'|' + pa.szulh + u'|' + pa.szuli,
              s("Kiss Ágnes|Nő|1234567 Vác, |Győr|1940.05.06"));
    EXPECT_EQ(pa.bno1n, s("Agyi infarctus"));
    // BNOROV is copied as given, while its name field bno5n stays empty.
    EXPECT_EQ(pa.bnorov + u'|' + pa.bno5n, QStringLiteral("X0000|"));
    EXPECT_EQ(pa.orv1 + u'|' + pa.orv2, s("Dr. Fehér Béla|"));
    EXPECT_EQ(pa.tp, QStringLiteral("igen"));
    EXPECT_EQ(pa.mnev, s("SOMOGY VÁRMEGYE"));
    EXPECT_EQ(pa.szcim, s("2600 Vác, Fő utca 1."));

    // The next sheet names only its own nurse; its patient is missing from BETEG and prints blank.
    const elszl::Lap& pc = page(n, QStringLiteral("00020"));
    EXPECT_EQ(pc.apnev, s("Kovács Éva"));
    EXPECT_EQ(pc.szszam, QStringLiteral("SZ-2010"));
    EXPECT_EQ(pc.nev + pc.bcim + pc.nem, QString());
    EXPECT_EQ(pc.tp, QStringLiteral("nem"));

    // February 2023: days 29 to 31 print nothing at all.
    const elszl::Lap& pd = page(n, QStringLiteral("00030"));
    EXPECT_EQ(pd.napok[27].aptaj, kNurse);
    // 2023 is not a leap year, so indices 28 to 30 hold empty Nap values with no date.
    for (int day = 29; day <= 31; ++day)
        EXPECT_EQ(pd.napok[size_t(day - 1)], elszl::Nap{}) << day;
}

TEST_F(SheetForm, SheetsOutsideAnyContractOrProviderAreHandledApart) {
    // The 2009.12 sheet precedes every contract yet is still printed. The sheet with INTKOD 1111
    // and the 2005.01 sheet both go to kimaradt, in the order they were added.
    const Sheet noContract{QStringLiteral("2009.12"), QStringLiteral("00001"), {}};
    const Sheet otherProvider{
        QStringLiteral("2024.03"), QStringLiteral("00002"), {}, {{"INTKOD", QStringLiteral("1111")}}};
    const Sheet oldLayout{QStringLiteral("2005.01"), QStringLiteral("00003"), {}};
    for (const Sheet* sheet : {&noContract, &otherProvider, &oldLayout}) {
        add(*sheet);
        day(*sheet, 2);
    }
    const elszl::Nyomtatvany n = elszl::adatok(*db);
    ASSERT_EQ(n.lapok.size(), 1u);
    EXPECT_EQ(n.lapok[0].szszam, QString()); // still printed, without a contract number
    EXPECT_EQ(n.kimaradt, (QStringList{QStringLiteral("2024.03 00002"), QStringLiteral("2005.01 00003")}));
}

TEST(SheetFormTexts, CaptionsAndStatesByValue) {
    // 2016.12 still gives the ZUF captions and 2017.01 the ZORV ones.
    EXPECT_EQ(elszl::kodFelirat(QStringLiteral("2016.12")), s("Szolgáltató ZUF kódja:"));
    EXPECT_EQ(elszl::kodFelirat(QStringLiteral("2017.01")), s("Szolgáltató ZORV kódja:"));
    EXPECT_EQ(elszl::szerzodesFelirat(QStringLiteral("2016.12")), s("Szolgáltató ZUF szerződésszáma:"));
    EXPECT_EQ(elszl::szerzodesFelirat(QStringLiteral("2017.01")), s("Szolgáltató ZORV szerződésszáma:"));
    // Codes 1 to 3 map to state texts, while 4 and an empty code give an empty string.
    const std::pair<const char*, const char*> states[] = {{"1", "Teljes ápolásra szoruló beteg"},
                                                          {"2", "Részleges ápolásra szoruló beteg"},
                                                          {"3", "Önellátó beteg"},
                                                          {"4", ""},
                                                          {"", ""}};
    for (const auto& [code, text] : states)
        EXPECT_EQ(elszl::allapot(QString::fromLatin1(code)), s(text)) << code;
}

TEST_F(SheetForm, PrintedPagesShowTheLinesOfTheirPeriod) {
    widgettest::application();
    // The 2015.12 and 2016.12 sheets fall under the ZUF captions and 2017.01 under ZORV. Each
    // sheet has its own FINKOD, so a page can be checked for showing only its own code.
    const Sheet before{
        QStringLiteral("2015.12"), QStringLiteral("00001"), {}, {{"FINKOD", QStringLiteral("300000001")}}};
    const Sheet from{QStringLiteral("2016.12"), QStringLiteral("00002"), {}, {{"FINKOD", QStringLiteral("300000002")}}};
    const Sheet zorv{QStringLiteral("2017.01"), QStringLiteral("00003"), {}};
    for (const Sheet* sheet : {&before, &from, &zorv})
        add(*sheet);
    days(before, {1, 2});
    days(from, {3});
    days(zorv, {31}, {{"APTAJ", kOtherNurse}});

    const elszl::Nyomtatvany n = elszl::adatok(*db);
    // The version text passed here is printed on each page as "Verzió: v 4.11".
    band::Report report = elszl::report(n.lapok, QStringLiteral("v 4.11"));
    const QString pdf = dir.file(QStringLiteral("lapok.pdf"));
    // kPrinted becomes the "Dátum" line on every page.
    const band::Document doc = band::layout(report, kPrinted);
    ASSERT_TRUE(band::writePdf(doc, pdf));
    const QStringList pages = pdftext::pages(pdf);
    ASSERT_EQ(pages.size(), 3);
    const auto has = [&](int p, const char* text) { return pages[p].simplified().contains(s(text)); };

    // Both halves of the day grid start 1 mm right of their line: the frame's left side, the middle line.
    const auto item = [&](const QString& name) {
        for (const band::Item& i : doc.pages[0].items)
            if (i.name == name)
                return i.box;
        ADD_FAILURE() << name.toStdString();
        return QRectF();
    };
    const QRectF day1 = item(QStringLiteral("qapdat1")), day17 = item(QStringLiteral("qapdat17"));
    int lines = 0;
    // Finds the frame that encloses both date cells and the vertical line between them. Each must
    // lie exactly 1 mm left of its half's first cell, and exactly these two must be found.
    for (const band::Item& i : doc.pages[0].items) {
        if (i.kind == band::Item::Kind::Frame && i.box.contains(day1) && i.box.contains(day17)) {
            EXPECT_NEAR(day1.left() - i.box.left(), 1, 1e-6);
            ++lines;
        }
        if (i.kind == band::Item::Kind::Line && i.line.x1() == i.line.x2() && i.line.x1() > day1.right() &&
            i.line.x1() < day17.left()) {
            EXPECT_NEAR(day17.left() - i.line.x1(), 1, 1e-6);
            ++lines;
        }
    }
    EXPECT_EQ(lines, 2);
    // Every page carries the form's fixed texts and its own number out of 3.
    for (int p = 0; p < 3; ++p) {
        for (const char* common : {"SZAKÁPOLÁSI EGYÉNI ELSZÁMOLÓ LAP", "Verzió: v 4.11", "Ellátást végző(k) neve",
                                   "A vizitek száma összesen:", "Dátum: 2024.04.20", "Szolgáltató cégszerű aláírása",
                                   "Ellátás típusa", "Ápoló TAJ száma"})
            EXPECT_TRUE(has(p, common)) << p << ' ' << common << '\n' << pages[p].toStdString();
        EXPECT_TRUE(has(p, QStringLiteral("Oldal: %1/3").arg(p + 1).toUtf8().constData())) << p;
    }
    // The 2015.12 page shows neither the financing code line nor its value, while the 2016.12 page
    // shows both. Állampolgárság: is also absent from the first page.
    EXPECT_FALSE(has(0, "finanszírozási kód:"));
    EXPECT_FALSE(has(0, "300000001"));
    EXPECT_FALSE(has(0, "Állampolgárság:"));
    EXPECT_TRUE(has(0, "Szolgáltató ZUF kódja: 9876"));
    EXPECT_TRUE(has(0, "Sorszám: 00001"));
    EXPECT_TRUE(has(0, "2015.12.02 2 1 123456788"));
    EXPECT_TRUE(has(0, "Nagy Ilona"));
    EXPECT_TRUE(has(1, "finanszírozási kód: 300000002"));
    EXPECT_TRUE(has(1, "Térítési kategória:"));
    EXPECT_TRUE(has(1, "Szolgáltató ZUF szerződésszáma: SZ-2010"));
    EXPECT_TRUE(has(2, "Szolgáltató ZORV kódja: 9876"));
    EXPECT_TRUE(has(2, "Szolgáltató ZORV szerződésszáma: SZ-2010"));
    // The 2017.01 day prints kOtherNurse's TAJ, and the page lists only that nurse, not the
    // default one.
    EXPECT_TRUE(has(2, "2017.01.31 2 1 222222220"));
    EXPECT_TRUE(has(2, "Kovács Éva"));
    EXPECT_FALSE(has(2, "Nagy Ilona"));
}

// The sheets window's command: a maximised preview with one page per marked sheet, then no marks left.
TEST_F(SheetForm, PrintingPreviewsEveryMarkedSheetThenClearsAllMarks) {
    widgettest::application();
    for (const char* sorsz : {"00001", "00002", "00003"}) {
        const Sheet sheet{QStringLiteral("2024.03"), QString::fromLatin1(sorsz), {}};
        add(sheet);
        days(sheet, {1, 2, 3});
    }
    // Marked but without days, this sheet is reported rather than previewed.
    add({QStringLiteral("2024.02"), QStringLiteral("00004"), {}}); // marked, no days
    ASSERT_EQ(markedCount(), 4);

    const QString pdf = dir.file(QStringLiteral("elszl.pdf"));
    band::PreviewOptions options;
    // Returns the temporary path instead of asking, so the preview's save writes a PDF whose pages
    // can be counted.
    options.askPdfPath = [&](QWidget*, const QString&) { return pdf; };
    int previewPages = -1;
    bool maximised = false;
    // Runs for each modal window shown. Only the print preview is handled: its maximised state and
    // page count are recorded, and then its save-as-PDF action is triggered.
    widgettest::onModalWhenShown([&](QWidget* modal) {
        if (!qobject_cast<QPrintPreviewDialog*>(modal))
            return; // the warning comes through the scripted messages, never as a window
        maximised = modal->isMaximized();
        if (auto* view = modal->findChild<QPrintPreviewWidget*>())
            previewPages = view->pageCount();
        modal->findChild<QAction*>(QLatin1String(band::kSavePdfAction))->trigger();
    });
    EXPECT_TRUE(lapnyomtatas::nyomtat(ctx, nullptr, options));

    EXPECT_TRUE(maximised);
    EXPECT_EQ(previewPages, 3);
    EXPECT_EQ(pdftext::pageCount(pdf), 3);
    // All four marks are cleared, including the one on the skipped 2024.02 sheet.
    EXPECT_EQ(markedCount(), 0);
    ASSERT_EQ(texts().size(), 1);
    // The single message names the skipped sheet as "period serial" on its own line.
    EXPECT_TRUE(texts()[0].contains(QStringLiteral("\n2024.02 00004"))) << texts()[0].toStdString();
}

TEST_F(SheetForm, NothingMarkedSaysSo) {
    // The only sheet is unmarked, so the command shows the no-selection text and still returns
    // true.
    add({QStringLiteral("2024.03"), QStringLiteral("00001"), {}, {{"JELOLES", QVariant()}}});
    EXPECT_TRUE(lapnyomtatas::nyomtatClick(ctx, nullptr));
    EXPECT_EQ(texts(), QStringList{s("Nincs kiválasztva elszámolási lap!")});
}

} // namespace

namespace {

// Uses PrintTest only for its database and table access.
class ContractOfPeriod : public PrintTest {};

// The contract row whose period holds the month's first day; of overlapping rows the earliest start.
TEST_F(ContractOfPeriod, ChosenByTheFirstDayOfThePeriod) {
    sheettest::insert(table("SZERZ"), {{"SZKEZD", QDate(2015, 1, 1)},
                                       {"SZSZAM", QStringLiteral("SZ-2015")},
                                       {"FINKOD", QStringLiteral("300000003")},
                                       {"TERVVIZ", 100}});
    sheettest::insert(table("SZERZ"), {{"SZKEZD", QDate(2026, 1, 15)},
                                       {"SZSZAM", QStringLiteral("SZ-2026")},
                                       {"FINKOD", QStringLiteral("300000004")},
                                       {"TERVVIZ", 100}});
    // The fixture's rows give SZ-2010 from 2010 to 2019 and SZ-2020 from 2020. 2020.01 picks
    // SZ-2015 because, of the rows holding January 1, it starts earliest. 2026.01 cannot pick
    // SZ-2026, which starts on the 15th. 2026.02 still picks SZ-2015 by earliest start. A period
    // text with quotes finds no row.
    const std::pair<const char*, const char*> cases[] = {
        {"2009.12", nullptr},   {"2010.01", "SZ-2010"}, {"2016.05", "SZ-2010"}, {"2019.12", "SZ-2010"},
        {"2020.01", "SZ-2015"}, {"2026.01", "SZ-2015"}, {"2026.02", "SZ-2015"}, {"' or '1'='1", nullptr}};
    for (const auto& [period, number] : cases) {
        const auto row = szerzodes::idoszake(*db, QString::fromLatin1(period));
        EXPECT_EQ(row.has_value(), number != nullptr) << period;
        if (row && number) {
            EXPECT_EQ(row->szszam.toString(), QString::fromLatin1(number)) << period;
        }
    }
}

} // namespace
