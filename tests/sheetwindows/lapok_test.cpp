/*
 * Drives the sheets window through the main window as a user would. Menu items open it in
 * recording, dispatch or printing mode, and keys, clicks and modal dialogs change the sheets in
 * it. The SheetsWindow fixture seeds three sheets of one patient with 2024.03 current. Tests then
 * check the grid's rows and cells, the figure labels, and the LAP, ELREND and LAPB rows behind
 * them. A modal dialog is handled by a callback registered with onModal before the key or click
 * that opens it, and press re-activates the window when needed.
 */
#include "app/fokep.h"
#include "app/widgettest.h"
#include "common/desktop.h"
#include "dbf/table.h"
#include "masterdata/gridframe.h"
#include "masterdata/tablemodel.h"
#include "reports/figures.h"
#include "reports/printing/preview.h"
#include "sheetentry/lapfeluj.h"
#include "sheetlogic/fixture.h"
#include "sheetwindows/attekintes.h"
#include "sheetwindows/lapok.h"
#include "support/printing.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using sheettest::s;
using widgettest::onModal;

class SheetsWindow : public sheettest::SheetTest {
protected:
    // The application object has to exist before the base fixture and the main window build any
    // widget.
    void SetUp() override {
        widgettest::application();
        SheetTest::SetUp();
        figures::ertad(ctx);
        jeloles::tomegesAlaphelyzet(); // the bulk toggle lives for the run; each test starts afresh
        main = std::make_unique<Tfokep>(ctx);
        // 2024.03 is current: one sheet of it, one of January and one of the previous December.
        store(sheettest::sheet("2024.03", "00003", "", {3, 5, 7}));
        store(sheettest::sheet("2024.01", "00002", "", {4, 6}));
        store(sheettest::sheet("2023.12", "00001", "", {1}));
    }
    // The main window and its children are destroyed before the base fixture is torn down.
    void TearDown() override {
        main.reset();
        SheetTest::TearDown();
    }

