/*
 * Tests key and filter expressions over a hand-built schema of twenty-one fields. Character keys
 * are compared with their evaluated bytes and with their sort keys mapped back through the
 * collation. Other tests cover str() rounding and overflow, numeric and date keys, sort-key order,
 * blank and NUL-filled values, moved expressions, which fields a key reads, and the errors for
 * expressions that cannot be indexed. Filters are evaluated against seven fixed rows, labelled a
 * to g, for comparisons, nulls, case folding, bound parameters, doubled quotes and malformed
 * input. Row writes raw record bytes, so each test controls exactly what an expression sees.
 */
#include "dbf/codepage852.h"
#include "dbf/collation.h"
#include "dbf/error.h"
#include "dbf/expression.h"

#include <gtest/gtest.h>

#include <QDate>
#include <cstring>
#include <string>
#include <vector>

using namespace dbf;

namespace {

// The widths set the key lengths below, for example NEV 20 and ORVOSKOD 6. OSSZEG is 12 wide with
// 3 decimals. FLAG and MEGJ are the logical and memo fields the rejection cases use.
Schema testSchema() {
    return Schema({
        {QStringLiteral("IDOSZAK"), FieldType::Character, 7, 0, 0, true},
        {QStringLiteral("ZARAS"), FieldType::Date, 8, 0, 0, false},
        {QStringLiteral("TAJ"), FieldType::Character, 9, 0, 0, false},
        {QStringLiteral("NEV"), FieldType::Character, 20, 0, 0, false},
        {QStringLiteral("SORSZ"), FieldType::Character, 6, 0, 0, false},
        {QStringLiteral("RESZ"), FieldType::Character, 1, 0, 0, false},
        {QStringLiteral("KEZD"), FieldType::Date, 8, 0, 0, false},
        {QStringLiteral("VEG"), FieldType::Date, 8, 0, 0, false},
        {QStringLiteral("SZKEZD"), FieldType::Date, 8, 0, 0, false},
        {QStringLiteral("SSORSZAM"), FieldType::Numeric, 5, 0, 0, false},
        {QStringLiteral("OSSZEG"), FieldType::Numeric, 12, 3, 0, false},
        {QStringLiteral("KOZIGKOD"), FieldType::Character, 4, 0, 0, false},
        {QStringLiteral("ELKULDVE"), FieldType::Character, 7, 0, 0, false},
        {QStringLiteral("MODTIPUS"), FieldType::Character, 1, 0, 0, false},
        {QStringLiteral("TELE"), FieldType::Character, 1, 0, 0, false},
        {QStringLiteral("KOD10"), FieldType::Character, 10, 0, 0, false},
        {QStringLiteral("ORVOSKOD"), FieldType::Character, 6, 0, 0, false},
        {QStringLiteral("MIDOSZAK"), FieldType::Character, 7, 0, 0, false},
        {QStringLiteral("TSORSZAM"), FieldType::Numeric, 5, 0, 0, false},
        {QStringLiteral("FLAG"), FieldType::Logical, 1, 0, 0, false},
        {QStringLiteral("MEGJ"), FieldType::Memo, 10, 0, 0, false},
    });
}

// A record built by hand: deletion flag blank, character fields left-aligned in cp852, numbers
// right-aligned, dates as given (YYYYMMDD).
class Row {
public:
    // The record starts as recordLength blanks, so every field, the deletion flag included, reads
    // as blank until it is set.
    explicit Row(const Schema& schema) : m_schema(&schema), m_bytes(size_t(schema.recordLength()), ' ') {}

