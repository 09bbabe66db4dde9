#include "dbf/error.h"
#include "dbf/table.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace dbf;
using namespace dbf::fields;

namespace {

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

    t->setFilter(QStringLiteral("nev = :1 and tele <> '*'"), {QStringLiteral("O'BRIEN")});
    t->setFiltered(true);
    EXPECT_TRUE(visibleNames(*t).empty());
    t->setFilterCaseInsensitive(true);
    t->setFiltered(true);
    EXPECT_EQ(visibleNames(*t), std::vector<QString>{QStringLiteral("o'brien")});
    EXPECT_EQ(t->filterParams(), std::vector<QVariant>{QStringLiteral("O'BRIEN")});

    EXPECT_THROW(t->setFilter(QStringLiteral("nev = ?"), {}), Error);
    EXPECT_EQ(t->filter(), QStringLiteral("nev = :1 and tele <> '*'"));
    EXPECT_EQ(visibleNames(*t), std::vector<QString>{QStringLiteral("o'brien")});

    t->setFilter(QStringLiteral("nev <> 'O''Brien' or tele is null"));
    EXPECT_EQ(visibleNames(*t), (std::vector<QString>{QStringLiteral("o'brien"), QStringLiteral("Nagy")}));
}

} // namespace