    Tlapok* lapok() { return main->lapok(); }
    // Finds a named child of the sheets window; a missing name fails the test with that name and
    // returns null.
    template <class W = QLabel>
    W* w(const char* name) {
        W* found = lapok()->findChild<W*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QTableView* grid() { return lapok()->Lapkep1()->grid(); }
    // Counts the grid model's rows, which follow the mode's filter on LAP.
    int rows() { return lapok()->Lapkep1()->model()->rowCount(); }
    // Sets the mode up and shows the window without its modal loop, the grid active.
    void show(laplista::Mod mod) {
        // An ASSERT here returns only from this helper, so a refused mode lets the calling test go
        // on and fail at its next check.
        ASSERT_TRUE(lapok()->beallit(mod));
        lapok()->show();
        QApplication::setActiveWindow(lapok());
        ASSERT_TRUE(QTest::qWaitForWindowActive(lapok()));
        grid()->setFocus();
    }
    // Puts the grid's cursor on the sheet with this serial number.
    void gotoSheet(const char* sorsz) {
        dbf::Table& lap = table("LAP");
        // locate moves LAP's cursor to the record with this SORSZ; refresh then makes the grid's
        // current row follow it.
        ASSERT_TRUE(lap.locate(QStringLiteral("SORSZ"), {QString::fromLatin1(sorsz)}));
        lapok()->Lapkep1()->refresh();
    }
    QString jel(const char* sorsz) {
        // Reads JELOLES through SQL, outside the window; "?" tells a missing sheet apart from one
        // with an empty mark.
        const auto rows = select(QStringLiteral("select jeloles from lap where sorsz=?"), {QString::fromLatin1(sorsz)});
        return rows.empty() ? QStringLiteral("?") : rows.front().front();
    }

    // The grid's text in `column` on the row of the sheet with this serial number; "?" when not listed.
    QString cell(const char* sorsz, int column) {
        const QAbstractItemModel* m = grid()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            // Column 0 holds the serial, and the first matching row wins, so a serial with several
            // partial invoices reads the first one listed.
            if (m->index(r, 0).data().toString().trimmed() == QLatin1String(sorsz))
                return m->index(r, column).data().toString().trimmed();
        }
        return QStringLiteral("?");
    }
    void setLap(const char* sorsz, const char* field, const QVariant& value) {
        dbf::Table& lap = table("LAP");
        ASSERT_TRUE(lap.locate(QStringLiteral("SORSZ"), {QString::fromLatin1(sorsz)}));
        // Writes one field of the located record straight to the table, bypassing the window, to
        // stage states such as a sent sheet.
        lap.updateRecord(lap.recNo(), {{lap.schema().require(QString::fromLatin1(field)), value}});
    }
    // How many rows of the sheet each of LAP, ELREND and LAPB holds.
    std::vector<int> rowsOf(const char* sorsz) {
        std::vector<int> out;
        // After a sheet with visits on three days the counts are {1, 1, 3}: one LAP row, one
        // ELREND row and, as the tests below show, one LAPB row per visit day.
        for (const char* t : {"lap", "elrend", "lapb"})
            out.push_back(select(QStringLiteral("select count(*) from %1 where sorsz=?").arg(QLatin1String(t)),
                                 {QString::fromLatin1(sorsz)})
                              .front()
                              .front()
                              .toInt());
        return out;
    }
    // A key on the grid with the window active again: offscreen, a closed dialog hands the activation to
    // no one, and the window's shortcuts need it.
    // Activate before a modal is awaited: the wait runs the events that look for the modal.
    void activate() {
        QApplication::setActiveWindow(lapok());
        ASSERT_TRUE(QTest::qWaitForWindowActive(lapok()));
        grid()->setFocus();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        // Activation is redone only when the sheets window is not the active one, so consecutive
        // presses skip the wait.
        if (QApplication::activeWindow() != lapok())
            activate();
        QTest::keyClick(grid(), key, modifiers);
    }
    // The stored sheets' patient in BETEG.
    void patient() {
        // Only the dispatch and next-partial-invoice tests add this row, for the patient
        // sheettest::kPatient the seeded sheets name.
        sheettest::insert(table("BETEG"), {{"TAJ", sheettest::kPatient},
                                           {"NEV", s("Kiss Ágnes")},
                                           {"NEME", QStringLiteral("N")},
                                           {"AZTIP", QStringLiteral("1")},
                                           {"KOZIGKOD", QStringLiteral("1234567")},
                                           {"CIME2", s("Fő utca 2.")},
                                           {"SZULI", QStringLiteral("1940.05.06")}});
    }
    // Ctrl+T and a new full invoice (by default "00004") of another patient saved in the form.
    void recordNewSheet(const QString& sorsz = QStringLiteral("00004"),
                        const QString& taj = QStringLiteral("333333330")) {
        // The handler is registered before Ctrl+T so it runs once the modal form shows. The sheet
        // has visits on days 20, 22 and 24, and the save's confirmation is answered yes in
        // advance.
        onModal([&](QWidget* modal) {
            auto* form = qobject_cast<Tlapuj*>(modal);
            ASSERT_TRUE(form);
            lapadat::Lap lap = validSheet(sorsz, {}, {20, 22, 24});
            // A different TAJ keeps these visits from meeting the seeded patient's.
            lap.m_taj = taj;
            form->betolt(lap);
            messages.answer(true);
            form->mentClick();
        });
        press(Qt::Key_T, Qt::ControlModifier);
    }
    void noWindow() {
        // Activates first, then fails the test if any modal opens before another handler replaces
        // this one.
        activate();
        onModal([](QWidget* modal) { ADD_FAILURE() << "opened " << modal->objectName().toStdString(); });
    }

    std::unique_ptr<Tfokep> main;
};