    Row& set(const char* name, const QString& value) {
        const FieldDef& f = m_schema->at(m_schema->require(QString::fromLatin1(name)));
        const std::string bytes = cp852::encode(value);
        // A value wider than its field is reported as a test failure; every case here keeps values
        // within the width.
        EXPECT_LE(int(bytes.size()), f.width) << name;
        // Numbers are right-aligned: in OSSZEG, 12 wide, the two bytes of 42 go at offset plus 10.
        // Every other type, dates included, starts at the field's offset.
        const size_t at = size_t(f.offset) + (f.type == FieldType::Numeric ? size_t(f.width) - bytes.size() : 0);
        std::memcpy(m_bytes.data() + at, bytes.data(), bytes.size());
        return *this;
    }
    // The view is given a pointer into m_bytes, so it should be used only while this Row exists
    // and is unchanged.
    RecordView view() const { return RecordView(*m_schema, m_bytes.data()); }

private:
    const Schema* m_schema;
    std::string m_bytes;
};

// The buffer is sized to sortKeyLength and filled by sortKey, giving the form that the order tests
// compare with plain string comparison.
std::string sortKeyOf(const KeyExpression& key, const Row& row) {
    std::string out(size_t(key.sortKeyLength()), '\0');
    key.sortKey(row.view(), out.data());
    return out;
}

// ---- character keys

struct KeyCase {
    const char* expression;
    std::vector<std::pair<const char*, const char*>> fields;
    const char* expected; // UTF-8, padded with blanks to the key length
};

TEST(KeyExpression, CharacterKeysAsDBaseBuildsThem) {
    const Schema schema = testSchema();
    // Unset fields stay blank, so the second case pads ZARAS with eight blanks. dtoc renders
    // MM/DD/YY, and an empty date as blank slashes. trim shortens the value, but the key length
    // stays the sum of the widths: trim(sorsz)+resz is 6+1 = 7, giving 12A followed by four
    // blanks.
    const std::vector<KeyCase> cases = {
        {"Idoszak+dtos(Zaras)", {{"IDOSZAK", "2024.05"}, {"ZARAS", "20240531"}}, "2024.0520240531"},
        {"Idoszak+dtos(Zaras)", {{"IDOSZAK", "2024.05"}}, "2024.05        "},
        {"TAJ", {{"TAJ", "123456789"}}, "123456789"},
        {"Nev", {{"NEV", "Kovács Éva"}}, "Kovács Éva          "},
        {"Orvoskod", {{"ORVOSKOD", "A1234"}}, "A1234 "},
        {"MIdoszak", {{"MIDOSZAK", "2024.12"}}, "2024.12"},
        {"Sorsz+Resz", {{"SORSZ", "12"}, {"RESZ", "A"}}, "12    A"},
        {"Taj+Idoszak", {{"TAJ", "111222333"}, {"IDOSZAK", "2024.01"}}, "1112223332024.01"},
        {"  idoszak + SORSZ+resz ", {{"IDOSZAK", "2024.01"}, {"SORSZ", "000042"}, {"RESZ", "B"}}, "2024.01000042B"},
        {"dtoc(kezd)+str(ssorszam,5)", {{"KEZD", "20150601"}, {"SSORSZAM", "42"}}, "06/01/15   42"},
        {"dtoc(kezd)+str(ssorszam,5)", {{"SSORSZAM", "7"}}, "  /  /      7"},
        {"str(tsorszam,5)+dtoc(kezd)", {{"TSORSZAM", "3"}, {"KEZD", "20240101"}}, "    301/01/24"},
        {"STR( ssorszam , 5 )+DTOC( kezd )", {{"KEZD", "19991231"}, {"SSORSZAM", "123"}}, "  12312/31/99"},
        {"kozigkod+dtoc(kezd)", {{"KOZIGKOD", "0123"}, {"KEZD", "20080229"}}, "012302/29/08"},
        {"Kod10", {{"KOD10", "X123"}}, "X123      "},
        {"upper(nev)", {{"NEV", "árvíztűrő ödön"}}, "ÁRVÍZTŰRŐ ÖDÖN      "},
        {"trim(sorsz)+resz", {{"SORSZ", "12"}, {"RESZ", "A"}}, "12A    "},
        {"upper(trim(nev))+idoszak", {{"NEV", "kiss"}, {"IDOSZAK", "2024.01"}}, "KISS2024.01                "},
        {"trim(nev)+trim(sorsz)", {}, "                          "},
        {"(idoszak)+(dtos(zaras))", {{"IDOSZAK", "1999.04"}, {"ZARAS", "19990430"}}, "1999.0419990430"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.expression);
        Row row(schema);
        for (const auto& [name, value] : c.fields)
            row.set(name, QString::fromUtf8(value));
        const KeyExpression key(QString::fromUtf8(c.expression), schema);
        const std::string expected = cp852::encode(QString::fromUtf8(c.expected));
        EXPECT_EQ(key.type(), KeyType::Character);
        // The key length comes from the expression, not the row, so the padded expected string
        // fixes it.
        EXPECT_EQ(key.length(), int(expected.size()));
        EXPECT_EQ(key.sortKeyLength(), key.length());
        EXPECT_EQ(key.evaluate(row.view()), expected);
        // Mapping each sort-key byte back through collation::byteOf must restore the evaluated
        // key, so a character key's weights take one byte per character.
        std::string back = sortKeyOf(key, row);
        for (char& c : back)
            c = char(collation::byteOf(uchar(c)));
        EXPECT_EQ(back, expected) << "the weights give the key back";
    }
}

TEST(KeyExpression, StrRoundsAlignsAndOverflowsLikeDBase) {
    const Schema schema = testSchema();
    // When the value does not fit, decimals are dropped first: str(osszeg,5,2) of 123.456 gives
    // 123.5 in five places. If the integer part itself does not fit, as with 999.6 in 3 places,
    // the result is all stars. Without a width, the result is 10 places wide.
    const struct {
        const char* expression;
        const char* value;
        const char* expected;
    } cases[] = {
        {"str(osszeg)", "42", "        42"},
        {"str(osszeg)", "", "         0"},
        {"str(osszeg)", "-12.5", "       -13"}, // half away from zero
        {"str(osszeg)", "12.5", "        13"},
        {"str(osszeg,4)", "-0.4", "   0"}, // no "-0"
        {"str(osszeg,8,2)", "1234.5", " 1234.50"},
        {"str(osszeg,6,2)", "1.005", "  1.01"}, // decimal rounding, not the binary 1.00499..
        {"str(osszeg,6,2)", "-9.999", "-10.00"},
        {"str(osszeg,5,2)", "123.456", "123.5"}, // decimals give way before the integer part
        {"str(osszeg,3,2)", "999.6", "***"},
        {"str(osszeg,3)", "12345", "***"},
        {"str(osszeg,2)", "-5", "-5"},
        {"str(osszeg,1)", "-5", "*"},
        {"str(osszeg,5)", "99999.5", "*****"},
        {"str(osszeg,5)", "99999", "99999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " of '" + c.value + "'");
        Row row(schema);
        // Only OSSZEG is set; an empty value leaves it blank, which str renders as 0.
        row.set("OSSZEG", QString::fromLatin1(c.value));
        const KeyExpression key(QString::fromLatin1(c.expression), schema);
        EXPECT_EQ(key.evaluate(row.view()), c.expected);
    }
}

// ---- numeric and date keys

TEST(KeyExpression, LoneNumericOrDateFieldGivesNumericKey) {
    const Schema schema = testSchema();
    const KeyExpression number(QStringLiteral("osszeg"), schema);
    // Mixed case and surrounding blanks in a lone field name are accepted.
    const KeyExpression date(QStringLiteral(" SzKezd "), schema);
    EXPECT_EQ(number.type(), KeyType::Numeric);
    EXPECT_EQ(date.type(), KeyType::Date);
    // A numeric or date key is 8 bytes whatever the field's width: OSSZEG is 12 wide, but its key
    // is 8.
    EXPECT_EQ(number.length(), 8);
    EXPECT_EQ(date.sortKeyLength(), 8);

    Row row(schema);
    row.set("OSSZEG", QStringLiteral("-12.250")).set("SZKEZD", QStringLiteral("20000101"));
    EXPECT_DOUBLE_EQ(number.numericValue(row.view()), -12.25);
    // Dates are valued as Julian day numbers: 2000-01-01 is 2451545, as QDate confirms on the next
    // line.
    EXPECT_DOUBLE_EQ(date.numericValue(row.view()), 2451545.0);
    EXPECT_EQ(double(QDate(2000, 1, 1).toJulianDay()), 2451545.0);
    // For a numeric key, evaluate returns the sort-key bytes themselves.
    EXPECT_EQ(number.evaluate(row.view()), sortKeyOf(number, row));
    EXPECT_EQ(date.evaluate(row.view()).size(), 8u);

    // A blank date is valued as 0 rather than raising an error.
    EXPECT_DOUBLE_EQ(date.numericValue(Row(schema).view()), 0.0) << "blank date";
    // numericValue on a character key throws.
    EXPECT_THROW(KeyExpression(QStringLiteral("nev"), schema).numericValue(row.view()), Error);
}

// Each list is in index order; sort keys must compare strictly ascending with memcmp.
void expectAscending(const char* expression, const char* field, const std::vector<QString>& values) {
    // Each value goes into a fresh blank row, and its sort key must be strictly greater than the
    // one before, so two equal keys fail too.
    SCOPED_TRACE(expression);
    const Schema schema = testSchema();
    const KeyExpression key(QString::fromLatin1(expression), schema);
    std::vector<std::string> keys;
    for (const QString& v : values)
        keys.push_back(sortKeyOf(key, Row(schema).set(field, v)));
    for (size_t i = 1; i < keys.size(); ++i)
        EXPECT_LT(keys[i - 1], keys[i]) << values[i - 1].toStdString() << " before " << values[i].toStdString();
}

TEST(KeyExpression, SortKeysFollowIndexOrder) {
    // Byte order would put Á and Ö after Z; the language driver's order keeps them beside their letter, and
    // puts capitals before small letters.
    expectAscending("nev", "NEV",
                    {QString(), QStringLiteral("Abel"), QStringLiteral("Ábel"), QStringLiteral("Bakó"),
                     QStringLiteral("Éva"), QStringLiteral("Kis"), QStringLiteral("Kiss"), QStringLiteral("Kovács"),
                     QStringLiteral("Lakatos"), QStringLiteral("Oszkár"), QStringLiteral("Ödön"),
                     QStringLiteral("Péter"), QStringLiteral("Zoltán"), QStringLiteral("kovács")});
    // Negative numbers must sort below positive ones byte by byte, from -1000 up through -0.001 to
    // the largest value a 12.3 field holds.
    expectAscending("osszeg", "OSSZEG",
                    {QStringLiteral("-1000"), QStringLiteral("-12.5"), QStringLiteral("-2"), QStringLiteral("-0.001"),
                     QStringLiteral("0"), QStringLiteral("0.5"), QStringLiteral("3"), QStringLiteral("100"),
                     QStringLiteral("99999999.999")});
    // A blank date sorts first, before any real date, 1899 included.
    expectAscending("szkezd", "SZKEZD",
                    {QString(), QStringLiteral("18991231"), QStringLiteral("19991231"), QStringLiteral("20000101"),
                     QStringLiteral("20240229")});
    expectAscending("dtos(szkezd)", "SZKEZD", {QString(), QStringLiteral("19991231"), QStringLiteral("20000101")});
    // str pads on the left, so 7, 42 and 100 sort in numeric order.
    expectAscending("str(ssorszam,5)", "SSORSZAM", {QStringLiteral("7"), QStringLiteral("42"), QStringLiteral("100")});
}

// Some writers fill an empty date with NUL bytes instead of blanks.
TEST(KeyExpression, NulFilledDateIsBlank) {
    const Schema schema = testSchema();
    // Eight NUL characters encode to eight zero bytes in the KEZD field.
    const Row row = Row(schema).set("KEZD", QString(8, QChar(0)));
    // dtos gives eight blanks and dtoc the blank-date mask, the same as for a blank-filled date.
    EXPECT_EQ(KeyExpression(QStringLiteral("dtos(kezd)+dtoc(kezd)"), schema).evaluate(row.view()), "          /  /  ");
    EXPECT_DOUBLE_EQ(KeyExpression(QStringLiteral("kezd"), schema).numericValue(row.view()), 0.0);
    // The filter treats the NUL date both as null and as below any real date.
    EXPECT_TRUE(FilterExpression(QStringLiteral("kezd is null and kezd < '1900.01.01'"), schema).matches(row.view()));
}

TEST(KeyExpression, BlankNumberAndZeroShareAKey) {
    const Schema schema = testSchema();
    const KeyExpression key(QStringLiteral("osszeg"), schema);
    // A blank OSSZEG and -0.000 must give identical sort keys, so negative zero does not sort
    // apart from zero.
    EXPECT_EQ(sortKeyOf(key, Row(schema)), sortKeyOf(key, Row(schema).set("OSSZEG", QStringLiteral("-0.000"))));
}

TEST(KeyExpression, MovedExpressionKeepsWorking) {
    const Schema schema = testSchema();
    KeyExpression key(QStringLiteral("trim(sorsz)+resz"), schema);
    // Assigning a new expression to the moved-from object must not disturb the moved-to one, and
    // the moved-from object must be usable again.
    KeyExpression moved(std::move(key));
    key = KeyExpression(QStringLiteral("taj"), schema);
    const Row row = Row(schema).set("SORSZ", QStringLiteral("9")).set("RESZ", QStringLiteral("C"));
    // 9 trimmed plus C, padded to the key length of 7 (SORSZ 6 plus RESZ 1).
    EXPECT_EQ(moved.evaluate(row.view()), "9C     ");
    EXPECT_EQ(key.text(), QStringLiteral("taj"));
}

// A key whose fields did not change is not recomputed, so every field a key reads must count.
TEST(KeyExpression, KnowsWhichFieldsItReads) {
    const Schema schema = testSchema();
    // The field named in changed is set to 1 in the second row, and same says whether the key must
    // still see identical inputs; a field the expression does not read must leave it true.
    const struct {
        const char* expression;
        const char* changed;
        bool same;
    } cases[] = {
        {"Sorsz+Resz", "ELKULDVE", true},
        {"Sorsz+Resz", "RESZ", false},
        {"Idoszak+dtos(Zaras)", "ZARAS", false},
        {"dtoc(kezd)+str(ssorszam,5)", "SSORSZAM", false},
        {"dtoc(kezd)+str(ssorszam,5)", "KEZD", false},
        {"dtoc(kezd)+str(ssorszam,5)", "VEG", true},
        {"upper(trim(nev)+taj)", "TAJ", false},
        {"osszeg", "OSSZEG", false},
        {"osszeg", "SSORSZAM", true},
        {"szkezd", "SZKEZD", false},
    };
    for (const auto& c : cases) {
        const KeyExpression key(QString::fromLatin1(c.expression), schema);
        Row before(schema);
        before.set("NEV", QStringLiteral("Kiss"));
        // The copy takes before's bytes and schema pointer, then differs in exactly one field.
        Row after = before;
        after.set(c.changed, QStringLiteral("1"));
        EXPECT_EQ(key.sameInputs(before.view(), after.view()), c.same) << c.expression << " " << c.changed;
        // A row compared with itself always has the same inputs.
        EXPECT_TRUE(key.sameInputs(before.view(), before.view()));
    }
}

TEST(KeyExpression, RejectsWhatItCannotIndex) {
    const Schema schema = testSchema();
    // The numbers in messages are 1-based character positions. In Idoszak+nincs, nincs begins at
    // character 9; in nev nev, the second nev is at 5; in nev$, the $ is at 4. Six NEV fields make
    // a 120-character key, over the limit of 100 named in the message.
    const struct {
        const char* expression;
        const char* message;
    } cases[] = {
        {"", "üres"},
        {"   ", "üres"},
        {"Orvos", "ismeretlen mező a(z) 1. helyen: \"Orvos\""},
        {"Idoszak+nincs", "ismeretlen mező a(z) 9. helyen: \"nincs\""},
        {"Idoszak+", "a kifejezés végén mezőnév vagy függvény hiányzik"},
        {"nev nev", "a(z) 5. helyen '+' vagy a kifejezés vége kellene"},
        {"left(nev,3)", "ismeretlen függvény a(z) 1. helyen: \"left\""},
        {"dtos(nev)", "a(z) dtos() dátum mezőt vár"},
        {"dtoc(ssorszam)", "a(z) dtoc() dátum mezőt vár"},
        {"str(nev)", "az str() numerikus mezőt vár"},
        {"str(osszeg,0)", "tartományban"},
        {"str(osszeg,5,x)", "egész szám (az str() tizedesei) kellene"},
        {"str(osszeg,5", "a kifejezés végén ')' hiányzik"},
        {"nev+ssorszam", "a(z) \"SSORSZAM\" mező numerikus (használja ezt: str())"},
        {"kezd+nev", "a(z) \"KEZD\" mező dátum (használja ezt: dtos())"},
        {"upper(osszeg)", "upper() karakteres értékeket vár"},
        {"flag", "nem lehet a kulcs része"},
        {"megj", "nem lehet a kulcs része"},
        {"nev+nev+nev+nev+nev+nev", "legfeljebb 100"},
        {"nev$", "váratlan karakter a(z) 4. helyen: '$'"},
        {"'x'+nev", "a(z) 1. helyen mezőnév vagy függvény kellene"},
        {"upper(upper(upper(upper(upper(upper(upper(upper(upper(upper(upper(upper(upper(upper(upper(upper(upper("
         "nev)))))))))))))))))",
         "túl mélyen egymásba ágyazott"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        try {
            KeyExpression(QString::fromLatin1(c.expression), schema);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            // Each message must contain the case's fragment and also quote the whole expression in
            // the fixed form built here.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
            EXPECT_TRUE(
                e.message().contains(QStringLiteral("kulcskifejezés („%1”)").arg(QString::fromLatin1(c.expression))));
        }
    }
}

// ---- filters

// Rows a..g; each filter case lists the rows it lets through.
class FilterTest : public ::testing::Test {
protected:
    // Rows a to g are built in order from data; an empty string leaves that field blank.
    FilterTest() {
        const char* columns[] = {"IDOSZAK", "ELKULDVE", "MODTIPUS", "RESZ", "TELE",
                                 "KEZD",    "VEG",      "SZKEZD",   "NEV",  "OSSZEG"};
        const std::vector<std::vector<const char*>> data = {
            {"2024.01", "", "", "A", "", "20150101", "", "19990601", "Kovács", "10"},
            {"2024.05", "2024.05", "", "B", "*", "20150615", "20150620", "19990531", "kovács", "-3.5"},
            {"2023.12", "YY", "S", "A", "*", "20150701", "20160101", "", "Ödön", ""},
            {"1999.03", "2024.03", "J", "A", "", "", "20150531", "20080101", "Ábel", "1000"},
            {"2024.12", "2024.05", "J", "A", "", "20150630", "20150601", "20000101", "", "0.5"},
            {"2024.03", "2024.04", "", "A", "*", "20150601", "20150531", "", "Lakatos", "-1"},
            {"2020.01", "YY", "", "B", "", "20160101", "", "", "Zoltán", "2"},
        };
        for (const auto& values : data) {
            Row row(schema);
            for (size_t i = 0; i < values.size(); ++i)
                row.set(columns[i], QString::fromUtf8(values[i]));
            // Each Row keeps a pointer to this fixture's schema, so the rows are valid only as
            // long as the fixture.
            rows.push_back(row);
        }
    }

    // Returns the letters of the rows the filter matches, in row order, which is the form of each
    // case's expected string.
    std::string matching(const char* filter, bool caseInsensitive = false,
                         const std::vector<QVariant>& params = {}) const {
        const FilterExpression f(QString::fromUtf8(filter), schema, caseInsensitive, params);
        std::string out;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (f.matches(rows[i].view()))
                out += char('a' + i);
        }
        return out;
    }

    Schema schema = testSchema();
    std::vector<Row> rows;
};

TEST_F(FilterTest, SelectsTheRowsDBaseWould) {
    // A date literal compares the same with or without dots. 'A ' matches A, so trailing blanks do
    // not count in equality. A field compared with null or with an empty literal behaves alike.
    // The operators #, != and <> all mean not equal.
    const struct {
        const char* filter;
        const char* rows;
    } cases[] = {
        {"idoszak>='1999.04'", "abcefg"},
        {"szkezd>='1999.06.01'", "ade"},
        {"szkezd>='19990601'", "ade"},
        {"szkezd<'1999.06.01'", "bcfg"}, // a blank date is the empty text
        {"kezd<='2015.06.30' and (veg >='2015.06.01' or veg=null)", "abe"},
        {"(idoszak>='2024.01' and idoszak<='2024.05' and (elkuldve is null or elkuldve='2024.05')) or "
         "(elkuldve='YY' and modtipus<>null) or (elkuldve='2024.05' and modtipus<>null)",
         "abce"},
        {"idoszak>='2024.01' and idoszak<='2024.12'  and resz='A' and tele <> '*'", "ae"},
        {"(elkuldve= '2024.05' or idoszak='2024.05') ", "be"},
        {"tele = '*'", "bcf"},
        {"TELE<>\"*\"", "adeg"},
        {"modtipus # null", "cde"},
        {"modtipus != null", "cde"},
        {"Modtipus Is Not Null", "cde"},
        {"modtipus <> ''", "cde"},
        {"szkezd = null", "cfg"},
        {"veg = ''", "ag"},
        {"resz = 'A '", "acdef"},
        {"'2024.01' <= idoszak", "abef"},
        {"NOT (resz = 'A') OR Elkuldve IS NULL", "abg"},
        {"not not resz='B'", "bg"},
        {"nev = 'kovács'", "b"},
        {"nev >= 'L'", "bcfg"},  // index order: "Kovács" < "L" < "Ödön" < "Zoltán" < "kovács"
        {"nev < 'b'", "acdefg"}, // every capital sorts before a small letter
        {"osszeg > '0'", "adeg"},
        {"osszeg <= '-1'", "bf"},
        {"osszeg = '1000.00'", "d"},
        {"osszeg = '0'", "c"}, // a blank number reads as 0
        {"", "abcdefg"},
    };
    // Every case uses the default case-sensitive mode and no parameters.
    for (const auto& c : cases)
        EXPECT_EQ(matching(c.filter), c.rows) << c.filter;
}

TEST_F(FilterTest, CaseInsensitiveFoldsHungarianLetters) {
    // Folding covers accented capitals: KOVÁCS matches both Kovács and kovács only in caseless
    // mode.
    EXPECT_EQ(matching("nev = 'KOVÁCS'", true), "ab");
    EXPECT_EQ(matching("nev = 'KOVÁCS'"), "");
    EXPECT_EQ(matching("nev = 'ödön' or nev='ÁBEL'", true), "cd");
    // Compared with the case-sensitive nev >= 'L' case, caseless mode drops b, since folded kovács
    // sorts among the Ks, below l.
    EXPECT_EQ(matching("nev >= 'l'", true), "cfg");
    EXPECT_EQ(matching("idoszak = '2024.01'", true), "a");
}

TEST_F(FilterTest, ParametersStandForLiteralsAndAreNeverParsed) {
    // A ? takes the next value by position, while :n takes the nth value, so :1 used twice binds
    // the same value. A value holding quotes and operators is compared as plain text and matches
    // nothing. Dates and numbers are given as QDate and numeric QVariant values.
    const struct {
        const char* filter;
        std::vector<QVariant> params;
        const char* rows;
        bool caseInsensitive = false;
    } cases[] = {
        {"idoszak >= :1 and tele <> '*'", {QStringLiteral("2024.01")}, "ae"},
        {":1 <= idoszak", {QStringLiteral("2024.01")}, "abef"},
        {"elkuldve = :1 or idoszak = :1", {QStringLiteral("2024.05")}, "be"},
        {"nev = ? or nev = ?", {QStringLiteral("Ödön"), QStringLiteral("Ábel")}, "cd"},
        {"nev = ?", {QStringLiteral("Kovács' or nev <> 'x")}, ""}, // text that would break out of a literal
        {"nev = ?", {QStringLiteral("KOVÁCS")}, "ab", true},
        {"nev = ?", {QVariant()}, "e"}, // null is the empty text
        {"szkezd >= ?", {QDate(1999, 6, 1)}, "ade"},
        {"szkezd < ?", {QStringLiteral("19990601")}, "bcfg"},
        {"osszeg > ?", {0}, "adeg"},
        {"osszeg <= :1", {-1.0}, "bf"},
        {"osszeg = ?", {QStringLiteral("1000")}, "d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matching(c.filter, c.caseInsensitive, c.params), c.rows) << c.filter;
}

TEST(Filter, LiteralsHoldTheirOwnQuoteDoubled) {
    const Schema schema = testSchema();
    const char* names[] = {"O'Brien", "O", "Ann \"Pé\" Kis", "'"};
    // Names are a O'Brien, b O, c Ann "Pé" Kis, and d a lone quote. Inside a literal, its own
    // quote is written twice and the other quote stands as it is, so '''' is a one-character
    // literal holding a single quote.
    const struct {
        const char* filter;
        const char* rows;
    } cases[] = {
        {"nev = 'O''Brien'", "a"},       {"nev = \"O'Brien\"", "a"},        {"nev = \"Ann \"\"Pé\"\" Kis\"", "c"},
        {"nev = 'Ann \"Pé\" Kis'", "c"}, {"nev = 'O' or nev = ''''", "bd"}, {"nev <> 'O''Brien' and nev <> ''", "bcd"},
    };
    for (const auto& c : cases) {
        const FilterExpression f(QString::fromUtf8(c.filter), schema);
        std::string got;
        for (size_t i = 0; i < std::size(names); ++i) {
            Row row(schema);
            row.set("NEV", QString::fromUtf8(names[i]));
            if (f.matches(row.view()))
                got += char('a' + i);
        }
        EXPECT_EQ(got, c.rows) << c.filter;
    }
}

TEST_F(FilterTest, RejectsMalformedFilters) {
    const QVariant x = QStringLiteral("x");
    // Positions are 1-based characters: the open quote in idoszak>='1999.04 is character 10. :0
    // never has a value. A value given but never used is an error too, as is a parameter that
    // cannot convert to the field's type.
    const struct {
        const char* filter;
        const char* message;
        std::vector<QVariant> params = {};
    } cases[] = {
        {"idoszak>='1999.04", "a(z) 10. helyen kezdődő szöveg nincs lezárva"},
        {"nincs='x'", "ismeretlen mező a(z) 1. helyen: \"nincs\""},
        {"idoszak>=", "a kifejezés végén idézőjeles érték vagy null hiányzik"},
        {"idoszak 'x'", "a(z) 9. helyen összehasonlító jel kellene"},
        {"idoszak = nev", "a(z) 11. helyen idézőjeles érték vagy null kellene"},
        {"idoszak >= 1999", "idézőjeles érték vagy null kellene"},
        {"idoszak < null", "a null csak = vagy <> jellel hasonlítható"},
        {"idoszak is 'x'", "helyen null kellene"},
        {"(idoszak='x'", "a kifejezés végén ')' hiányzik"},
        {"idoszak='x' and", "a kifejezés végén mezőnév hiányzik"},
        {"idoszak='x' resz='A'", "a(z) 13. helyen and, or vagy a feltétel vége kellene"},
        {"kezd>='2015.6.1'", "'2015.6.1' nem dátum a(z) \"KEZD\" mezőhöz"},
        {"kezd>='20150231'", "nem dátum"},
        {"osszeg>'abc'", "'abc' nem szám a(z) \"OSSZEG\" mezőhöz"},
        {"megj='x'", "nem hasonlítható össze"},
        {"idoszak ! 'x'", "váratlan karakter a(z) 9. helyen: '!'"},
        {"null = 'x'", "a(z) 1. helyen mezőnév kellene"},
        {"nev = 'O' 'Brien'", "a(z) 11. helyen and, or vagy a feltétel vége kellene"},
        {"nev = 'O''", "a(z) 7. helyen kezdődő szöveg nincs lezárva"},
        {"nev = :2", "a(z) 7. helyen álló :2 paraméternek nincs értéke (1 érték van megadva)", {x}},
        {"nev = ? and resz = ?", "a(z) 20. helyen álló ? paraméternek nincs értéke (1 érték van megadva)", {x}},
        {"nev = :0", "a(z) 7. helyen álló :0 paraméternek nincs értéke", {x}},
        {"nev = ?", "a(z) 7. helyen álló ? paraméternek nincs értéke (0 érték van megadva)"},
        {"nev = 'x'", "a(z) 1 megadott értékből a(z) 1. nincs felhasználva", {x}},
        {"nev : 'x'", "váratlan karakter a(z) 5. helyen: ':'"},
        {"osszeg = ?", "'x' nem szám a(z) \"OSSZEG\" mezőhöz", {x}},
        {"kezd = ?", "'x' nem dátum a(z) \"KEZD\" mezőhöz", {x}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        try {
            FilterExpression(QString::fromLatin1(c.filter), schema, false, c.params);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
    // A filter nested two hundred parentheses deep must be refused with an Error.
    EXPECT_THROW(
        FilterExpression(QString(200, QLatin1Char('(')) + QStringLiteral("resz='A'") + QString(200, QLatin1Char(')')),
                         schema),
        Error);
}

} // namespace
