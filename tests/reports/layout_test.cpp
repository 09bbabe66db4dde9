/*
 * Checks band::layout, which runs a Report's bands over its rows and returns a Document of pages
 * holding named, placed items. Document::texts lists a page's texts in placement order. listReport
 * builds a flat list with a page header, a detail and a page footer, and groupedReport adds one
 * group with a reprinted header and a shared row counter. The tests check page breaks, item boxes
 * in millimetres from the paper's corner, how often each beforePrint runs, and which band goes
 * along with which row when a page fills.
 */
#include "app/widgettest.h"
#include "common/clock.h"
#include "reports/band/layout.h"
#include "support/printing.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using band::Band;
using band::Cursor;
using band::Document;
using band::Item;
using band::Report;

// A fixed print time, so that PrintDateTime fields read 2024.06.15 14:03:07.
const QDateTime kPrinted(QDate(2024, 6, 15), QTime(14, 3, 7));

// Page header 10 mm, detail 10 mm, page footer 10 mm with the print time and the page number: with 10 mm
// margins 25 details fit on a portrait page.
Report listReport(const std::vector<QString>& rows) {
    Report r;
    r.rows = rows.size();
    r.pageHeader.setHeight(10);
    r.pageHeader.caption({0, 0, 100, 5}, QStringLiteral("Fejléc"));
    r.detail.setHeight(10);
    r.detail.field(QStringLiteral("nev"), {0, 0, 80, 5});
    // The hook keeps its own copy of rows, so the report stays usable after this helper returns.
    // It fills nev from the row the cursor is at.
    r.detail.beforePrint = [rows](Band& b, const Cursor& at) { b.set(QStringLiteral("nev"), rows[at.row]); };
    r.pageFooter.setHeight(10);
    // field returns the new item so its source can be set. No hook fills the print time or the
    // page number; layout does.
    r.pageFooter.field(QStringLiteral("ido"), {0, 0, 60, 5}).source = band::Source::PrintDateTime;
    r.pageFooter.caption({150, 0, 15, 5}, QStringLiteral("Oldal:"));
    r.pageFooter.field(QStringLiteral("oldal"), {165, 0, 15, 5}).source = band::Source::PageNumber;
    return r;
}

std::vector<QString> numbered(int count) {
    std::vector<QString> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(QStringLiteral("sor %1").arg(i));
    return rows;
}

// Texts are measured in the report font, which needs the application.
class Layout : public ::testing::Test {
protected:
    void SetUp() override { widgettest::application(); }
};

// Returns the first item of that name on the page. A missing item throws, and at throws for a page
// that does not exist.
const Item& named(const Document& doc, std::size_t page, const QString& name) {
    for (const Item& item : doc.pages.at(page).items)
        if (item.name == name)
            return item;
    throw std::out_of_range("no item " + name.toStdString());
}

TEST_F(Layout, DetailsFlowOverPagesBetweenHeaderAndFooter) {
    Report r = listReport(numbered(60));
    const Document doc = band::layout(r, kPrinted);
    // At 25 rows a page, the 60 rows split into 25, 25 and 10.
    ASSERT_EQ(doc.pages.size(), 3u);

    const QStringList first = doc.texts(0);
    EXPECT_EQ(first.front(), QStringLiteral("Fejléc"));
    EXPECT_EQ(first[1], QStringLiteral("sor 0"));
    EXPECT_EQ(first[25], QStringLiteral("sor 24"));
    // The texts after the 25 rows come from the page footer, in the order its items were added.
    EXPECT_EQ(first.mid(26), (QStringList{"2024.06.15 14:03:07", "Oldal:", "1"}));
    EXPECT_EQ(doc.texts(1)[1], QStringLiteral("sor 25"));
    EXPECT_EQ(doc.texts(2).size(), 1 + 10 + 3);
    EXPECT_EQ(doc.texts(2).back(), QStringLiteral("3"));

    // Placed in millimetres from the paper's corner: below the header, footer at the bottom margin.
    const Item& firstRow = doc.pages[0].items[1];
    EXPECT_EQ(firstRow.box, QRectF(10, 20, 80, 5));
    // The footer top of 277 is 297 mm of paper less the 10 mm margin and the 10 mm footer. The
    // left edge is 165 plus the 10 mm margin, which gives 175.
    EXPECT_EQ(named(doc, 0, QStringLiteral("oldal")).box, QRectF(175, 277, 15, 5));
}

