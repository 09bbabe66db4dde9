/*
 * Checks that the window opened by Tbnonez::BNOX1Click puts focus on its DBGbno grid and sits 10
 * and 50 pixels from the main window's top-left corner.
 */
#include "app/widgettest.h"
#include "masterdata/bnonezes.h"
#include "masterdata/fixture.h"
#include "masterdata/gridframe.h"

#include <QTableView>

namespace {

using BnonezTest = mdtest::DataTest;

TEST_F(BnonezTest, OpensOnTheGridAndSearchesByName) {
    add("Bnotorzs", {QStringLiteral("J1800"), QStringLiteral("Tüdőgyulladás")});
    QWidget main;
    main.setGeometry(200, 100, 800, 600);
    QString found;
    QPoint at;
    widgettest::onModal([&](QWidget* w) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        auto* grid = w->findChild<QTableView*>(QStringLiteral("DBGbno"));
        EXPECT_EQ(QApplication::focusWidget(), grid);
        at = w->frameGeometry().topLeft();
        // A title click on column 1 selects the column that typed text searches, so typing "tü"
        // moves Bnotorzs onto the J1800 row.
        static_cast<Tbnonez*>(w)->frame()->titleClick(1);
        widgettest::typeText(grid, QStringLiteral("tü"));
        found = table("Bnotorzs").text(u"KOD10");
        QTest::keyClick(grid, Qt::Key_Escape);
    });
    Tbnonez::BNOX1Click(ctx, &main);
    EXPECT_EQ(found, QStringLiteral("J1800"));
    EXPECT_EQ(at, main.frameGeometry().topLeft() + QPoint(10, 50));
}

} // namespace