TEST_F(SheetsWindow, EachMenuItemOpensTheOneWindowInItsMode) {
    // Recording and printing list two rows, 2024.03 and 2024.01. Dispatch's five periods reach
    // back to 2023.12 and list three.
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
            // The same window object must come back for every menu item.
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
            // Escape closes the window, which lets trigger() return to the loop.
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

// The window opens below the main window's menu and period line, at the same place every time.
TEST_F(SheetsWindow, OpensBelowTheMenuAndPeriodLineTheSameEveryTime) {
    // A fixed geometry and a shown main window give the period line a real place on screen to
    // measure against.
    main->setGeometry(0, 0, 1000, 700);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    const QWidget* line = main->findChild<QLabel*>(QStringLiteral("ID"))->parentWidget();
    // This is the bottom edge of the ID label's parent in screen coordinates; the sheets window's
    // frame must start at or below it.
    const int lineBottom = line->mapToGlobal(QPoint(0, line->height())).y();
    std::vector<QRect> places;
    for (int round = 0; round < 2; ++round) {
        // Both openings record the frame, so the second can be compared with the first.
        widgettest::onModalWhenShown([&](QWidget* modal) { places.push_back(modal->frameGeometry()); });
        main->menuAction(QStringLiteral("Elszmolsilapokrgztse1"))->trigger();
    }
    ASSERT_EQ(places.size(), 2u);
    EXPECT_GE(places[0].top(), lineBottom);
    EXPECT_EQ(places[1].topLeft(), places[0].topLeft());
    // The left edge sits 10 pixels right of the main window's frame.
    EXPECT_EQ(places[0].left(), main->frameGeometry().left() + 10);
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
        // The period is set on the context directly, so the menu action checks that period as the
        // current one.
        ctx.mIdoszak = QString::fromLatin1(c.period);
        // Any window opening here fails the test: a refusal must come as a message only.
        onModal([](QWidget* modal) { ADD_FAILURE() << "opened " << modal->objectName().toStdString(); });
        main->menuAction(QString::fromLatin1(c.action))->trigger();
        QTest::qWait(10); // lets the guard above run while nothing is modal
        EXPECT_EQ(texts(), QStringList({s(c.message)}));
        EXPECT_FALSE(lapok()->isVisible());
        // A refused opening must also leave LAP unfiltered.
        EXPECT_FALSE(table("LAP").filtered());
    }
}

