#include "app/widgettest.h"
#include "masterdata/fixture.h"
#include "masterdata/recordpanel.h"
#include "masterdata/szerznez.h"

#include <QLineEdit>
#include <QTableView>

namespace {

// The fund's contract periods 2010-2019 and 2020- (open-ended) plus one from 1998; staff 1 with no end,
// staff 2 for the first period only, staff 3 from 2015 ending on the open-ended limit 2999.12.01.
class SzerzmutTest : public mdtest::DataTest {
protected:
    void SetUp() override {
        mdtest::DataTest::SetUp();
        dbf::Table& szerz = table("Szerz");
        szerz.append();
        szerz.setValue(u"SZKEZD", QDate(1998, 1, 1));
        szerz.setValue(u"SZVEG", QDate(2009, 12, 31));
        szerz.post();
        szerz.addTag(QStringLiteral("Szerz1"), QStringLiteral("szkezd"));
        szerz.setActiveTag(QStringLiteral("Szerz1"));
        add("Szolgsz", {QStringLiteral("9876"), 2, QDate(2010, 1, 1), QDate(2019, 12, 31), QStringLiteral("111111110"),
                        QStringLiteral("Kiss Anna"), 20});
        add("Szolgsz", {QStringLiteral("9876"), 3, QDate(2015, 1, 1), QDate(2999, 12, 1), QStringLiteral("222222220"),
                        QStringLiteral("Tóth Béla"), 20});
    }

    // SSORSZAM of every staff row the panel's table shows now.
    QStringList staff() {
        QStringList out;
        dbf::Table& t = table("Szolgsz");
        for (t.first(); !t.eof(); t.next())
            out << t.text(u"SSORSZAM");
        return out;
    }
};

TEST_F(SzerzmutTest, LowerPanelsFollowTheSelectedPeriodWhenEntered) {
    QString caption;
    QStringList openEnded, closed, afterMoveOnly;
    QString shownStart, shownName;
    widgettest::onModal([&](QWidget* w) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        caption = w->windowTitle();
        auto* grid = w->findChild<QTableView*>(QStringLiteral("DBGrid1"));
        EXPECT_EQ(grid->model()->rowCount(), 2); // 1998 is not shown
        EXPECT_EQ(table("Szerz").date(u"SZKEZD"), QDate(2020, 1, 1));
        openEnded = staff();

        // Moving in the contract grid alone does not change the staff panel ...
        QTest::keyClick(grid, Qt::Key_Up);
        EXPECT_EQ(table("Szerz").date(u"SZKEZD"), QDate(2010, 1, 1));
        afterMoveOnly = staff();
        // ... entering it does.
        auto* dolg = w->findChild<masterdata::RecordPanel*>(QStringLiteral("Dolgkep1"));
        dolg->findChild<QLineEdit*>(QStringLiteral("NEV"))->setFocus();
        closed = staff();
        table("Szolgsz").first();
        dolg->refresh();
        shownStart = dolg->findChild<QLineEdit*>(QStringLiteral("KEZD"))->text();
        shownName = dolg->findChild<QLineEdit*>(QStringLiteral("NEV"))->text();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    Tszerzmut::Szerzds1Click(ctx, nullptr);

    EXPECT_EQ(caption, QStringLiteral("9876 Gondos Kéz Otthonápolási Kft. szerződéses adatai"));
    EXPECT_EQ(openEnded, QStringList({QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(afterMoveOnly, openEnded);
    EXPECT_EQ(closed, QStringList({QStringLiteral("1"), QStringLiteral("2")})); // 3 starts within the period
    EXPECT_EQ(shownStart, QStringLiteral("2010.01.01"));
    EXPECT_EQ(shownName, QStringLiteral("Nagy Ilona"));
    // Closed: every filter is off, so the other windows see all periods and rows again.
    for (const char* name : {"Szerz", "Szolgsz", "Terulet", "Thely"})
        EXPECT_FALSE(table(name).filtered()) << name;
}

} // namespace
