// The grid model's rows: the table's active order itself while every row is shown, its own list of rows
// while some are deleted or filtered out, and nothing past the end of a table that shrank.
#include "dbf/field.h"
#include "dbf/table.h"
#include "masterdata/tablemodel.h"
#include "support/tempdir.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using dbf::fields::C;

// The five names go in out of alphabetical order, and the active NEVEK tag on NEV sorts them, so
// the model's first rows differ from record order. Column 1 of the model is NEV.
class TableModelTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::unique_ptr<dbf::Table> t;
    std::unique_ptr<masterdata::TableModel> model;

    void SetUp() override {
        t = dbf::Table::create(dir.file(QStringLiteral("Nevek.dbf")), {C("KOD", 3), C("NEV", 20)});
        for (const char* name : {"Csaba", "Anna", "Dénes", "Béla", "Ede"})
            t->appendRow({QString::number(t->recordCount() + 1), QString::fromUtf8(name)});
        t->addTag(QStringLiteral("NEVEK"), QStringLiteral("NEV"));
        t->setActiveTag(QStringLiteral("NEVEK"));
        model = std::make_unique<masterdata::TableModel>(
            *t, std::vector<masterdata::FrameColumn>{{QStringLiteral("KOD"), QStringLiteral("Kód"), {}, false},
                                                     {QStringLiteral("NEV"), QStringLiteral("Név"), {}, false}});
    }

    // The names row by row, checking that rows and record numbers map to each other both ways.
    QStringList rows() {
        QStringList out;
        // Each row's record number must map back to the same row, which checks recnoAt and rowOf
        // against each other.
        for (int row = 0; row < model->rowCount(); ++row) {
            const uint32_t recno = model->recnoAt(row);
            EXPECT_EQ(model->rowOf(recno), row) << row;
            out << model->index(row, 1).data().toString();
        }
        return out;
    }
};

// A removed row leaves the model once refreshIfChanged reports a change, and its record number
// then maps to row -1.
TEST_F(TableModelTest, RowsFollowTheOrderTheDeletionsAndTheFilter) {
    EXPECT_EQ(rows(), (QStringList{"Anna", "Béla", "Csaba", "Dénes", "Ede"}));

    ASSERT_TRUE(t->locate(QStringLiteral("NEV"), {QStringLiteral("Csaba")}));
    const uint32_t csaba = t->recNo();
    t->remove();
    EXPECT_TRUE(model->refreshIfChanged());
    EXPECT_EQ(rows(), (QStringList{"Anna", "Béla", "Dénes", "Ede"}));
    EXPECT_EQ(model->rowOf(csaba), -1);

    t->setFilter(QStringLiteral("NEV <> :1"), {QStringLiteral("Béla")});
    t->setFiltered(true);
    model->refreshIfChanged();
    EXPECT_EQ(rows(), (QStringList{"Anna", "Dénes", "Ede"}));
    // The filter compares case by case first, so "DÉNES" matches nothing. Switching on
    // case-insensitive matching without changing the filter text still counts as a change.
    t->setFilter(QStringLiteral("NEV = :1"), {QStringLiteral("DÉNES")});
    model->refreshIfChanged();
    EXPECT_EQ(rows(), QStringList());
    t->setFilterCaseInsensitive(true);
    EXPECT_TRUE(model->refreshIfChanged()) << "the same filter now accepts other rows";
    EXPECT_EQ(rows(), QStringList{"Dénes"});
    t->setFiltered(false);

    // Pack renumbers the four live records 1 to 4, and with no active tag the rows follow record
    // order. Record 0 is not a record, and 5 is past the end.
    t->pack();
    t->setActiveTag(QString());
    model->refreshIfChanged();
    EXPECT_EQ(rows(), (QStringList{"Anna", "Dénes", "Béla", "Ede"})) << "record order";
    EXPECT_EQ(model->rowOf(0), -1);
    EXPECT_EQ(model->rowOf(5), -1);
}

// Pack shrinks the table under a model that still has five rows. Until refreshIfChanged runs, rows
// without a record give record number 0 and invalid data, as do indexes below 0 or at or past
// rowCount.
TEST_F(TableModelTest, RowsPastTheEndOfAShrunkTableShowNothingUntilRefreshed) {
    ASSERT_EQ(model->rowCount(), 5);
    t->first();
    t->remove();
    t->pack();
    EXPECT_EQ(model->recnoAt(4), 0u);
    EXPECT_FALSE(model->index(4, 1).data().isValid());
    EXPECT_EQ(model->recnoAt(5), 0u);
    EXPECT_EQ(model->recnoAt(-1), 0u);
    model->refreshIfChanged();
    EXPECT_EQ(model->rowCount(), 4);
}

} // namespace