TEST_F(Layout, LandscapeIsWiderThanHigh) {
    Report r = listReport(numbered(30));
    r.page.orientation = band::Orientation::Landscape;
    // A content width of 277 is 297 less two 10 mm margins.
    EXPECT_EQ(r.page.contentWidth(), 277);
    const Document doc = band::layout(r, kPrinted);
    ASSERT_EQ(doc.pages.size(), 2u); // 170 mm between header and footer: 17 rows a page
    EXPECT_EQ(doc.texts(1)[1], QStringLiteral("sor 17"));
    // The footer top is 210 less the 10 mm margin and the 10 mm footer. 210 less two margins, the
    // header and the footer leaves 170 mm, which holds 17 rows.
    EXPECT_EQ(named(doc, 0, QStringLiteral("oldal")).box.top(), 190);
}

TEST_F(Layout, GroupsOpenAndCloseInOrderAndStartNewPages) {
    const std::vector<QString> keys{"A1", "A1", "A2", "B1", "B1"};
    Report r = listReport(keys);
    // Zero-height page bands print nothing, so the pages hold only group bands, rows and the
    // summary.
    r.pageHeader.setHeight(0);
    r.pageFooter.setHeight(0);
    for (int level = 0; level < 2; ++level) {
        band::Group g;
        // Level 0 keys on the first character and level 1 on the first two, giving A, A, A, B, B
        // and A1, A1, A2, B1, B1.
        g.key = [keys, level](std::size_t row) { return keys[row].left(level + 1); };
        g.header.setHeight(5);
        g.header.field(QStringLiteral("fej"), {0, 0, 50, 5});
        g.header.beforePrint = [keys, level](Band& b, const Cursor& at) {
            b.set(QStringLiteral("fej"), QStringLiteral("+") + keys[at.row].left(level + 1));
        };
        g.footer.setHeight(5);
        g.footer.field(QStringLiteral("lab"), {0, 0, 50, 5});
        g.footer.beforePrint = [keys, level](Band& b, const Cursor& at) {
            b.set(QStringLiteral("lab"), QStringLiteral("-") + keys[at.row].left(level + 1));
        };
        // Only the outer group starts a new page, which puts B on page 2 while A2 stays on page 1.
        g.newPage = level == 0;
        r.groups.push_back(std::move(g));
    }
    r.summary.setHeight(5);
    r.summary.caption({0, 0, 50, 5}, QStringLiteral("Lista vége"));

    const Document doc = band::layout(r, kPrinted);
    ASSERT_EQ(doc.pages.size(), 2u);
    // Headers see their group's first row and footers its last. Inner footers close before outer
    // ones, and the summary follows the last footers.
    EXPECT_EQ(doc.texts(0), (QStringList{"+A", "+A1", "A1", "A1", "-A1", "+A2", "A2", "-A2", "-A"}));
    EXPECT_EQ(doc.texts(1), (QStringList{"+B", "+B1", "B1", "B1", "-B1", "-B", "Lista vége"}));
}

