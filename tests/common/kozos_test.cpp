/*
 * Table-driven tests of the kozos validators and text helpers. The fixture installs a scripted
 * messenger and fixes today at 2024.02.15, so the checks against the current month see a known
 * date. After each case, expectErrors compares the recorded messages, all error boxes, with the
 * expected texts. Many cases expect several messages in order, which shows that a validator keeps
 * checking after its first failure.
 */
#include "common/clock.h"
#include "common/kozos.h"
#include "common/messages.h"
#include "support/printing.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using kozos::balratolt;
using kozos::jobbratolt;

// Every message of the validators is an error box; the tables list the texts each entry must produce.
class KozosTest : public ::testing::Test {
protected:
    // Clearing after each comparison lets a loop judge each case's messages on their own.
    void expectErrors(const QStringList& texts) {
        std::vector<ui::Message> expected;
        for (const QString& text : texts)
            expected.push_back({ui::Kind::Error, text});
        EXPECT_EQ(script.messages(), expected);
        script.clear();
    }

    ui::ScriptedMessenger script;
    ui::Installed<ui::Messenger> installed{script};
    // Every validator here sees 2024.02.15 as today unless a test nests its own FixedToday.
    appclock::FixedToday today{QDate(2024, 2, 15)};
};

struct Case {
    QString input;
    bool ok;
    QStringList messages;
};

// Message texts shared by the date validators.
const QString invalidDate = QStringLiteral("Érvénytelen dátum!!");
const QString before1895 = QStringLiteral("Hibás dátum! 1895 előtti nem lehet!");
const QString before1996 = QStringLiteral("Hibás dátum! 1996.10.01 előtti nem lehet!");
const QString afterPeriod = QStringLiteral("Nem adhat meg az elszámolási időszakot követő dátumot!");

