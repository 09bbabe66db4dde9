/*
 * Tests the szerzszuro helpers on temporary contract and staff tables. open filters the contract
 * table and leaves it on the latest period. follow sets the staff table's filter from the current
 * contract row, using the text that fszov builds from a start and end date. caption joins the code
 * and name of a provider row into the window title.
 */
#include "dbf/table.h"
#include "masterdata/szerzszuro.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace {

using dbf::fields::C;
using dbf::fields::D;
using dbf::fields::N;

// Staff rows of three validities against contract periods closed and open-ended.
TEST(Szerzszuro, StaffValidForTheWholeContractPeriod) {
    testsupport::TempDir dir;
    auto szerz = dbf::Table::create(dir.file(QStringLiteral("Szerz.dbf")), {D("SZKEZD"), D("SZVEG")});
    szerz->appendRow({QDate(1999, 1, 1), QDate(1999, 5, 31)}); // hidden by the window's own filter
    szerz->appendRow({QDate(2010, 1, 1), QDate(2019, 12, 31)});
    szerz->appendRow({QDate(2020, 1, 1), QVariant()});
    auto staff = dbf::Table::create(dir.file(QStringLiteral("Szolgsz.dbf")), {N("SSORSZAM", 5), D("KEZD"), D("VEG")});
    staff->appendRow({1, QDate(2010, 1, 1), QVariant()});          // no end
    staff->appendRow({2, QDate(2010, 1, 1), QDate(2019, 12, 31)}); // the first period only
    staff->appendRow({3, QDate(2020, 1, 1), QDate(2999, 12, 1)});  // ends on the open-ended limit
    staff->appendRow({4, QDate(2020, 2, 1), QVariant()});          // starts after the period's start
    staff->appendRow({5, QDate(2009, 1, 1), QDate(2999, 11, 30)}); // ends before the limit

    // Walks the filtered staff table and collects SSORSZAM, showing which rows the last follow()
    // let through.
    const auto shown = [&] {
        std::vector<int> out;
        for (staff->first(); !staff->eof(); staff->next())
            out.push_back(int(staff->number(u"SSORSZAM")));
        return out;
    };

    szerzszuro::open(*szerz);
    EXPECT_EQ(szerz->date(u"SZKEZD"), QDate(2020, 1, 1));
    // For the open-ended 2020 period the end bound is 2999.12.01. Row 1 has no end and row 3 ends
    // on the limit, so both pass. Row 4 starts after 2020.01.01 and row 5 ends a day before the
    // limit, so both drop.
    szerzszuro::follow(*szerz, *staff);
    EXPECT_EQ(staff->filter(), QStringLiteral("kezd<='2020.01.01' and (veg >='2999.12.01' or veg=null)"));
    EXPECT_EQ(shown(), std::vector<int>({1, 3}));

    // For 2010-2019, row 2 ends on the period's end and row 5 starts before it, so rows 1, 2 and 5
    // pass. Rows 3 and 4 start too late.
    szerz->prior();
    szerzszuro::follow(*szerz, *staff);
    EXPECT_EQ(shown(), std::vector<int>({1, 2, 5}));

    szerz->prior(); // the 1999 period is filtered away
    EXPECT_EQ(szerz->date(u"SZKEZD"), QDate(2010, 1, 1));
}

TEST(Szerzszuro, CaptionAndFilterTexts) {
    // Dates are written as yyyy.MM.dd in single quotes, and a missing end is let through by the
    // veg=null term.
    EXPECT_EQ(szerzszuro::fszov(QDate(2010, 1, 1), QDate(2019, 12, 31)),
              QStringLiteral("kezd<='2010.01.01' and (veg >='2019.12.31' or veg=null)"));
    testsupport::TempDir dir;
    auto part = dbf::Table::create(dir.file(QStringLiteral("Part.dbf")), {C("INTKOD", 4), C("INTE", 40)});
    part->appendRow({QStringLiteral("9876"), QStringLiteral("Gondos Kéz Kft.")});
    part->first();
    EXPECT_EQ(szerzszuro::caption(*part), QStringLiteral("9876 Gondos Kéz Kft. szerződéses adatai"));
}

} // namespace
