/*
 * Checks the code lists that the sheet's choosers show and the strings they give back. valaszLines
 * gives a chooser's lines for a thol value and a period, and valaszCode turns a chosen line back
 * into its code. tevkiLines gives the activity dialog's lines, and tevszov turns a row selection
 * over them into one fixed-width string. The period picks between two lists: 2009.08 gets the
 * earlier, longer one, while 2009.09, 2010.01 and 2010.02 get the later one.
 */
#include "sheetlogic/kodlistak.h"

#include <gtest/gtest.h>

namespace {

using kodlistak::tevszov;

// For thol "T" the period picks the list: 13 lines for 2010.01 and 19 for 2009.08, with both
// ending on code 11.
TEST(Kodlistak, MainActivityLinesFollowThePeriod) {
    const QStringList from = kodlistak::valaszLines(QStringLiteral("T"), QStringLiteral("2010.01"));
    ASSERT_EQ(from.size(), 13);
    EXPECT_EQ(from.first(), QStringLiteral("1  Szondán át történő táplálás"));
    EXPECT_EQ(from.last(), QStringLiteral("11  Szakirányú szolgáltatások"));
    // Joining the lines with '|' lets one contains check cover every line of the later list.
    EXPECT_FALSE(from.join(u'|').contains(QStringLiteral("9b")));

    const QStringList before = kodlistak::valaszLines(QStringLiteral("T"), QStringLiteral("2009.08"));
    ASSERT_EQ(before.size(), 19);
    EXPECT_TRUE(before.first().startsWith(QStringLiteral("1  ")));
    EXPECT_EQ(before.at(11), QStringLiteral("9a  EKG, oscillometria"));
    EXPECT_EQ(before.at(13), QStringLiteral("9c  Légzésterápia"));
    EXPECT_EQ(before.last(), QStringLiteral("11  Szakirányú szolgáltatások"));

    // The "E" list has four lines, with a single space after each code rather than the two spaces
    // used in the "T" lines.
    EXPECT_EQ(kodlistak::valaszLines(QStringLiteral("E"), QStringLiteral("2010.01")),
              QStringList({QStringLiteral("2 Szakápolás"), QStringLiteral("4 Gyógytorna"),
                           QStringLiteral("5 Fizioterápia"), QStringLiteral("6 Logopédia")}));
}

// Each expected code is the line's leading token, so it works for one- or two-character codes and
// both separators, and an empty line gives an empty code for either thol.
TEST(Kodlistak, ChosenLineGivesItsCode) {
    const struct {
        const char* thol;
        const char* line;
        const char* code;
    } cases[] = {
        {"T", "3a  Állandó katéter cseréje", "3a"},
        {"T", "1  Szondán át történő táplálás", "1"},
        {"T", "11  Szakirányú szolgáltatások", "11"},
        {"E", "5 Fizioterápia", "5"},
        {"T", "", ""},
        {"E", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kodlistak::valaszCode(QString::fromUtf8(c.thol), QString::fromUtf8(c.line)),
                  QString::fromUtf8(c.code))
            << c.line;
}

// The activity dialog already switches at 2009.09, which gives 18 lines, against 19 for 2009.08.
TEST(Kodlistak, ActivityDialogLines) {
    const QStringList from = kodlistak::tevkiLines(QStringLiteral("2009.09"));
    ASSERT_EQ(from.size(), 18);
    EXPECT_EQ(from.at(12), QStringLiteral("9c  UH inhalálás, Légzésterápia"));
    EXPECT_EQ(from.last(), QStringLiteral("13  Beteg pszichés vezetése, tanácsadás, tanítás stb."));

    const QStringList before = kodlistak::tevkiLines(QStringLiteral("2009.08"));
    ASSERT_EQ(before.size(), 19);
    EXPECT_EQ(before.first(), QStringLiteral("1   Szondán át történő táplálás"));
    EXPECT_EQ(before.at(2), QStringLiteral("3a  Állandó katéter cseréje"));
    EXPECT_EQ(before.last(), QStringLiteral("11  Szakirányú szolgáltatások"));
}

// Builds a selection of `count` rows with only `rows` set; each row must be below `count`.
std::vector<bool> chosen(int count, std::initializer_list<int> rows) {
    std::vector<bool> v(count, false);
    for (int r : rows)
        v[r] = true;
    return v;
}

// Every code keeps its own columns (1-based positions as the activity checks read them).
TEST(Kodlistak, CodeStringKeepsEveryCodeInPlace) {
    const struct {
        const char* period;
        std::vector<bool> selected;
        const char* expected;
    } cases[] = {
        // 1, 3a and 11 from 2009.09: "1" at 1, "3a" at 3-4, "11" at 25-26.
        {"2010.01", chosen(18, {0, 2, 15}), "1 3a                    11    "},
        {"2010.01", chosen(18, {}), "                              "},
        {"2010.01", chosen(18, {17}), "                            13"},
        {"2010.01", std::vector<bool>(18, true), "123a3b45678a8b8c9b9c9d10111213"},
        // Before 2009.09: 19 codes, 32 characters; 9a sits at 17-18 and 11 at 31-32.
        {"2009.08", chosen(19, {11, 18}), "                9a            11"},
        {"2009.08", std::vector<bool>(19, true), "123a3b45678a8b8c9a9b9c9d9e9f1011"},
    };
    // For every case the length follows from2009 alone, even for an empty selection. For example,
    // in 2010.01 row 17 holds code 13, which sits at columns 29-30 behind 28 spaces.
    for (const auto& c : cases) {
        const QString s = tevszov(QString::fromLatin1(c.period), c.selected);
        EXPECT_EQ(s, QString::fromLatin1(c.expected)) << c.period;
        EXPECT_EQ(s.size(), kodlistak::from2009(QString::fromLatin1(c.period)) ? 30 : 32);
    }
}

} // namespace
