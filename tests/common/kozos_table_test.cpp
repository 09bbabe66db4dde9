/*
 * Runs two kozos helpers on real tables built in a temporary directory. keres looks up a row by
 * one or more semicolon-separated fields and leaves the table on the row it finds. dbffejjavit
 * rewrites header bytes of a table that has an index tag.
 */
#include "common/kozos.h"
#include "dbf/header.h"
#include "dbf/table.h"
#include "support/bytes.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace {

TEST(KozosTable, KeresFindsExactRowsAndAnswersNoOnFailure) {
    testsupport::TempDir dir;
    using dbf::FieldType;
    auto t = dbf::Table::create(dir.file("Lap.dbf"), {{QStringLiteral("SORSZ"), FieldType::Character, 5, 0},
                                                      {QStringLiteral("RESZ"), FieldType::Character, 1, 0}});
    t->appendRow({QStringLiteral("00001"), QString()});
    t->appendRow({QStringLiteral("00002"), QStringLiteral("A")});
    // The field name matches regardless of case, and after a hit the current row is the one found,
    // so RESZ reads A.
    EXPECT_TRUE(kozos::keres(QStringLiteral("sorsz"), QStringLiteral("00002"), *t));
    EXPECT_EQ(t->text(u"RESZ"), QStringLiteral("A"));
    EXPECT_FALSE(kozos::keres(QStringLiteral("SORSZ"), QStringLiteral("0000"), *t)); // exact, not partial
    EXPECT_TRUE(kozos::keres(QStringLiteral("SORSZ;RESZ"), QStringLiteral("00002;A"), *t));
    EXPECT_FALSE(kozos::keres(QStringLiteral("NINCS"), QStringLiteral("x"), *t)); // engine failure: no
}

TEST(KozosTable, DbffejjavitZeroesTheIndexFlagAndKeepsTheLanguageDriver) {
    testsupport::TempDir dir;
    {
        auto t =
            dbf::Table::create(dir.file("Orvos.dbf"), {{QStringLiteral("ORVOSKOD"), dbf::FieldType::Character, 6, 0}});
        t->addTag(QStringLiteral("Orvos1"), QStringLiteral("Orvoskod"));
    }
    kozos::dbffejjavit(dir.file("Orvos.dbf"));
    const QByteArray b = testsupport::readFile(dir.file("Orvos.dbf"));
    // Byte 28 must be zero after addTag, while byte 29 must still hold kLanguageDriverHun852.
    EXPECT_EQ(b[28], 0);
    EXPECT_EQ(b[29], char(dbf::kLanguageDriverHun852));
}

} // namespace
