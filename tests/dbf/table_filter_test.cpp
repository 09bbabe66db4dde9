/*
 * Tests that a table's filter, given as text with positional parameters, decides which rows the
 * cursor visits. The first test switches case sensitivity and sends in a filter that is refused,
 * then checks that the earlier filter and its rows remain. The second test writes a raw file with
 * awkward IDOSZAK values and adds two tags. For each active tag or none, and each filter and
 * bounds pair, it compares the cursor's rows, forwards, backwards and through visibleRows, with a
 * FilterExpression tested on every row by itself.
 */
#include "dbf/error.h"
#include "dbf/table.h"
#include "support/bytes.h"
#include "support/dbfbytes.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace dbf;
using namespace dbf::fields;

namespace {

// Collects NEV from first to eof, so the result follows whatever filter and tag are active at the
// time.
std::vector<QString> visibleNames(Table& t) {
    std::vector<QString> out;
    for (t.first(); !t.eof(); t.next())
        out.push_back(t.text(u"NEV"));
    return out;
}

// A filter with typed values keeps them through a case switch, and a rejected filter leaves the
// previous one working.
TEST(TableFilter, ParametersFollowTheFilterThroughItsChanges) {
    testsupport::TempDir dir;
    auto t = Table::create(dir.file("Zaras.dbf"), {C("NEV", 20), C("TELE", 1)});
    t->appendRow({QStringLiteral("O'Brien"), QStringLiteral("*")});
    t->appendRow({QStringLiteral("o'brien"), QString()});
    t->appendRow({QStringLiteral("Nagy"), QString()});

    // Compared case-sensitively, neither O'Brien nor o'brien equals the parameter O'BRIEN, so the
    // walk below finds no rows.
    t->setFilter(QStringLiteral("nev = :1 and tele <> '*'"), {QStringLiteral("O'BRIEN")});
    t->setFiltered(true);
    EXPECT_TRUE(visibleNames(*t).empty());
    // With case ignored, both spellings now equal :1, and O'Brien is still left out by its '*' in
    // TELE, so only o'brien remains.
    t->setFilterCaseInsensitive(true);
    t->setFiltered(true);
    EXPECT_EQ(visibleNames(*t), std::vector<QString>{QStringLiteral("o'brien")});
    // The parameter is kept as it was given, not folded to another case.
    EXPECT_EQ(t->filterParams(), std::vector<QVariant>{QStringLiteral("O'BRIEN")});

    // A '?' placeholder with no parameter is refused, and the next two checks show that the old
    // text and its rows still hold.
    EXPECT_THROW(t->setFilter(QStringLiteral("nev = ?"), {}), Error);
    EXPECT_EQ(t->filter(), QStringLiteral("nev = :1 and tele <> '*'"));
    EXPECT_EQ(visibleNames(*t), std::vector<QString>{QStringLiteral("o'brien")});

    // A doubled quote stands for one quote in the literal. With case still ignored, both O'Brien
    // rows fail the first test, and o'brien and Nagy pass the second through their blank TELE.
    t->setFilter(QStringLiteral("nev <> 'O''Brien' or tele is null"));
    EXPECT_EQ(visibleNames(*t), (std::vector<QString>{QStringLiteral("o'brien"), QStringLiteral("Nagy")}));
}

// A filter bounding the active tag's leading field reads only the tag's stretch between its bounds, yet
// shows exactly the rows a test of every row shows, forwards and backwards, whatever the field holds:
// pads of NUL or blank, blanks and accents inside, values shorter or longer than the bounds.
TEST(TableFilter, BoundsOnTheTagsLeadingFieldShowWhatATestOfEveryRowShows) {
    testsupport::TempDir dir;
    testsupport::RawDbf raw;
    // IDOSZAK holds seven characters and SORSZ the row's own two-digit number, which gives every
    // row a distinct SORSZ.
    raw.fields = {{"IDOSZAK", 'C', 7}, {"SORSZ", 'C', 2}};
    const std::string values[] = {"2024.05", "2024.04", "2024   ",  std::string("2024\0\0\0", 7),
                                  "2024.1 ", "2024 05", "2023.12",  std::string("2024.0\0", 7),
                                  "2024.0 ", "2025.01", "       ",  "\xa0rp   ",
                                  "2024.05", "2024A01", "2024.051", "a      "};
    int n = 0;
    for (const std::string& v : values) {
        char sorsz[3];
        // ++n % 100 gives "01" to "16" here, and a buffer of 3 holds two digits and the
        // terminating NUL.
        std::snprintf(sorsz, sizeof sorsz, "%02d", ++n % 100);
        raw.rows.push_back(v + sorsz);
    }
    testsupport::writeFile(dir.file("Lap.dbf"), raw.bytes());
    auto t = Table::open(dir.file("Lap.dbf"));
    // IDOSZAK leads the key of Lap3 but not of Lap1, so only Lap3 lets the filter's IDOSZAK bounds
    // narrow the stretch that is read.
    t->addTag(QStringLiteral("Lap3"), QStringLiteral("Idoszak+Sorsz"));
    t->addTag(QStringLiteral("Lap1"), QStringLiteral("Sorsz"));
    // Deleted rows never reach `all`, so row 13 has to stay out of every expected list as well.
    t->deleteRecord(13); // the second 2024.05
    const char* filters[] = {"idoszak>=:1 and idoszak<=:2",   "idoszak>=:1 and idoszak<:2 and sorsz<>'03'",
                             "idoszak>:1 and idoszak<=:2",    "idoszak=:1 and sorsz<>:2",
                             "idoszak<=:2 and sorsz>=:1",     "idoszak>=:1 or idoszak<=:2",
                             "not idoszak<:1 and idoszak<>:2"};
    // The pairs include an empty lower bound, reversed bounds (2024.05 above 2024.04), equal
    // bounds and a bound ending in a blank.
    const char* bounds[][2] = {
        {"2024.04", "2024.05"}, {"2024", "2024.1"},     {"2024.0", "2024.0"},       {"", "2024"},
        {"2024 0", "2024 1"},   {"2024.05", "2024.04"}, {"\xc3\xa1", "\xc3\xa1rp"}, {"2024.05", "2024.05"},
        {"2024", "2024 "}};
    const auto walk = [&](bool forward) {
        std::vector<uint32_t> out;
        // The walk stops at eof or bof, and also when recNo() is 0, so a cursor that rests on no
        // row adds nothing.
        for (forward ? t->first() : t->last(); !(forward ? t->eof() : t->bof()) && t->recNo() != 0;
             forward ? t->next() : t->prior())
            out.push_back(t->recNo());
        return out;
    };
    // An empty name drops the active tag, so the last pass walks in record order.
    for (const char* tag : {"Lap3", "Lap1", ""}) {
        t->setActiveTag(QString::fromLatin1(tag));
        t->setFiltered(false);
        const std::vector<uint32_t> all = walk(true);
        for (const char* filter : filters) {
            for (const auto& b : bounds) {
                const std::vector<QVariant> params = {QString::fromUtf8(b[0]), QString::fromUtf8(b[1])};
                const QString text = QString::fromLatin1(filter);
                t->setFilter(text, params);
                t->setFiltered(true);
                // The reference evaluates the same text and parameters on each row alone, without
                // any tag, so any gain from the bounds cannot change the expected rows.
                const FilterExpression test(text, t->schema(), false, params);
                std::vector<uint32_t> expected;
                for (const uint32_t r : all) {
                    if (test.matches(t->record(r)))
                        expected.push_back(r);
                }
                const std::string what = std::string(tag) + ": " + filter + " with " + b[0] + ", " + b[1];
                EXPECT_EQ(walk(true), expected) << what;
                EXPECT_EQ(t->visibleRows(), expected) << what;
                // The backward walk must give the same rows in reverse.
                std::reverse(expected.begin(), expected.end());
                EXPECT_EQ(walk(false), expected) << what;
            }
        }
    }
}

} // namespace
