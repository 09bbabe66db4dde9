/*
 * Checks band::format. delphi fills a single printf-like definition in which n groups thousands,
 * mask formats by digit places, and text, date and time render values and dates. Expected output
 * uses a decimal comma and fmt::kGroupSeparator whatever the default QLocale is, and rounding goes
 * half away from zero.
 */
#include "reports/band/format.h"
#include "support/printing.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

namespace fmt = band::format;

// The expected texts write the grouping as '_' so that the tables stay readable.
QString grouped(const char* text) {
    // The separator is taken from kGroupSeparator, so the tables do not depend on which character
    // it is.
    return QString::fromUtf8(text).replace(QLatin1Char('_'), fmt::kGroupSeparator);
}

// Each case gives a definition, a value and the expected text. A width pads on the left, or on the
// right with "%-", and never cuts, so "%2.1n" still gives all eight characters. "%n" without a
// precision keeps two decimals, f does not group, and "%.3d" pads with zeros.
TEST(DelphiFormat, NumbersWithWidthDecimalsAndGrouping) {
    const struct {
        const char* def;
        double value;
        const char* expected;
    } cases[] = {
        {"%10.1n", 36630, "  36_630,0"},
        {"%.1n", 33.3, "33,3"},
        {"%3.1n", 0.9, "0,9"},
        {"%8.1n   Ft", 61600, "61_600,0   Ft"},
        {"%10.0n", -3330, "    -3_330"},
        {"%10.0n", 999, "       999"},
        {"%.2n", 1234567.891, "1_234_567,89"},
        {"%n", 1000, "1_000,00"},
        {"%.0n", 0, "0"},
        {"%6.0n", 8, "     8"},
        {"%-6.0n", 8, "8     "},
        {"%2.1n", 12345.6, "12_345,6"},
        {"%.1f", 12345.6, "12345,6"},
        {"%d", 42, "42"},
        {"%5d", 7, "    7"},
        {"%.3d", 7, "007"},
        {"%3.0n%%", 100, "100%"},
        {"%.1n eFt", 0.25, "0,3 eFt"},
        // half away from zero, and no minus sign on a figure that rounds to nothing
        {"%.0n", 2.5, "3"},
        {"%.0n", -2.5, "-3"},
        {"%.1n", 0.05, "0,1"},
        {"%.1n", -0.04, "0,0"},
        {"%.2n", 1.005, "1,00"}, // 1.005 is a little less in binary
    };
    // The definition and the value are streamed with a failure so that it names the case.
    for (const auto& c : cases)
        EXPECT_EQ(fmt::delphi(QString::fromUtf8(c.def), c.value), grouped(c.expected)) << c.def << " " << c.value;
}

TEST(DelphiFormat, RefusesWhatItCannotFormat) {
    // An unknown conversion, no conversion at all, two conversions and a lone percent sign each
    // throw.
    for (const char* def : {"%x", "no number", "%.1n %.1n", "%"})
        EXPECT_THROW(fmt::delphi(QString::fromUtf8(def), 1), std::invalid_argument) << def;
}

// A # is an optional digit, so 0 with "###" prints nothing, while a 0 is a required digit. A blank
// or comma in the integer part turns on grouping, and a point starts the decimals, which are
// printed after a comma. "0.##" drops trailing zeros.
TEST(MaskFormat, DigitPlacesGroupingAndDecimals) {
    const struct {
        const char* mask;
        double value;
        const char* expected;
    } cases[] = {
        {"###", 0, ""},          {"###", 14, "14"},          {"###", 14.6, "15"},     {"###", -14, "-14"},
        {"####", 1234, "1234"},  {"# ##0", 36630, "36_630"}, {"# ##0", 0, "0"},       {"0,0.0", 7000, "7_000,0"},
        {"0.0", 33.333, "33,3"}, {"0.0", 0, "0,0"},          {"0.##", 1.5, "1,5"},    {"0.##", 2, "2"},
        {"0.00", 2, "2,00"},     {"000", 7, "007"},          {"### db", 14, "14 db"}, {"###", 1234567, "1234567"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmt::mask(QString::fromUtf8(c.mask), c.value), grouped(c.expected)) << c.mask << " " << c.value;
}

TEST(ValueText, NullsDatesAndNumbers) {
    // A null variant and null typed variants all give an empty text.
    EXPECT_EQ(fmt::text(QVariant()), QString());
    EXPECT_EQ(fmt::text(QVariant(QMetaType(QMetaType::QString))), QString());
    EXPECT_EQ(fmt::text(QVariant(QMetaType(QMetaType::Double))), QString());
    EXPECT_EQ(fmt::text(QStringLiteral("Kiss Anna")), QStringLiteral("Kiss Anna"));
    EXPECT_EQ(fmt::text(42), QStringLiteral("42"));
    EXPECT_EQ(fmt::text(qlonglong(910000001)), QStringLiteral("910000001"));
    EXPECT_EQ(fmt::text(3.5), QStringLiteral("3,5"));
    // 0.1 + 0.2 is not exactly 0.3 in binary, yet it prints as 0,3.
    EXPECT_EQ(fmt::text(0.1 + 0.2), QStringLiteral("0,3"));
    EXPECT_EQ(fmt::text(QDate(2024, 2, 9)), QStringLiteral("2024.02.09"));
    EXPECT_EQ(fmt::text(QDateTime(QDate(2024, 2, 9), QTime(7, 5, 3))), QStringLiteral("2024.02.09 07:05:03"));
    EXPECT_EQ(fmt::date(QDate()), QString());
    EXPECT_EQ(fmt::time(QTime(14, 3, 7)), QStringLiteral("14:03:07"));
}

TEST(ValueText, DoesNotFollowTheMachineLocale) {
    // previous holds the current default so that it is restored before any check, leaving later
    // tests the locale they had.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString number = fmt::delphi(QStringLiteral("%.1n"), 1234.5);
    const QString masked = fmt::mask(QStringLiteral("0,0.0"), 1234.5);
    const QString value = fmt::text(2.5);
    const QString day = fmt::text(QDate(2024, 6, 15));
    QLocale::setDefault(previous);
    EXPECT_EQ(number, grouped("1_234,5"));
    EXPECT_EQ(masked, grouped("1_234,5"));
    EXPECT_EQ(value, QStringLiteral("2,5"));
    EXPECT_EQ(day, QStringLiteral("2024.06.15"));
}

} // namespace