TEST_F(Layout, EveryLayoutStartsAfreshAndEachBandsCodeRunsOncePerPlacement) {
    const std::vector<QString> keys = numbered(40);
    Report r = listReport(keys);
    int starts = 0, detailCalls = 0;
    double total = 0;
    // Runs once at the start of each layout, so total starts from zero every time.
    r.beforePrint = [&] {
        ++starts;
        total = 0;
    };
    // The old hook is copied so that the new one can call it before counting.
    auto fill = r.detail.beforePrint;
    r.detail.beforePrint = [&, fill](Band& b, const Cursor& at) {
        fill(b, at);
        ++detailCalls;
        total += 1.5;
    };
    r.summary.setHeight(10);
    r.summary.field(QStringLiteral("ossz"), {0, 0, 40, 5});
    r.summary.beforePrint = [&](Band& b, const Cursor&) { b.set(QStringLiteral("ossz"), QString::number(total)); };

    const Document first = band::layout(r, kPrinted);
    const Document second = band::layout(r, kPrinted);
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(detailCalls, 80); // the row that moves to page 2 is not counted twice
    ASSERT_EQ(second.pages.size(), first.pages.size());
    // 40 rows at 1.5 each give 60 on the second page. A value of 120 would mean the second layout
    // kept the first one's total.
    EXPECT_EQ(named(second, 1, QStringLiteral("ossz")).text, QStringLiteral("60"));
    for (std::size_t p = 0; p < first.pages.size(); ++p)
        EXPECT_EQ(second.texts(p), first.texts(p));
}

TEST_F(Layout, CodeFillsShowsHidesAndSkipsByName) {
    Report r = listReport(numbered(4));
    r.detail.field(QStringLiteral("paros"), {90, 0, 20, 5}).text = QStringLiteral("páros");
    // Row 3 is skipped whole, and paros is shown only on even rows.
    r.detail.beforePrint = [](Band& b, const Cursor& at) {
        if (at.row == 3)
            return b.skip();
        b.set(QStringLiteral("nev"), QStringLiteral("sor %1").arg(at.row));
        b.show(QStringLiteral("paros"), at.row % 2 == 0);
    };
    const Document doc = band::layout(r, kPrinted);
    EXPECT_EQ(doc.texts(0).mid(1, 4), (QStringList{"sor 0", "páros", "sor 1", "sor 2"}));
    // The header, sor 0, páros, sor 1, sor 2, páros and the three footer items make nine texts.
    EXPECT_EQ(doc.texts(0).size(), 1 + 5 + 3);

    // Setting an unknown name throws out_of_range, and adding a field under a name already in use
    // throws invalid_argument.
    EXPECT_THROW(r.detail.set(QStringLiteral("qapdat32"), {}), std::out_of_range);
    EXPECT_THROW(r.detail.field(QStringLiteral("nev"), {}), std::invalid_argument);
}

TEST_F(Layout, EmptyReportPrintsOnlyWhenAsked) {
    Report r = listReport({});
    r.summary.setHeight(10);
    r.summary.caption({0, 0, 50, 5}, QStringLiteral("Lista vége"));
    // sawRow starts true, so false below proves that the summary's code ran and saw no row.
    bool sawRow = true;
    r.summary.beforePrint = [&](Band&, const Cursor& at) { sawRow = at.hasRow; };
    // With no rows and printIfEmpty not set, there are no pages at all.
    EXPECT_TRUE(band::layout(r, kPrinted).pages.empty());

    r.printIfEmpty = true;
    const Document doc = band::layout(r, kPrinted);
    ASSERT_EQ(doc.pages.size(), 1u);
    // No detail is placed, but the page header, the summary and the page footer are.
    EXPECT_EQ(doc.texts(0), (QStringList{"Fejléc", "Lista vége", "2024.06.15 14:03:07", "Oldal:", "1"}));
    EXPECT_FALSE(sawRow);
}

// A report whose code walks its data itself: one row, each band once.
TEST_F(Layout, CodeThatWalksItsOwnRowsPrintsEachBandOnce) {
    const std::vector<int> visits{3, 4, 5};
    Report r;
    // With one row, each band runs once. The header's code sums 3 + 4 + 5 = 12, and the detail
    // then doubles it to 24.
    r.rows = 1;
    int total = 0;
    band::Group g;
    g.header.setHeight(10);
    g.header.field(QStringLiteral("tev1"), {0, 0, 20, 5});
    g.header.beforePrint = [&](Band& b, const Cursor&) {
        total = 0;
        for (int v : visits)
            total += v;
        b.set(QStringLiteral("tev1"), QString::number(total));
    };
    r.groups.push_back(std::move(g));
    r.detail.setHeight(10);
    r.detail.field(QStringLiteral("viz121"), {0, 0, 20, 5});
    r.detail.beforePrint = [&](Band& b, const Cursor&) { b.set(QStringLiteral("viz121"), QString::number(total * 2)); };
    const Document doc = band::layout(r, kPrinted);
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_EQ(doc.texts(0), (QStringList{"12", "24"}));
}

