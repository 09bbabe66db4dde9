// Every report laid out on demonstration data whose names, addresses, captions and amounts are as long
// as their fields allow: no text may be cut, leave its box or run into another text. Checked on the
// layout, with the widths of the report font.
#include "app/widgettest.h"
#include "demo/generator.h"
#include "reports/band/fonts.h"
#include "reports/band/layout.h"
#include "reports/dolgozok.h"
#include "reports/ellhiba.h"
#include "reports/elszamolas.h"
#include "reports/elszl.h"
#include "reports/figures.h"
#include "reports/havil.h"
#include "reports/szolgaltato.h"
#include "reports/tajlista.h"
#include "reports/torzslista.h"
#include "sql/database.h"
#include "support/printing.h"
#include "support/tempdir.h"

#include <QDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// December 31 and 23:59:59 use two digits in every part of the date and time.
const QDateTime kPrinted(QDate(2024, 12, 31), QTime(23, 59, 59));
const QString kPeriod = QStringLiteral("2024.09"); // dispatched; 2024.10 is still open

// `length` characters of a realistic but wide text: the pattern repeated and cut, never ending in a blank.
QString longest(const char* pattern, int length) {
    // Appends the pattern until the text has at least length characters, then cuts it there.
    // longest("ab ", 6) gives "ab ab "; its trailing blank becomes W, giving "ab abW". A length of
    // 0 or less gives an empty string.
    const QString p = QString::fromUtf8(pattern);
    QString out;
    while (out.size() < length)
        out += p;
    out.truncate(length);
    if (out.endsWith(QLatin1Char(' ')))
        out.back() = QLatin1Char('W');
    return out;
}
// Each pattern ends in a blank, so its repetitions are separate words that the layout can wrap
// between.
const char* const kName = "Szentgyörgyi-Wágner Mária Magdolna Erzsébet ";
const char* const kPlace = "Hódmezővásárhely-Kishomokpuszta ";
const char* const kStreet = "Kossuth Lajos utca 128/B. III. emelet ";
const char* const kDisease = "Máshova nem osztályozott egyéb meghatározott mozgásszervi betegségek utókezelése ";

class LongestTexts : public ::testing::Test {
protected:
    // One demonstration home, through 2024.10 and lengthened for kPeriod, is built once for the
    // suite. It is shared by every test that uses s_db and freed in TearDownTestSuite.
    static void SetUpTestSuite() {
        widgettest::application();
        s_dir = new testsupport::TempDir;
        s_db = home(*s_dir, QStringLiteral("2024.10"), kPeriod).release();
    }

    // A demonstration home whose last period is `until`, lengthened, with sheets of `period` marked.
    static std::unique_ptr<sql::Database> home(const testsupport::TempDir& dir, const QString& until,
                                               const QString& period) {
        // One year of data with 30 sheets a month, ending at until. The tables are written under
        // DATA in dir, where the Database is then opened.
        demo::Options o;
        o.years = 1;
        o.sheetsPerMonth = 30;
        o.until = until;
        demo::writeHome(dir.path(), o);
        auto db = std::make_unique<sql::Database>(QDir(dir.path()).filePath(QStringLiteral("DATA")));
        lengthen(*db, period);
        return db;
    }
    static void TearDownTestSuite() {
        delete s_db;
        delete s_dir;
    }

    // Only the table and field names, given as literals in this file, go into the SQL text; the
    // value is bound. There is no where clause, so every row of the table gets the value.
    static void set(sql::Database& db, const char* table, const char* field, const QString& value) {
        sql::Query(db, QStringLiteral("update %1 set %2 = ?").arg(QLatin1String(table), QLatin1String(field)))
            .bind(1, value)
            .exec();
    }
    static void setNumber(sql::Database& db, const char* table, const char* field, int value) {
        sql::Query(db, QStringLiteral("update %1 set %2 = ?").arg(QLatin1String(table), QLatin1String(field)))
            .bind(1, value)
            .exec();
    }