TEST_F(SheetsWindow, EnterMarksInBothMarkingModesButRecountsOnlyWhenDispatching) {
    show(laplista::Mod::Kuldes);
    gotoSheet("00003");
    // Dispatch figures count marked sheets only, so nothing is counted before the first mark.
    // Marking 00003 with Enter adds its three visits, and Enter again takes them off.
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
    // Printing mode counts all of the period's visits from the start: the 3 of 00003.
    EXPECT_EQ(w("STav")->text(), QStringLiteral("3"));
    // A recount would take in this sheet, stored while the window is open, so the unchanged 3
    // below shows printing marks read no new figures.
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
    // sorHatter gives each grid row's background. Dispatch paints the current period's sheet red
    // and leaves others uncoloured; printing and recording use silver (C0C0C0) for it. Modes are
    // switched with beallit alone, without showing the window.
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
    // The form shows 00004, one above 2024's highest serial 00003.
    EXPECT_EQ(shownNumber, QStringLiteral("00004"));
    EXPECT_EQ(rows(), 3);
    // STav goes from 3 to 6 with the new sheet's three visits.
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
    // With today pinned to 2024.08.01, the current 2024.03 lies five months back, past the
    // four-month limit, so Ctrl+E meets the admission refusal.
    appclock::FixedToday later(QDate(2024, 8, 1));
    show(laplista::Mod::Rogzites);
    QTest::keyClick(grid(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(texts(), QStringList({s("Nem lehet új lapot rögzíteni a pótjelentési időn kívül!")}));
}

// The figures are read again after a save that changed the visits, and after a save that changed nothing
// when the tables changed otherwise since the figures were read.
TEST_F(SheetsWindow, FiguresFollowTheVisitsWhoeverChangedThem) {
    show(laplista::Mod::Rogzites);
    activate();
    recordNewSheet();
    ASSERT_EQ(w("STav")->text(), QStringLiteral("6"));
    // modify opens sheet 00004 with Enter on its row, applies change to the form's data, reloads
    // it and saves with the confirmation answered in advance.
    const auto modify = [&](const std::function<void(lapadat::Lap&)>& change) {
        gotoSheet("00004");
        activate();
        onModal([&](QWidget* modal) {
            auto* form = qobject_cast<Tlapuj*>(modal);
            ASSERT_TRUE(form);
            lapadat::Lap lap = form->adat();
            change(lap);
            form->betolt(lap);
            messages.answer(true);
            form->mentClick();
        });
        press(Qt::Key_Return);
    };
    // Clearing day 24 leaves two LAPB rows and drops STav from 6 to 5.
    modify([](lapadat::Lap& lap) { lap.nap(24) = lapadat::Nap{}; });
    ASSERT_EQ(rowsOf("00004"), (std::vector<int>{1, 1, 2})) << texts().join(u'|').toStdString();
    EXPECT_EQ(w("STav")->text(), QStringLiteral("5")) << "a visit taken off";

    // 00005, with two visits, is stored behind the window's back. Saving 00004 unchanged must
    // still reread the figures: 5 + 2 = 7.
    store(sheettest::sheet("2024.03", "00005", "", {10, 12}));
    modify([](lapadat::Lap&) {});
    EXPECT_EQ(w("STav")->text(), QStringLiteral("7")) << "the sheet stored meanwhile counts";
}

TEST_F(SheetsWindow, YearOverviewPlotsTheMonthsOfTheYear) {
    show(laplista::Mod::Rogzites);
    bool shown = false;
    onModal([&](QWidget* modal) {
        auto* view = qobject_cast<Tattekintes*>(modal);
        ASSERT_TRUE(view);
        shown = true;
        // The visits chart's first series is a bar series with one set of twelve months. January's
        // seeded sheet has visits on two days and March's on three; the 2023.12 sheet lies outside
        // the year.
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

// A sheet's life through the window's own keys: recorded with Ctrl+T, changed after Enter on its row,
// then removed by Del while never sent; a sent sheet past the grace is cancelled instead.
TEST_F(SheetsWindow, SheetGoesFromNewToModifiedToDeletedAndASentOneIsCancelled) {
    show(laplista::Mod::Rogzites);
    activate();
    recordNewSheet();
    // A new sheet fills one LAP, one ELREND and three LAPB rows, and column 5 of its grid row
    // shows the 3.
    ASSERT_EQ(rowsOf("00004"), (std::vector<int>{1, 1, 3}));
    EXPECT_EQ(cell("00004", 5), QStringLiteral("3"));

    gotoSheet("00004");
    activate();
    // Enter on the sheet's row opens the modification form with its serial; the m_gyak change is
    // saved and read back from ELREND.
    onModal([&](QWidget* form) {
        EXPECT_EQ(form->windowTitle(), s("Elszámolási lap módosítása"));
        EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("m_sorsz"))->text(), QStringLiteral("00004"));
        form->findChild<QLineEdit*>(QStringLiteral("m_gyak"))->setText(QStringLiteral("heti 2"));
        messages.answer(true);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("ment")), Qt::LeftButton);
    });
    press(Qt::Key_Return);
    EXPECT_EQ(select(QStringLiteral("select gyak from elrend where sorsz='00004'")),
              (std::vector<std::vector<QString>>{{QStringLiteral("heti 2")}}));

    gotoSheet("00004");
    messages.clear();
    messages.answer(true);
    // Del on a never-sent sheet asks once and removes its rows from all three tables; the grid
    // goes back to two rows and STav to 3.
    press(Qt::Key_Delete);
    EXPECT_EQ(texts(), QStringList({s("Biztosan törli a beteg adatait ?")}));
    EXPECT_EQ(rowsOf("00004"), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(cell("00004", 0), QStringLiteral("?"));
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(w("STav")->text(), QStringLiteral("3")) << "the figures lose the deleted visits";

    // Sent with this period's dispatch and no close since: too late to delete, so cancelled.
    setLap("00003", "ELKULDVE", QStringLiteral("2024.03"));
    gotoSheet("00003");
    messages.clear();
    messages.answer(true);
    press(Qt::Key_Delete);
    EXPECT_EQ(texts(), QStringList({s("Valóban sztornózni akarja a lapot?"),
                                    s("A sztornózás megtörtént! Az adatküldésnél kiválasztható elküldésre!")}));
    // A cancelled sheet keeps all its rows. Column 6 now reads YY and column 9 S, the send state
    // and change type the dispatch list takes as a storno waiting to go.
    EXPECT_EQ(rowsOf("00003"), (std::vector<int>{1, 1, 3}));
    EXPECT_EQ(cell("00003", 6), QStringLiteral("YY"));
    EXPECT_EQ(cell("00003", 9), QStringLiteral("S"));
}

// The grid's cursor after the commands on a sheet: on the sheet just saved, on the neighbour of a deleted
// one, still on a cancelled one. The grid's row and the table's record agree, so Enter opens that sheet.
TEST_F(SheetsWindow, GridCursorFollowsTheSheetSavedDeletedOrCancelled) {
    // Two more sheets of another patient in 2024.02 give the grid rows to delete and one to
    // cancel.
    store(sheettest::sheet("2024.02", "00005", "", {12}, QStringLiteral("333333330")));
    store(sheettest::sheet("2024.02", "00006", "", {14}, QStringLiteral("333333330")));
    show(laplista::Mod::Rogzites);
    // Checks that LAP's record agrees with the grid's current row, and returns the serial that row
    // shows.
    const auto current = [&] {
        const int row = grid()->currentIndex().row();
        const QString shown = grid()->model()->index(row, 0).data().toString().trimmed();
        dbf::Table& lap = table("LAP");
        EXPECT_EQ(lap.text(u"SORSZ"), shown) << "the table's record is the grid's row";
        return shown;
    };
    const auto rowOf = [&](const char* sorsz) {
        for (int r = 0; r < rows(); ++r) {
            if (grid()->model()->index(r, 0).data().toString().trimmed() == QLatin1String(sorsz))
                return r;
        }
        return -1;
    };
    // A new sheet: the cursor was on the first row.
    table("LAP").first();
    lapok()->Lapkep1()->refresh();
    activate();
    recordNewSheet(QStringLiteral("00007"), QStringLiteral("444444440"));
    ASSERT_EQ(rowsOf("00007"), (std::vector<int>{1, 1, 3}));
    EXPECT_EQ(current(), QStringLiteral("00007"));

    // A modified sheet stays current.
    gotoSheet("00007");
    activate();
    onModal([&](QWidget* form) {
        form->findChild<QLineEdit*>(QStringLiteral("m_gyak"))->setText(QStringLiteral("heti 1"));
        messages.answer(true);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("ment")), Qt::LeftButton);
    });
    press(Qt::Key_Return);
    ASSERT_EQ(select(QStringLiteral("select gyak from elrend where sorsz='00007'")),
              (std::vector<std::vector<QString>>{{QStringLiteral("heti 1")}}));
    EXPECT_EQ(current(), QStringLiteral("00007"));

    // A deleted sheet's place goes to its neighbour; the last row's to the row before it.
    for (const char* sorsz : {"00005", "00007"}) {
        gotoSheet(sorsz);
        const int row = rowOf(sorsz);
        const int before = rows();
        // The expected successor is read before deleting: the row below, or the row above when the
        // deleted row is the last.
        const QString next =
            grid()->model()->index(row + 1 < before ? row + 1 : row - 1, 0).data().toString().trimmed();
        messages.clear();
        messages.answer(true);
        press(Qt::Key_Delete);
        ASSERT_EQ(rows(), before - 1) << sorsz;
        EXPECT_EQ(current(), next) << sorsz;
    }

    // A cancelled sheet stays where it was.
    setLap("00006", "ELKULDVE", QStringLiteral("2024.02"));
    // ELKULDVE is set so that Del cancels 00006 instead of deleting it, and the grid must stay on
    // it.
    gotoSheet("00006");
    messages.clear();
    messages.answer(true);
    press(Qt::Key_Delete);
    ASSERT_EQ(cell("00006", 9), QStringLiteral("S"));
    EXPECT_EQ(current(), QStringLiteral("00006"));
}

