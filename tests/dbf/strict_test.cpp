#include "dbf/error.h"
#include "dbf/strict.h"
#include "dbf/table.h"
#include "support/dbfbytes.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using dbf::FieldDef;
using dbf::FieldType;

FieldDef field(FieldType type, int width, int decimals = 0) {
    return {QStringLiteral("F"), type, width, decimals};
}

// What a careless export or a bad sector leaves in a field, beside what dBase writers put there.
TEST(StrictValues, OnlyWhatDBaseWritesForTheType) {
    const FieldDef n5 = field(FieldType::Numeric, 5), n62 = field(FieldType::Numeric, 6, 2),
                   f82 = field(FieldType::Float, 8, 2), d = field(FieldType::Date, 8), l = field(FieldType::Logical, 1),
                   c = field(FieldType::Character, 5);
    const struct {
        std::string raw;
        const FieldDef* f;
        const char* problem; // empty: accepted
    } cases[] = {
        {"     ", &n5, ""},
        {std::string(5, '\0'), &n5, ""},
        {"   12", &n5, ""},
        {"00012", &n5, ""},
        {"  -12", &n5, ""},
        {"12   ", &n5, ""}, // left-aligned, as some writers do
        {" 12a4", &n5, "nem szám"},
        {"   1a", &n5, "nem szám"},
        {"  1 2", &n5, "nem szám"},
        {"*****", &n5, "nem szám"}, // dBase's overflow mark: the value is lost
        {"    -", &n5, "nem szám"},
        {"  1e5", &n5, "nem szám"},
        {std::string("  12\0", 5), &n5, "nem szám"},
        {" 12.5", &n5, "nem fér a mezőbe"}, // decimals in a field without any
        {" 12.50", &n62, ""},
        {"  12,5", &n62, ""}, // a comma as the decimal separator
        {"12.345", &n62, "nem fér a mezőbe"},
        {"  1234", &n62, "nem fér a mezőbe"}, // 1234.00 needs 7 characters
        {"  0.05", &n62, ""},
        {"   .05", &n62, ""},
        {"   -1.25", &f82, ""},
        {"  -1.2.5", &f82, "nem szám"},
        {"        ", &d, ""},
        {"20240229", &d, ""},
        {"2024x301", &d, "nem dátum"},
        {"20230229", &d, "nem létező dátum"},
        {"20241301", &d, "nem létező dátum"},
        {"00000000", &d, "nem létező dátum"},
        {"2024031 ", &d, "nem dátum"},
        {"T", &l, ""},
        {"n", &l, ""},
        {"?", &l, ""},
        {" ", &l, ""},
        {"X", &l, "nem logikai érték"},
        {"1a\x01"
         "b ",
         &c, ""}, // text is the writer's business
    };
    for (const auto& c : cases) {
        const QString problem = dbf::valueProblem(c.raw, *c.f);
        EXPECT_TRUE(QString::fromUtf8(c.problem).isEmpty() ? problem.isEmpty()
                                                           : problem.startsWith(QString::fromUtf8(c.problem)))
            << "'" << c.raw << "' as " << char(c.f->type) << c.f->width << "." << c.f->decimals << ": "
            << problem.toStdString();
    }
}

// The error names the file as the caller calls it, the row and the field, and shows the bytes; deleted
// rows are not data and are not read.
TEST(StrictValues, CheckNamesFileRowAndFieldAndSkipsDeletedRows) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("masolat.dbf"));
    {
        auto t = dbf::Table::create(path, {dbf::fields::C("NEV", 5), dbf::fields::N("DB", 3), dbf::fields::D("NAP")});
        t->insertRecord({QStringLiteral("a"), 1, QDate(2024, 1, 2)});
        t->insertRecord({QStringLiteral("b"), 2, QDate(2024, 1, 3)});
        t->insertRecord({QStringLiteral("c"), 3, QDate(2024, 1, 4)});
        t->deleteRecord(2);
    }
    // Row 2 (deleted) gets garbage in DB, row 3 in NAP.
    testsupport::spoilField(path, 2, "DB", "x1");
    testsupport::spoilField(path, 3, "NAP", "2024x301");

    auto t = dbf::Table::open(path);
    const int db = t->fieldIndex(u"DB"), nap = t->fieldIndex(u"NAP");
    EXPECT_NO_THROW(dbf::checkValues(*t, QStringLiteral("Aa1234.dbf"), {db}));
    try {
        dbf::checkValues(*t, QStringLiteral("Aa1234.dbf"));
        FAIL() << "garbage taken";
    } catch (const dbf::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A(z) Aa1234.dbf állomány 3. sorában a(z) NAP mező értéke („2024x301”) "
                                              "nem dátum (ÉÉÉÉHHNN)"));
    }
    EXPECT_THROW(dbf::checkValues(*t, QStringLiteral("x"), {nap}), dbf::Error);
}

} // namespace