    // Widths follow the fields: the provider's name is 50 characters, the staff name and the
    // provider's street 30, the diagnosis name 80, and most other names and address parts 25.
    static void lengthen(sql::Database& db, const QString& period) {
        set(db, "part", "inte", longest("Otthoni Szakápolási és Gondozó Szolgáltató Kft. ", 50));
        set(db, "part", "hely", longest(kPlace, 25));
        set(db, "part", "utca", longest(kStreet, 30));
        set(db, "part", "telefon", QStringLiteral("+36 (62) 888-88"));
        set(db, "beteg", "nev", longest(kName, 25));
        set(db, "beteg", "cime1", longest(kPlace, 25));
        set(db, "beteg", "cime2", longest(kStreet, 25));
        set(db, "beteg", "szulh", longest(kPlace, 25));
        set(db, "orvos", "onev", longest(kName, 25));
        set(db, "apol", "anev", longest(kName, 25));
        set(db, "szolgsz", "nev", longest(kName, 30));
        set(db, "bnotorzs", "nev", longest(kDisease, 80));
        set(db, "telepul", "helynev", longest(kPlace, 25));
        set(db, "elrend", "gyak", longest("Wágner Mátyás Gödöllő ", 15));
        // The amounts: the most visits a row holds, and the widest permission number.
        setNumber(db, "lapb", "vizitdb", 99);
        sql::Query(db, QStringLiteral("update lapb set elido = idoszak")).exec(); // accounted by the fund
        setNumber(db, "lap", "elszviz", 999);
        setNumber(db, "lap", "szviz", 99);
        setNumber(db, "elrend", "engszam", 9999);
        setNumber(db, "elrend", "elvizdb", 999);
        // Sheets for the form, and one without an order record for the data-entry check.
        sql::Query(db, QStringLiteral("update lap set jeloles = '*' where idoszak = ? and sorsz in "
                                      "(select sorsz from lap where idoszak = ? order by sorsz limit 3)"))
            .bind(1, period)
            .bind(2, period)
            .exec();
        // Sheet 99999B gets no ELREND row, so hibal has at least one row for the period, with the
        // widest serial number, TAJ and doctor's code.
        sql::Query(db, QStringLiteral("insert into lap (idoszak, intkod, sorsz, resz, taj, orvoskod) "
                                      "values (?, ?, '99999', 'B', '999999999', '999999')"))
            .bind(1, period)
            .bind(2, demo::providerCode())
            .exec();
    }

    // Every text of every page: whole, inside its box, and clear of the other texts.
    static void expectFitted(const band::Document& doc, const char* report) {
        ASSERT_FALSE(doc.pages.empty()) << report;
        for (std::size_t p = 0; p < doc.pages.size(); ++p) {
            struct Ink {
                const band::Item* item;
                QRectF rect;
            };
            std::vector<Ink> inks;
            // Only text items with lines are checked. Each line becomes an Ink rectangle of its
            // measured width and the font's line height, placed by the item's alignment and
            // stacked down from the top of the box.
            for (const band::Item& item : doc.pages[p].items) {
                if (item.kind != band::Item::Kind::Text || item.lines.isEmpty())
                    continue;
                const QString where = QStringLiteral("%1 page %2 label %3 \"%4\" at %5 pt")
                                          .arg(QLatin1String(report))
                                          .arg(p + 1)
                                          .arg(item.name, item.text)
                                          .arg(item.font.pointSize);
                EXPECT_TRUE(item.fits) << where.toStdString();
                // Joining the lines and squeezing blanks must give back the item's text, so
                // wrapping dropped or cut nothing.
                EXPECT_EQ(item.lines.join(QLatin1Char(' ')).simplified(), item.text.simplified())
                    << where.toStdString();
                const double height = band::fonts::lineHeight(item.font, item.font.pointSize);
                if (item.lines.size() > 1) {
                    // A wrapped text must fit all its lines into the box height; 0.01 pt of slack
                    // absorbs rounding.
                    EXPECT_LE(item.lines.size() * height, item.box.height() + 0.01) << where.toStdString();
                }
                double top = item.box.top();
                for (const QString& line : item.lines) {
                    const double width = band::fonts::width(item.font, item.font.pointSize, line);
                    EXPECT_LE(width, item.box.width() + 0.01) << where.toStdString();
                    double left = item.box.left();
                    if (item.align == band::Align::Right)
                        left = item.box.right() - width;
                    else if (item.align == band::Align::Center)
                        left = item.box.left() + (item.box.width() - width) / 2;
                    inks.push_back({&item, QRectF(left, top, width, height)});
                    top += height;
                }
            }
            // Texts side by side keep a gap of at least a thin blank; lines that share less than half
            // their height are not side by side.
            constexpr double kGap = 0.5;
            // Each pair of lines from different items is compared once. Lines of the same item are
            // skipped, since wrapped lines touch each other.
            for (std::size_t i = 0; i < inks.size(); ++i)
                for (std::size_t j = i + 1; j < inks.size(); ++j) {
                    const QRectF& a = inks[i].rect;
                    const QRectF& b = inks[j].rect;
                    if (inks[i].item == inks[j].item)
                        continue;
                    const double shared = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
                    if (shared < std::min(a.height(), b.height()) / 2)
                        continue;
                    // gap is the distance on whichever side the rectangles are apart; overlapping
                    // rectangles give a negative gap.
                    const double gap = std::max(b.left() - a.right(), a.left() - b.right());
                    EXPECT_GE(gap, kGap) << report << " page " << p + 1 << ": \"" << inks[i].item->text.toStdString()
                                         << "\" and \"" << inks[j].item->text.toStdString() << "\"";
                }
        }
    }