// After the year overview closes the keyboard is the grid's again: a typed serial number finds its sheet.
TEST_F(SheetsWindow, KeyboardReachesTheGridAfterTheYearOverview) {
    show(laplista::Mod::Rogzites);
    table("LAP").first();
    lapok()->Lapkep1()->refresh();
    // The overview is closed as soon as it shows; focus must come back to the grid without calling
    // activate.
    onModal([](QWidget* modal) { modal->close(); });
    QTest::mouseClick(w<QPushButton>("attekint"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowActive(lapok()));
    ASSERT_EQ(QApplication::focusWidget(), grid());
    // Typing a serial into the grid moves LAP's record to that sheet.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("00002"));
    EXPECT_EQ(table("LAP").text(u"SORSZ"), QStringLiteral("00002"));
}

TEST_F(SheetsWindow, ViewIsReadOnlyConversionAndClosingRefreshTheGrid) {
    show(laplista::Mod::Rogzites);
    gotoSheet("00003");
    bool viewed = false;
    activate();
    // F2 opens the sheet read-only: its GB1 group and save button are disabled.
    onModal([&](QWidget* form) {
        viewed = true;
        EXPECT_EQ(form->windowTitle(), s("Elszámolási lap megtekintése"));
        EXPECT_FALSE(form->findChild<QGroupBox*>(QStringLiteral("GB1"))->isEnabled());
        EXPECT_FALSE(form->findChild<QPushButton*>(QStringLiteral("ment"))->isEnabled());
    });
    press(Qt::Key_F2);
    EXPECT_TRUE(viewed);

    // After confirmation, F3 turns the full invoice into a first partial one, so column 1 shows A;
    // F3 on it again turns it back and the letter goes.
    messages.answer(true);
    press(Qt::Key_F3);
    EXPECT_EQ(texts(), QStringList({s("Valóban részszámlát akar a teljes számlából?")}));
    EXPECT_EQ(cell("00003", 1), QStringLiteral("A"));
    messages.clear();
    gotoSheet("00003");
    messages.answer(true);
    press(Qt::Key_F3);
    EXPECT_EQ(cell("00003", 1), QString());

    gotoSheet("00003");
    bool closed = false;
    activate();
    // F4 opens the closing-date dialog; 20240320 typed into ME1 and confirmed with Return is
    // stored as LEZDAT 2024.03.20.
    onModal([&](QWidget* leido) {
        closed = true;
        EXPECT_EQ(leido->windowTitle(), s("Lezárás ideje"));
        QLineEdit* me1 = leido->findChild<QLineEdit*>(QStringLiteral("ME1"));
        ASSERT_TRUE(me1);
        me1->setFocus();
        widgettest::typeText(me1, QStringLiteral("20240320"));
        messages.answer(true);
        QTest::keyClick(me1, Qt::Key_Return);
    });
    press(Qt::Key_F4);
    EXPECT_TRUE(closed);
    EXPECT_EQ(select(QStringLiteral("select lezdat from lap where sorsz='00003'")),
              (std::vector<std::vector<QString>>{{QStringLiteral("2024.03.20")}}));
}

// The recording commands are the recording mode's: in the marking modes their keys change nothing.
TEST_F(SheetsWindow, RecordingKeysDoNothingInTheMarkingModes) {
    // A first partial invoice to continue and a full one to release.
    store(sheettest::sheet("2024.02", "00005", "A", {1, 2}));
    store(sheettest::sheet("2024.02", "00006", "A", {1}));
    setLap("00006", "TELE", QStringLiteral("*"));
    sheettest::insert(table("ZARAS"), {{"IDOSZAK", QStringLiteral("2024.02")}, {"ZARAS", QDate(2024, 3, 5)}});
    // With 2024.02 closed, these rows give Ctrl+K and F5 something to offer. state() snapshots all
    // of LAP, so a change made by any key would show.
    const auto state = [&] { return select(QStringLiteral("select * from lap order by sorsz, resz")); };
    const auto before = state();
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Delete, {}},
                {Qt::Key_F2, {}},
                {Qt::Key_F3, {}},
                {Qt::Key_F4, {}},
                {Qt::Key_F5, {}},
                {Qt::Key_T, Qt::ControlModifier},
                {Qt::Key_E, Qt::ControlModifier},
                {Qt::Key_K, Qt::ControlModifier}};
    for (const laplista::Mod mod : {laplista::Mod::Kuldes, laplista::Mod::Nyomtatas}) {
        show(mod);
        gotoSheet("00005");
        // Each key gets a guard against any modal and a short wait, so late effects are caught
        // before the next key.
        for (const auto& k : keys) {
            SCOPED_TRACE(QKeySequence(k.key | k.modifiers).toString().toStdString());
            noWindow();
            press(Qt::Key(k.key), k.modifiers);
            QTest::qWait(10);
        }
        lapok()->hide();
    }
    EXPECT_TRUE(texts().isEmpty()) << texts().join(u'|').toStdString();
    EXPECT_EQ(state(), before);

    // In recording mode the same keys offer the lists of first partial invoices.
    show(laplista::Mod::Rogzites);
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* window;
    } lists[] = {{Qt::Key_K, Qt::ControlModifier, "reszlap"}, {Qt::Key_F5, {}, "javit"}};
    // In recording mode Ctrl+K opens the reszlap list and F5 the javit list, each holding one
    // sheet.
    for (const auto& l : lists) {
        SCOPED_TRACE(l.window);
        QString opened;
        int listed = -1;
        activate();
        onModal([&](QWidget* modal) {
            opened = modal->objectName();
            listed = modal->findChild<QTableView*>(QStringLiteral("DBGlap"))->model()->rowCount();
        });
        press(Qt::Key(l.key), l.modifiers);
        EXPECT_EQ(opened, QString::fromLatin1(l.window));
        EXPECT_EQ(listed, 1);
    }
    // The four rows are the seeded 00002 and 00003 plus 00005 and 00006.
    EXPECT_EQ(rows(), 4) << "the recording filter is back after the lists";
    EXPECT_EQ(state(), before);
}

