#include "app/fokep.h"
#include "app/widgettest.h"
#include "dbf/table.h"
#include "masterdata/gridframe.h"
#include "masterdata/tablemodel.h"
#include "reports/figures.h"
#include "sheetentry/lapfeluj.h"
#include "sheetlogic/fixture.h"
#include "sheetwindows/attekintes.h"
#include "sheetwindows/lapok.h"
#include "support/printing.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

using sheettest::s;
using widgettest::onModal;

class SheetsWindow : public sheettest::SheetTest {
protected:
    void SetUp() override {
        widgettest::application();
        SheetTest::SetUp();
        figures::ertad(ctx);
        main = std::make_unique<Tfokep>(ctx);
        // 2024.03 is current: one sheet of it, one of January and one of the previous December.
        store(sheettest::sheet("2024.03", "00003", "", {3, 5, 7}));
        store(sheettest::sheet("2024.01", "00002", "", {4, 6}));
        store(sheettest::sheet("2023.12", "00001", "", {1}));
    }
    void TearDown() override {
        main.reset();
        SheetTest::TearDown();
    }

    Tlapok* lapok() { return main->lapok(); }
    template <class W = QLabel>
    W* w(const char* name) {
        W* found = lapok()->findChild<W*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QTableView* grid() { return lapok()->Lapkep1()->grid(); }
    int rows() { return lapok()->Lapkep1()->model()->rowCount(); }
    // Sets the mode up and shows the window without its modal loop, the grid active.
    void show(laplista::Mod mod) {
        ASSERT_TRUE(lapok()->beallit(mod));
        lapok()->show();
        QApplication::setActiveWindow(lapok());
        ASSERT_TRUE(QTest::qWaitForWindowActive(lapok()));
        grid()->setFocus();
    }
    // Puts the grid's cursor on the sheet with this serial number.
    void gotoSheet(const char* sorsz) {
        dbf::Table& lap = table("LAP");
        ASSERT_TRUE(lap.locate(QStringLiteral("SORSZ"), {QString::fromLatin1(sorsz)}));
        lapok()->Lapkep1()->refresh();
    }
    QString jel(const char* sorsz) {
        const auto rows = select(QStringLiteral("select jeloles from lap where sorsz=?"), {QString::fromLatin1(sorsz)});
        return rows.empty() ? QStringLiteral("?") : rows.front().front();
    }

    std::unique_ptr<Tfokep> main;
};

TEST_F(SheetsWindow, EachMenuItemOpensTheOneWindowInItsMode) {
    const struct {
        const char* action;
        const char* status;
        const char* caption;
        int rows;
        bool kuld, nyomtat, evLapjai;
        const char* popup;
    } cases[] = {
        {"Elszmolsilapokrgztse1", "Elszámolási lapok rögzítése", " Elszámolási lapjai", 2, false, false, false,
         "PMlap"},
        {"FloppykldemnyRUKszmra1", "Elszámolási lapok küldése RUK-felé", " Elszámolási lapok küldése", 3, true, false,
         true, "PMKi"},
        {"Elszmolsilapoknyomtatsa1", "Elszámolási lapok nyomtatása", " Elszámolási lapok nyomtatása", 2, false, true,
         false, "PMKi"},
    };
    Tlapok* first = lapok();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        bool opened = false;
        // The opener processes pending events before it shows the window.
        widgettest::onModalWhenShown([&](QWidget* modal) {
            opened = modal == first;
            EXPECT_EQ(modal->windowTitle(), s("13 9876 Gondos Kéz Otthonápolási Kft.") + s(c.caption));
            EXPECT_EQ(main->status(0), s(c.status));
            EXPECT_EQ(rows(), c.rows);
            EXPECT_TRUE(table("LAP").filtered());
            EXPECT_EQ(w<QPushButton>("kuld")->isVisible(), c.kuld);
            EXPECT_EQ(w<QPushButton>("nyomtat")->isVisible(), c.nyomtat);
            EXPECT_TRUE(w<QPushButton>("kilep")->isVisible());
            EXPECT_EQ(lapok()->popup()->objectName(), QString::fromLatin1(c.popup));
            EXPECT_EQ(w<QAction>("Aktulisvlapjai1")->isVisible(), c.evLapjai);
            EXPECT_EQ(modal->focusWidget(), grid());
            // The current period's figures: three nursing visits recorded (none marked yet when dispatching).
            EXPECT_EQ(w("STav")->text(), c.kuld ? QStringLiteral("0") : QStringLiteral("3"));
            EXPECT_EQ(w("STszv")->text(), QStringLiteral("300"));
            EXPECT_EQ(w("STm")->text(), QStringLiteral("0,0"));
            EXPECT_TRUE(w("STm")->isVisible());
            QTest::keyClick(grid(), Qt::Key_Escape);
        });
        main->menuAction(QString::fromLatin1(c.action))->trigger();
        EXPECT_TRUE(opened);
        EXPECT_FALSE(lapok()->isVisible());
        EXPECT_FALSE(table("LAP").filtered()) << "the filter goes off when the window closes";
    }
    EXPECT_EQ(lapok(), first);
    EXPECT_TRUE(texts().isEmpty());
}