    static band::Document laidOut(band::Report report) { return band::layout(report, kPrinted); }

    static testsupport::TempDir* s_dir;
    static sql::Database* s_db;
};
// Created in SetUpTestSuite and deleted in TearDownTestSuite.
testsupport::TempDir* LongestTexts::s_dir = nullptr;
sql::Database* LongestTexts::s_db = nullptr;

TEST_F(LongestTexts, MasterLists) {
    sql::Database& db = *s_db;
    const QString version = QStringLiteral("4.11");
    // Each master list is built from the lengthened shared home and laid out; failures are
    // reported under the given name.
    expectFitted(laidOut(torzslista::report(torzslista::apolok(db), version)), "apolok");
    expectFitted(laidOut(torzslista::report(torzslista::betegek(db), version)), "betegek");
    expectFitted(laidOut(torzslista::report(torzslista::orvosok(db), version)), "orvosok");
    expectFitted(laidOut(torzslista::report(torzslista::bnok(db), version)), "bnok");
    expectFitted(
        laidOut(torzslista::report(
            torzslista::bnoCsoport(db, QStringLiteral("A00"), QStringLiteral("Z99"), longest(kDisease, 80)), version)),
        "bnoCsoport");
}

TEST_F(LongestTexts, SheetFormAndMonthlySummary) {
    sql::Database& db = *s_db;
    const elszl::Nyomtatvany lapok = elszl::adatok(db);
    ASSERT_FALSE(lapok.lapok.empty());
    expectFitted(laidOut(elszl::report(lapok.lapok, QStringLiteral("v 4.11"))), "elszl");

    // The summary uses kPeriod's base value from figures::ertad. vanSor must hold, or the layout
    // would be checked without any row.
    const havil::Adatok adatok = havil::adatok(db, kPeriod, figures::ertad(kPeriod).alapert);
    ASSERT_TRUE(adatok.vanSor);
    expectFitted(laidOut(havil::report(adatok, 99999, QStringLiteral("v 4.11"))), "havil");
}

TEST_F(LongestTexts, MonthlySummaryOfTheOlderLayout) {
    // A separate home ending in 2008.12 gives the 2008.11 summary. Its TempDir and Database are
    // freed when the test ends.
    testsupport::TempDir dir;
    const QString period = QStringLiteral("2008.11");
    const std::unique_ptr<sql::Database> db = home(dir, QStringLiteral("2008.12"), period);
    const havil::Adatok adatok = havil::adatok(*db, period, figures::ertad(period).alapert);
    ASSERT_TRUE(adatok.vanSor);
    expectFitted(laidOut(havil::report(adatok, 99999, QStringLiteral("v 4.11"))), "havil 2008");
}

TEST_F(LongestTexts, ListsOfTheListakMenu) {
    sql::Database& db = *s_db;
    // The accounting, staff, error and TAJ lists all take kPeriod and the first provider's code
    // and name. hibal must find at least the sheet 99999B that lengthen added.
    const QString version = szolgaltato::verzio();
    const szolgaltato::Adat provider = szolgaltato::elso(db);
    expectFitted(laidOut(elszamolas::report(elszamolas::elszl(db, kPeriod), kPeriod, provider.inte, version)),
                 "elszamolas");
    expectFitted(laidOut(dolgozok::report(dolgozok::dkeret(db, kPeriod), kPeriod, version)), "dolgozok");
    const std::vector<ellhiba::Hiba> hibak = ellhiba::hibal(db, kPeriod);
    ASSERT_FALSE(hibak.empty());
    expectFitted(laidOut(ellhiba::report(hibak, kPeriod, version)), "ellhiba");

    tajlista::Szuro szuro;
    // The same filter supplies both the rows from tajlis and the second argument of report.
    szuro.valasztas = tajlista::Valasztas::Teljes;
    szuro.intkod = provider.intkod;
    szuro.inte = provider.inte;
    szuro.id = kPeriod;
    expectFitted(laidOut(tajlista::report(tajlista::tajlis(db, szuro), tajlista::cim(szuro), version)), "tajlista");
}

} // namespace