TEST_F(SheetsWindow, DispatchOfTheMarkedMonthLeavesItsSheetsSent) {
    patient();
    // Dispatch writes into the kkuld and list directories and copies to the folder the scripted
    // chooser answers with, so all three are created first.
    ctx.kkuld = dir.file(QStringLiteral("KULD")) + QLatin1Char('/');
    ctx.klista = dir.file(QStringLiteral("LISTA"));
    QDir().mkpath(ctx.kkuld);
    QDir().mkpath(ctx.klista);
    ui::ScriptedDirectoryChooser chooser;
    const ui::Installed<ui::DirectoryChooser> choosing(chooser);
    const QString floppy = dir.file(QStringLiteral("floppy"));
    QDir().mkpath(floppy);
    chooser.answer({true, floppy});

    setLap("00003", "ORVOSKOD", QStringLiteral("01234"));
    show(laplista::Mod::Kuldes);
    // Adotthnap1 marks the current month, so 00003 gets its mark and STav counts its three visits.
    w<QAction>("Adotthnap1")->trigger();
    EXPECT_EQ(jel("00003"), QStringLiteral("*"));
    EXPECT_EQ(w("STav")->text(), QStringLiteral("3"));
    // The two confirmations the send asks are answered yes, then no.
    messages.answer({true, false});
    QTest::mouseClick(w<QPushButton>("kuld"), Qt::LeftButton);
    EXPECT_EQ(texts().last(), s("Adatküldés befejeződött!")) << texts().join(u'|').toStdString();
    // Three files land in kkuld and three in the chosen folder. Afterwards the mark is gone,
    // 00003's column 6 reads the sent period 2024.03, the January sheet stays unsent and the
    // window closes.
    const QStringList written = QDir(ctx.kkuld).entryList(QDir::Files);
    EXPECT_EQ(written.size(), 3) << written.join(u' ').toStdString();
    EXPECT_EQ(QDir(floppy).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(jel("00003").isEmpty());
    EXPECT_EQ(w("STav")->text(), QStringLiteral("0")) << "the figures count the marked sheets, and none is left";
    EXPECT_EQ(cell("00003", 6), QStringLiteral("2024.03"));
    EXPECT_EQ(cell("00002", 6), QString()) << "only the marked month is sent";
    EXPECT_FALSE(lapok()->isVisible());
}

TEST_F(SheetsWindow, PrintingTheMarkedSheetsSavesThePdfAndClearsTheMarks) {
    const QString pdf = dir.file(QStringLiteral("lapok.pdf"));
    band::PreviewOptions options;
    // askPdfPath is replaced, so the preview's save-as-PDF writes to a known path without a file
    // dialog.
    options.askPdfPath = [&](QWidget*, const QString&) { return pdf; };
    lapok()->setNyomtatasOpciok(options);

    show(laplista::Mod::Nyomtatas);
    w<QAction>("Adotthnap1")->trigger();
    ASSERT_EQ(jel("00003"), QStringLiteral("*"));
    // Column 8 shows the mark in the grid.
    EXPECT_EQ(cell("00003", 8), QStringLiteral("*"));
    bool previewed = false;
    activate();
    onModal([&](QWidget* preview) {
        previewed = true;
        preview->findChild<QAction*>(QLatin1String(band::kSavePdfAction))->trigger();
    });
    QTest::mouseClick(w<QPushButton>("nyomtat"), Qt::LeftButton);
    EXPECT_TRUE(previewed);
    // More than 1000 bytes means a real document was written; printing then clears the mark in the
    // table and the grid without any message.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    EXPECT_TRUE(jel("00003").isEmpty());
    EXPECT_EQ(cell("00003", 8), QString());
    EXPECT_TRUE(texts().isEmpty()) << texts().join(u'|').toStdString();
}

TEST_F(SheetsWindow, NextPartialInvoiceChosenWithCtrlKIsSavedAndListed) {
    // A first partial invoice 00005A from 2024.02 gives Ctrl+K exactly one sheet to continue.
    store(sheettest::sheet("2024.02", "00005", "A", {1, 2}));
    patient();
    show(laplista::Mod::Rogzites);
    ASSERT_EQ(rows(), 3);
    QString number;
    activate();
    onModal([&](QWidget* reszlap) {
        EXPECT_EQ(reszlap->objectName(), QStringLiteral("reszlap"));
        auto* list = reszlap->findChild<QTableView*>(QStringLiteral("DBGlap"));
        ASSERT_EQ(list->model()->rowCount(), 1);
        // The form opens while the list is still modal, so its handler is registered inside the
        // list's handler before Enter is pressed on the list.
        widgettest::onModalWhenShown([&](QWidget* modal) {
            auto* form = qobject_cast<Tlapuj*>(modal);
            ASSERT_TRUE(form);
            number = form->findChild<QLabel*>(QStringLiteral("m_sorsz"))->text();
            lapadat::Lap lap = form->adat();
            EXPECT_EQ(lap.m_taj, sheettest::kPatient) << "the patient carries over";
            // What the stored first invoice leaves empty, the clerk fills in.
            const lapadat::Lap full = validSheet();
            using L = lapadat::Lap;
            // Member pointers copy each listed field from a valid sheet onto the carried-over
            // data, and days 11 and 13 then get visits.
            for (QString L::*field : {&L::m_aztip, &L::m_terkat, &L::m_allp, &L::m_alapb, &L::m_fodiag, &L::m_eorv,
                                      &L::orv1, &L::m_gyak, &L::Etev})
                lap.*field = full.*field;
            for (const int d : {11, 13}) {
                lap.nap(d).ellt = QStringLiteral("2");
                lap.nap(d).tevk = QStringLiteral("1");
                lap.nap(d).aptaj = sheettest::kNurse;
            }
            form->betolt(lap);
            messages.answer(true);
            form->mentClick();
            EXPECT_TRUE(form->mentve()) << texts().join(u'|').toStdString();
        });
        QTest::keyClick(list, Qt::Key_Return);
    });
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(number, QStringLiteral("00005B"));
    // The next partial invoice takes the letter B and is stored under the current period 2024.03
    // with two visits; STav rises from 3 to 5.
    EXPECT_EQ(select(QStringLiteral("select idoszak, szviz from lap where sorsz='00005' and resz='B'")),
              (std::vector<std::vector<QString>>{{QStringLiteral("2024.03"), QStringLiteral("2")}}));
    EXPECT_EQ(rows(), 4) << "the grid lists the new partial invoice";
    EXPECT_EQ(table("LAP").text(u"RESZ"), QStringLiteral("B")) << "and its cursor is on it";
    EXPECT_EQ(grid()->model()->index(grid()->currentIndex().row(), 1).data().toString().trimmed(), QStringLiteral("B"));
    EXPECT_EQ(w("STav")->text(), QStringLiteral("5")) << "and the figures count its visits";
}

} // namespace