// Groups of the given sizes, keyed "A", "B", ...: header "+A" with a hidden "(folyt.)" for its reprints, rows
// "A0", "A1", ..., footer "-A n" where n counts the rows from the header's code on, summary "Lista vége",
// footer with "Oldal:" and "n/m". Every band is 10 mm: 25 fit between the page header and footer.
Report groupedReport(const std::vector<int>& sizes) {
    std::vector<QString> keys, names;
    for (std::size_t g = 0; g < sizes.size(); ++g)
        for (int i = 0; i < sizes[g]; ++i) {
            // Group g gets the key 'A' + g, and each row gets its key followed by its index within
            // the group.
            keys.push_back(QString(QChar(char16_t(u'A' + g))));
            names.push_back(keys.back() + QString::number(i));
        }
    Report r = listReport(names);
    // Switches the existing oldal item from the page number to n/m.
    r.pageFooter.label(QStringLiteral("oldal")).source = band::Source::PageOfPages;
    // The header, detail and footer hooks share this counter. The header resets it, each row adds
    // one, and the footer prints it.
    const auto counted = std::make_shared<int>(0);
    band::Group g;
    g.key = [keys](std::size_t row) { return keys[row]; };
    g.header.setHeight(10);
    g.header.field(QStringLiteral("fej"), {0, 0, 50, 5});
    g.header.field(QStringLiteral("folyt"), {50, 0, 30, 5}).text = QStringLiteral("(folyt.)");
    // The item stays hidden except on reprinted headers, where the item named by continuedLabel
    // appears.
    g.header.show(QStringLiteral("folyt"), false);
    g.header.beforePrint = [keys, counted](Band& b, const Cursor& at) {
        b.set(QStringLiteral("fej"), QStringLiteral("+") + keys[at.row]);
        *counted = 0;
    };
    g.repeatHeader = true;
    g.continuedLabel = QStringLiteral("folyt");
    g.footer.setHeight(10);
    g.footer.field(QStringLiteral("lab"), {0, 0, 50, 5});
    g.footer.beforePrint = [keys, counted](Band& b, const Cursor& at) {
        b.set(QStringLiteral("lab"), QStringLiteral("-%1 %2").arg(keys[at.row]).arg(*counted));
    };
    r.groups.push_back(std::move(g));
    auto fill = r.detail.beforePrint;
    r.detail.beforePrint = [fill, counted](Band& b, const Cursor& at) {
        fill(b, at);
        ++*counted;
    };
    r.summary.setHeight(10);
    r.summary.caption({0, 0, 50, 5}, QStringLiteral("Lista vége"));
    return r;
}

QStringList rowsOf(const char* key, int from, int to) {
    QStringList out;
    // Both ends of the range are included.
    for (int i = from; i <= to; ++i)
        out << QString::fromLatin1(key) + QString::number(i);
    return out;
}