TEST_F(KozosTest, TajjoChecksTheWeightedCheckDigitSilently) {
    // The first eight digits are weighted 3, 7, 3, 7, ... and the ninth must equal the sum mod 10:
    // for 123456788, 3+14+9+28+15+42+21+56 = 188, giving 8. Empty text and nine spaces pass, and a
    // space, letter or sign among the digits fails.
    const std::vector<Case> cases = {
        {"", true, {}},           {"         ", true, {}},  {"123456788", true, {}}, // 188 mod 10 = 8
        {"123456789", false, {}},                                                    // wrong check digit
        {"123456782", false, {}},                          // the digit weights 7, 3, ... swapped would give 2
        {"000000000", true, {}},  {"037687210", true, {}}, // 0+21+21+42+24+49+6+7 = 170, check digit 0
        {"12345678", false, {}},                           // too short
        {"12345678A", false, {}}, {"1234 6788", false, {}}, {" 23456788", false, {}}, {"-23456788", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(kozos::tajjo(c.input), c.ok);
    }
    // tajjo shows no message, not even for the cases that fail.
    expectErrors({});
}

TEST_F(KozosTest, UresAcceptsOnlySpacesNulsAndFF) {
    // Blank means made only of spaces, NUL and 0xFF characters; a tab or 0xFD counts as content.
    for (const QString& blank : {QString(), QStringLiteral(" "), QString(QChar(0)), QString(QChar(0xFF)),
                                 QStringLiteral("  ") + QChar(0) + QChar(0xFF)})
        EXPECT_TRUE(kozos::ures(blank)) << blank.toStdString();
    for (const QString& filled :
         {QStringLiteral("a"), QStringLiteral("  a "), QString(QChar(0xFD)), QStringLiteral("\t")})
        EXPECT_FALSE(kozos::ures(filled)) << filled.toStdString();
}

TEST_F(KozosTest, KotelezoRefusesABlankFieldWithItsMessage) {
    EXPECT_FALSE(kozos::kotelezo(QStringLiteral("  ")));
    expectErrors({QStringLiteral("A mező kitöltése kötelező!")});
    EXPECT_TRUE(kozos::kotelezo(QStringLiteral(" x")));
    expectErrors({});
}

TEST_F(KozosTest, DatumjoWantsARealDateInTheShortFormat) {
    // Only yyyy.MM.dd with a two-digit month and day and nothing after it passes; year 0000 and
    // impossible days fail, and datumjo stays silent.
    const std::vector<Case> cases = {
        {"2024.02.29", true, {}},  {"2023.02.29", false, {}}, {"2024.04.31", false, {}},  {"2024.13.01", false, {}},
        {"2024.00.10", false, {}}, {"0000.01.01", false, {}}, {"2024.1.05", false, {}},   {"2024-01-05", false, {}},
        {"2024.01.5x", false, {}}, {"    .  .  ", false, {}}, {"2024.01.05 ", false, {}}, {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(kozos::datumjo(c.input), c.ok);
    }
    expectErrors({});
}

// Today is 2024.02.15.
TEST_F(KozosTest, IdoszakjoRunsAllThreeChecks) {
    const QString invalid = QStringLiteral("Érvénytelen időszak!!");
    const QString tooEarly = QStringLiteral("Nem adhat meg 1999.06 előtti időszakot!");
    const QString ahead = QStringLiteral("Nem adhat meg előre időszakot!");
    // Failed checks report in order: validity, then the 1999.06 lower bound, then the no-future
    // check, so one entry can get two messages, as the empty one does.
    const std::vector<Case> cases = {
        {"1999.05", false, {tooEarly}},
        {"1999.06", true, {}},
        {"2024.02", true, {}}, // the current month
        {"2024.01", true, {}},
        {"2024.03", false, {ahead}}, // the next month
        {"2025.01", false, {ahead}},
        {"2023.13", false, {invalid}},
        {"2024.00", false, {invalid}},
        {"1998.13", false, {invalid, tooEarly}},
        {"2024.13", false, {invalid, ahead}}, // compared as text, month 13 lies after today
        {"", false, {invalid, tooEarly}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(kozos::idoszakjo(c.input), c.ok);
        expectErrors(c.messages);
    }
}

TEST_F(KozosTest, IdoszakjoAcceptsTheCurrentMonthOnItsFirstDay) {
    // On 2025.01.01 the current month is accepted and the next one refused, so the check compares
    // months, not days.
    appclock::FixedToday newYear(QDate(2025, 1, 1));
    EXPECT_TRUE(kozos::idoszakjo(QStringLiteral("2025.01")));
    EXPECT_FALSE(kozos::idoszakjo(QStringLiteral("2025.02")));
    expectErrors({QStringLiteral("Nem adhat meg előre időszakot!")});
}

TEST_F(KozosTest, DatumellBoundsBirthDatesBy1895AndThePeriodEnd) {
    const QString period = QStringLiteral("2024.02"); // ends on the 29th
    // Checks run as validity, the 1895 lower bound, then the end of the period's month, and every
    // failure is reported; the invalid 2024.02.30 also lies past the period end, so it gets both
    // messages.
    const std::vector<Case> cases = {
        {"1894.12.31", false, {before1895}},
        {"1895.01.01", true, {}},
        {"1990.05.17", true, {}},
        {"2024.02.29", true, {}},
        {"2024.03.01", false, {afterPeriod}},
        {"2024.02.30", false, {invalidDate, afterPeriod}},
        {"1894.13.01", false, {invalidDate, before1895}},
        {"", false, {invalidDate, before1895}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(kozos::datumell(c.input, period), c.ok);
        expectErrors(c.messages);
    }
}

TEST_F(KozosTest, DatumellUsesTheLengthOfTheCurrentPeriodsMonth) {
    // 2023 has no 29 February, so the date is invalid, and it also lies past the end of the period
    // 2023.02.
    EXPECT_FALSE(kozos::datumell(QStringLiteral("2023.02.29"), QStringLiteral("2023.02")));
    expectErrors({invalidDate, afterPeriod});
    EXPECT_TRUE(kozos::datumell(QStringLiteral("2023.04.30"), QStringLiteral("2023.04")));
    EXPECT_FALSE(kozos::datumell(QStringLiteral("2023.05.01"), QStringLiteral("2023.04")));
    expectErrors({afterPeriod});
    // The end is the period's, not today's: a date after today is fine within the period.
    EXPECT_TRUE(kozos::datumell(QStringLiteral("2024.03.31"), QStringLiteral("2024.03")));
    expectErrors({});
}

TEST_F(KozosTest, Datumell96BoundsDatesOfCareBy1996October) {
    const QString period = QStringLiteral("2024.02");
    // Same order of checks as datumell, with 1996.10.01 as the lower bound.
    const std::vector<Case> cases = {
        {"1996.09.30", false, {before1996}},
        {"1996.10.01", true, {}},
        {"1990.01.01", false, {before1996}}, // a valid birth date, not a valid date of care
        {"2024.02.29", true, {}},
        {"2024.03.01", false, {afterPeriod}},
        {"1996.09.31", false, {invalidDate, before1996}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(kozos::datumell96(c.input, period), c.ok);
        expectErrors(c.messages);
    }
}

TEST_F(KozosTest, DateChecksRefuseWithoutACurrentPeriod) {
    // Nothing to compare the entry with; the checks that could run still speak.
    EXPECT_FALSE(kozos::datumell(QStringLiteral("2000.01.01"), QString()));
    // With no period, datumell refuses without any message.
    expectErrors({});
    // 2024.13 gives no month end, so the end check refuses silently, while the 1996 bound still
    // reports 1990.01.01.
    EXPECT_FALSE(kozos::datumell96(QStringLiteral("1990.01.01"), QStringLiteral("2024.13")));
    expectErrors({before1996});
}

TEST_F(KozosTest, HonapnapjaKnowsLeapYears) {
    // Leap years follow the Gregorian rule, so 2000 is one and 1900 and 2100 are not; a month
    // outside 1 to 12 or empty text gives 0.
    const std::vector<std::pair<QString, int>> cases = {
        {"2024.02", 29}, {"2023.02", 28}, {"2000.02", 29}, {"2100.02", 28}, {"1900.02", 28},
        {"2024.04", 30}, {"2024.01", 31}, {"2024.12", 31}, {"2024.13", 0},  {"", 0},
    };
    for (const auto& [period, days] : cases)
        EXPECT_EQ(kozos::honapnapja(period), days) << period.toStdString();
}

TEST_F(KozosTest, ZkodellKeepsZCodesToTheCareFactorField) {
    const QString noZ = QStringLiteral("Nem lehet \"Z\"-s kódot beírni!");
    const QString onlyZ = QStringLiteral("Csak \"Z\"-s kódot beírni!");
    struct ZCase {
        QString code;
        int kind;
        bool ok;
        QStringList messages;
    };
    // Only kind 6 demands a leading Z, and AZ123 shows that the Z must come first; kinds 1, 3 and
    // 5 refuse a Z code, and an empty code fails under kind 6 but passes under kind 3.
    const std::vector<ZCase> cases = {
        {"Z7480", 6, true, {}},     {"I1090", 6, false, {onlyZ}}, {"", 6, false, {onlyZ}}, {"Z7480", 3, false, {noZ}},
        {"Z7480", 1, false, {noZ}}, {"Z7480", 5, false, {noZ}},   {"I1090", 3, true, {}},  {"I1090", 4, true, {}},
        {"", 3, true, {}},          {"AZ123", 6, false, {onlyZ}},
    };
    for (const ZCase& c : cases) {
        SCOPED_TRACE(c.code.toStdString() + " kind " + std::to_string(c.kind));
        EXPECT_EQ(kozos::zkodell(c.code, c.kind), c.ok);
        expectErrors(c.messages);
    }
}

TEST_F(KozosTest, BenneMatchesOneCharacterOfTheSet) {
    const QString set = QStringLiteral("2456");
    EXPECT_TRUE(kozos::benne(QStringLiteral("2"), set));
    EXPECT_TRUE(kozos::benne(QStringLiteral("6"), set));
    EXPECT_FALSE(kozos::benne(QStringLiteral("3"), set));
    // Empty text is not a member, even though every string contains the empty string.
    EXPECT_FALSE(kozos::benne(QString(), set));
    EXPECT_FALSE(kozos::benne(QStringLiteral("24"), set)); // a substring is not a character of the set
}

TEST_F(KozosTest, KetjegyuPadsSingleDigits) {
    // Numbers below 10 get a leading zero; two-digit numbers pass unchanged.
    EXPECT_EQ(kozos::ketjegyu(0), "00");
    EXPECT_EQ(kozos::ketjegyu(7), "07");
    EXPECT_EQ(kozos::ketjegyu(10), "10");
    EXPECT_EQ(kozos::ketjegyu(31), "31");
}

TEST_F(KozosTest, PaddingCutsAndFillsToTheWidth) {
    struct PadCase {
        // std::function lets one table hold cases for both balratolt, which fills on the left, and
        // jobbratolt, which fills on the right.
        std::function<QString(const QString&, int, const QString&)> pad;
        QString text;
        int width;
        QString filler;
        QString expected;
    };
    // Text longer than the width is cut to its first width characters, and width 0 gives empty
    // text. balratolt uses only whole copies of the filler, so x filled with ab to width 6 gives
    // ababx, one short; jobbratolt cuts the last copy to fit.
    const std::vector<PadCase> cases = {
        {balratolt, "42", 5, "0", "00042"},
        {balratolt, "1234567", 9, "0", "001234567"},
        {balratolt, "123456789", 9, "0", "123456789"},
        {balratolt, "1234567", 5, "0", "12345"}, // too long: cut, no filler
        {balratolt, "x", 4, "", "   x"},         // empty filler means a space
        {balratolt, "x", 6, "ab", "ababx"},      // only whole copies of the filler
        {balratolt, "x", 0, "0", ""},
        {jobbratolt, "Alapdíj: ", 30, " ", QStringLiteral("Alapdíj: ") + QString(21, u' ')},
        {jobbratolt, "abcdef", 3, "*", "abc"},
        {jobbratolt, "ab", 5, "", "ab   "},
        {jobbratolt, "ab", 6, "xyz", "abxyzx"}, // the filler is cut to the width
        {jobbratolt, "ab", 0, "*", ""},
    };
    for (const PadCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + std::to_string(c.width));
        EXPECT_EQ(c.pad(c.text, c.width, c.filler), c.expected);
    }
}

TEST_F(KozosTest, SureDirAppendsTheSeparatorOnce) {
    // SureDir adds the native separator when it is missing and leaves a path that already ends in
    // / or in the native separator unchanged.
    const QString sep = QDir::separator();
    const QString dir = QDir::tempPath() + QStringLiteral("/DATA");
    EXPECT_EQ(kozos::SureDir(dir), dir + sep);
    EXPECT_EQ(kozos::SureDir(dir + sep), dir + sep);
    EXPECT_EQ(kozos::SureDir(dir + u'/'), dir + u'/');
}

} // namespace