TEST_F(SheetsWindow, RefusedModesDoNotOpen) {
    // Dispatch marking after a later close; recording in a period without contract (it starts in 2010.01).
    sheettest::insert(table("ZARAS"), {{"IDOSZAK", QStringLiteral("2024.04")}, {"ZARAS", QDate(2024, 5, 5)}});
    const struct {
        const char* action;
        const char* period;
        const char* message;
    } cases[] = {
        {"FloppykldemnyRUKszmra1", "2024.03", "Az utolsó zárás időszakánál korábbi zárást nem lehet megismételni!"},
        {"Elszmolsilapokrgztse1", "2009.05", "Nincs a 2009.05 hónapra szerződés, elszámolási lap sem rögzíthető!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        messages.clear();
        ctx.mIdoszak = QString::fromLatin1(c.period);
        onModal([](QWidget* modal) { ADD_FAILURE() << "opened " << modal->objectName().toStdString(); });
        main->menuAction(QString::fromLatin1(c.action))->trigger();
        QTest::qWait(10); // lets the guard above run while nothing is modal
        EXPECT_EQ(texts(), QStringList({s(c.message)}));
        EXPECT_FALSE(lapok()->isVisible());
        EXPECT_FALSE(table("LAP").filtered());
    }
}

TEST_F(SheetsWindow, EnterMarksInBothMarkingModesButRecountsOnlyWhenDispatching) {
    show(laplista::Mod::Kuldes);
    gotoSheet("00003");
    EXPECT_EQ(w("STav")->text(), QStringLiteral("0"));
    QTest::keyClick(grid(), Qt::Key_Return);
    EXPECT_EQ(jel("00003"), QStringLiteral("*"));
    EXPECT_EQ(w("STav")->text(), QStringLiteral("3"));
    EXPECT_TRUE(lapok()->isVisible()) << "Enter chooses, it does not press a button";
    QTest::keyClick(grid(), Qt::Key_Return);
    EXPECT_TRUE(jel("00003").isEmpty());
    EXPECT_EQ(w("STav")->text(), QStringLiteral("0"));
    lapok()->hide();

    show(laplista::Mod::Nyomtatas);
    EXPECT_EQ(w("STav")->text(), QStringLiteral("3"));
    store(sheettest::sheet("2024.03", "00004", "", {9, 10}));
    gotoSheet("00003");
    // A double click as a mouse makes it: the press picks the row the double click then chooses.
    const QPoint at = grid()->visualRect(grid()->currentIndex()).center();
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(jel("00003"), QStringLiteral("*"));
    EXPECT_EQ(w("STav")->text(), QStringLiteral("3")) << "printing marks do not recount";
}

TEST_F(SheetsWindow, CurrentPeriodRowsRedWhenDispatchingSilverOtherwise) {
    const auto colours = [&] {
        std::map<QString, QColor> out;
        for (int r = 0; r < rows(); ++r)
            out[grid()->model()->index(r, 0).data().toString()] = lapok()->sorHatter(r);
        return out;
    };
    ASSERT_TRUE(lapok()->beallit(laplista::Mod::Kuldes));
    auto c = colours();
    EXPECT_EQ(c[QStringLiteral("00003")], QColor(Qt::red));
    EXPECT_FALSE(c[QStringLiteral("00002")].isValid());
    ASSERT_TRUE(lapok()->beallit(laplista::Mod::Nyomtatas));
    EXPECT_EQ(colours()[QStringLiteral("00003")], QColor(0xC0, 0xC0, 0xC0));
    ASSERT_TRUE(lapok()->beallit(laplista::Mod::Rogzites));
    c = colours();
    EXPECT_EQ(c[QStringLiteral("00003")], QColor(0xC0, 0xC0, 0xC0));
    EXPECT_FALSE(c[QStringLiteral("00002")].isValid());
}

TEST_F(SheetsWindow, NewFullInvoiceFromCtrlTIsNumberedSavedAndListed) {
    show(laplista::Mod::Rogzites);
    ASSERT_EQ(rows(), 2);
    QString shownNumber;
    onModal([&](QWidget* modal) {
        auto* form = qobject_cast<Tlapuj*>(modal);
        ASSERT_TRUE(form);
        shownNumber = form->findChild<QLabel*>(QStringLiteral("m_sorsz"))->text();
        // Another patient, so that the visits do not meet the stored sheet's.
        lapadat::Lap lap = validSheet(QStringLiteral("00004"), {}, {20, 22, 24});
        lap.m_taj = QStringLiteral("333333330");
        form->betolt(lap);
        messages.answer(true);
        form->mentClick();
    });
    QTest::keyClick(grid(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(shownNumber, QStringLiteral("00004"));
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(w("STav")->text(), QStringLiteral("6")) << "the figures follow the saved sheet";
    EXPECT_EQ(texts(), QStringList({s("Adatok ellenőrzése rendben! Elmenthetők ?")}));
    lapok()->hide();

    // Marking modes do not start sheets; a period past the late-report limit is refused.
    show(laplista::Mod::Kuldes);
    onModal([](QWidget* modal) { ADD_FAILURE() << "opened " << modal->objectName().toStdString(); });
    QTest::keyClick(grid(), Qt::Key_T, Qt::ControlModifier);
    QTest::qWait(10);
    lapok()->hide();
    messages.clear();
    appclock::FixedToday later(QDate(2024, 8, 1));
    show(laplista::Mod::Rogzites);
    QTest::keyClick(grid(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(texts(), QStringList({s("Nem lehet új lapot rögzíteni a pótjelentési időn kívül!")}));
}

TEST_F(SheetsWindow, YearOverviewPlotsTheMonthsOfTheYear) {
    show(laplista::Mod::Rogzites);
    bool shown = false;
    onModal([&](QWidget* modal) {
        auto* view = qobject_cast<Tattekintes*>(modal);
        ASSERT_TRUE(view);
        shown = true;
        const auto* bars = qobject_cast<QBarSeries*>(view->vizitek()->series().front());
        ASSERT_TRUE(bars);
        const QBarSet* set = bars->barSets().front();
        ASSERT_EQ(set->count(), 12);
        EXPECT_EQ(set->at(0), 2);
        EXPECT_EQ(set->at(2), 3);
    });
    QTest::mouseClick(w<QPushButton>("attekint"), Qt::LeftButton);
    EXPECT_TRUE(shown);
}

} // namespace