// A header stays with its group's first row, a footer and the summary with the last row, and a page that
// continues a group starts with its header again, marked "(folyt.)"; the header's code runs once a group.
TEST_F(Layout, GroupsKeepTheirHeaderAndFooterWithTheirRowsAndReprintTheHeader) {
    const QString folyt = QStringLiteral("(folyt.)");
    // Each page holds 25 bands of 10 mm. With 24 and 2 rows, +A and A0 to A23 would fill page 1,
    // but -A must follow A23, so A23 moves to page 2 under a reprinted header. With 23 rows, +A,
    // the rows and -A fill all 25 slots and leave no room for the summary, so A22 and -A move
    // along with it.
    const struct {
        const char* what;
        std::vector<int> sizes;
        std::vector<QStringList> bodies; // each page's texts between the page header and the page footer
    } cases[] = {
        {"a group ending at the page foot takes its last row along",
         {24, 2},
         {QStringList{"+A"} + rowsOf("A", 0, 22),
          QStringList{"+A", folyt, "A23", "-A 24", "+B"} + rowsOf("B", 0, 1) + QStringList{"-B 2", "Lista vége"}}},
        {"a header at the page foot moves on with its first row",
         {22, 3},
         {QStringList{"+A"} + rowsOf("A", 0, 21) + QStringList{"-A 22"},
          QStringList{"+B"} + rowsOf("B", 0, 2) + QStringList{"-B 3", "Lista vége"}}},
        {"a group over three pages",
         {60},
         {QStringList{"+A"} + rowsOf("A", 0, 23), QStringList{"+A", folyt} + rowsOf("A", 24, 47),
          QStringList{"+A", folyt} + rowsOf("A", 48, 59) + QStringList{"-A 60", "Lista vége"}}},
        {"a summary that does not fit takes the last row and its footer along",
         {23},
         {QStringList{"+A"} + rowsOf("A", 0, 21), QStringList{"+A", folyt, "A22", "-A 23", "Lista vége"}}},
    };
    for (const auto& c : cases) {
        Report r = groupedReport(c.sizes);
        const Document doc = band::layout(r, kPrinted);
        ASSERT_EQ(doc.pages.size(), c.bodies.size()) << c.what;
        // The total page count is the m of n/m.
        const QString count = QString::number(doc.pages.size());
        for (std::size_t p = 0; p < doc.pages.size(); ++p) {
            const QStringList expected =
                QStringList{"Fejléc"} + c.bodies[p] +
                QStringList{"2024.06.15 14:03:07", "Oldal:", QStringLiteral("%1/%2").arg(p + 1).arg(count)};
            // The count in -A 60 shows that a reprint does not rerun the header's code, which is
            // what resets the counter.
            EXPECT_EQ(doc.texts(p), expected) << c.what << ", page " << p + 1;
        }
    }
}

// The reprinted header is placed below the page header, and the row after it below the reprint.
TEST_F(Layout, ReprintedHeaderTakesItsPlaceAtThePageTop) {
    Report r = groupedReport({60});
    const Document doc = band::layout(r, kPrinted);
    ASSERT_EQ(doc.pages.size(), 3u);
    // The 10 mm margin plus the 10 mm page header puts the reprint at 20, and the row under it at
    // 30.
    EXPECT_EQ(named(doc, 1, QStringLiteral("fej")).box.top(), 20);
    EXPECT_EQ(named(doc, 1, QStringLiteral("folyt")).box.top(), 20);
    EXPECT_EQ(named(doc, 1, QStringLiteral("nev")).box.top(), 30);
}

// A list without groups: the summary is not printed alone on a page, the last row comes with it.
TEST_F(Layout, SummaryTakesTheLastRowAlong) {
    Report r = listReport(numbered(25)); // 25 rows fill the page to the foot
    r.summary.setHeight(10);
    r.summary.caption({0, 0, 50, 5}, QStringLiteral("Lista vége"));
    const Document doc = band::layout(r, kPrinted);
    // Page 1 ends with sor 23, because sor 24 moves to page 2 so that the summary is not alone
    // there.
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_EQ(doc.texts(0)[24], QStringLiteral("sor 23"));
    EXPECT_EQ(doc.texts(1).mid(1, 2), (QStringList{"sor 24", "Lista vége"}));
}

TEST_F(Layout, PrintTimeIsTheProgramsDate) {
    // The program's date is fixed for this scope, and the date part of printTime follows it.
    const appclock::FixedToday today(QDate(2031, 1, 2));
    EXPECT_EQ(band::printTime().date(), QDate(2031, 1, 2));
}

} // namespace
