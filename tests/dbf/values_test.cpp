/*
 * Checks how numbers and text become field bytes. roundDecimal must round half away from zero on
 * the decimal value. A Numeric field's stored text must equal what the key language's str() gives.
 * Character fields store only what the table's code page can hold; anything else is refused with
 * an error naming the field, the file and the character, and the file stays unchanged.
 */
#include "dbf/decimal.h"
#include "dbf/error.h"
#include "dbf/expression.h"
#include "dbf/table.h"
#include "support/bytes.h"
#include "support/tempdir.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <limits>

using dbf::Table;
using dbf::fields::C;
using dbf::fields::N;

namespace {

// Cases such as 1.005 and 2.675 are stored as binary doubles just below the half, so they round up
// only when the rounding works on the decimal value. -0.04 at one decimal becomes 0.0 with no
// minus sign.
TEST(Rounding, HalfAwayFromZeroOnTheDecimalValue) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.25, 1, "0.3"},
        {-0.25, 1, "-0.3"},
        {1000.05, 1, "1000.1"},
        {1.005, 2, "1.01"},
        {0.35, 1, "0.4"},
        {2.675, 2, "2.68"},
        {999.95, 1, "1000.0"},
        {0.049, 1, "0.0"},
        {-0.04, 1, "0.0"},
        {-0.5, 0, "-1"},
        {12.345, 0, "12"},
        {7, 2, "7.00"},
        {1e20, 0, "100000000000000000000"},
        {0.1 + 0.2, 1, "0.3"},
        {123456.785, 2, "123456.79"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dbf::roundDecimal(c.value, c.decimals), c.text) << c.value << " to " << c.decimals;
    // A value with no decimal form, here infinity, yields an empty string rather than digits.
    EXPECT_EQ(dbf::roundDecimal(std::numeric_limits<double>::infinity(), 2), "");
}

// The field writer and the key language's str() give the same digits.
TEST(Rounding, FieldWriterAndStrAgree) {
    testsupport::TempDir dir;
    auto t = Table::create(dir.file("Szam.dbf"), {N("OSSZEG", 7, 1), C("S", 7)});
    const dbf::KeyExpression str(QStringLiteral("str(OSSZEG,7,1)"), t->schema());
    // Each value goes into OSSZEG, then str() of the stored record goes into S. The raw
    // seven-character slots of both fields must match byte for byte, leading blanks included.
    for (const double v : {0.25, 1000.05, -2.45, 2.5}) {
        const uint32_t r = t->insertRecord({v});
        t->updateRecord(r, {{1, QString::fromStdString(str.evaluate(t->record(r)))}});
        EXPECT_EQ(std::string(t->record(r).raw(0)), std::string(t->record(r).raw(1))) << v;
    }
    // 1000.05 is the second value inserted, so it is record 2. Rounded to 1000.1, it is
    // right-aligned in width 7 with one leading blank.
    EXPECT_EQ(t->record(2).raw(0), " 1000.1");
    EXPECT_THROW(t->insertRecord({999999.95}), dbf::Error); // 1000000.0 needs 9 characters
}

TEST(CodePage, MistypesAreStoredAsHungarianLettersAndOtherCharactersRefused) {
    testsupport::TempDir dir;
    auto t = Table::create(dir.file("Nev.dbf"), {C("NEV", 10)});
    const struct {
        const char* text;
        const char* stored; // nullptr: refused
    } cases[] = {
        {"Kõrös", "K\x8Br\x94s"}, {"Sûrû", "S\xFBr\xFB"}, {"ÕRS", "\x8ARS"},
        {"ÛZ", "\xEBZ"},          {"Ős ű", "\x8As \xFB"}, {"a?b", "a?b"},
        {"5 €", nullptr},         {"Muñoz", nullptr},     {"Ωmega", nullptr},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        // The file's bytes are read before each attempt so that a refused insert can be shown to
        // leave the file exactly as it was.
        const QByteArray before = testsupport::readFile(t->path());
        if (c.stored) {
            const uint32_t r = t->insertRecord({text});
            EXPECT_EQ(dbf::codec::trimmed(t->record(r).raw(0), dbf::FieldType::Character), c.stored);
            continue;
        }
        try {
            t->insertRecord({text});
            ADD_FAILURE() << "stored";
        } catch (const dbf::Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("NEV"))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("Nev.dbf"))) << e.what();
            // The offending character is taken from the input itself, so the message check does
            // not depend on where it sits in the text.
            const QChar bad = text.at(text.indexOf(QRegularExpression(QStringLiteral("[€ñΩ]"))));
            EXPECT_TRUE(e.message().contains(bad)) << e.what();
        }
        EXPECT_EQ(testsupport::readFile(t->path()), before);
    }
}

} // namespace
