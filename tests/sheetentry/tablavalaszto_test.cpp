#include "app/widgettest.h"
#include "masterdata/fixture.h"
#include "masterdata/gridframe.h"
#include "masterdata/tablemodel.h"
#include "sheetentry/apolonez.h"
#include "sheetentry/betegmut.h"
#include "sheetentry/bnomut.h"
#include "sheetentry/orvosval.h"
#include "sheetentry/telepul.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

namespace {

class ValasztoTest : public mdtest::DataTest {
protected:
    QApplication& app = mdtest::application();
    QWidget form; // the entry form the choosers open beside

    void SetUp() override {
        mdtest::DataTest::SetUp();
        form.setGeometry(100, 60, 900, 640);
        add("Beteg", {QStringLiteral("123456788"), QStringLiteral("Kovács Éva"), QStringLiteral("2"),
                      QStringLiteral("1"), QStringLiteral("1234567"), QStringLiteral("Vác"),
                      QStringLiteral("Fő utca 2."), QVariant(), QDate(1940, 3, 9)});
        add("Beteg", {QStringLiteral("910000001"), QStringLiteral("Szabó Ödön"), QStringLiteral("1"),
                      QStringLiteral("3"), QString(), QString(), QString(), QStringLiteral("Pécs"), QVariant()});
        add("Orvos", {QStringLiteral("12345"), QStringLiteral("Dr. Kovács Péter")});
        add("Apol", {QStringLiteral("111111110"), QStringLiteral("Nagy Ilona")});
    }

    // Runs the chooser; `drive` gets its grid once the chooser is active.
    static bool run(TablaValaszto& chooser, const std::function<void(QTableView*)>& drive) {
        widgettest::onModal([&](QWidget* w) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            auto* grid = chooser.frame()->grid();
            EXPECT_EQ(QApplication::focusWidget(), grid);
            drive(grid);
        });
        return chooser.choose();
    }
    static void enter(QTableView* grid) { QTest::keyClick(grid, Qt::Key_Return); }
    static void escape(QTableView* grid) { QTest::keyClick(grid, Qt::Key_Escape); }
};

TEST_F(ValasztoTest, PatientChosenByTypingAndClearedOnCancel) {
    form.setGeometry(10, 10, 780, 560); // on the test screen of 800x600
    Tbetegval betegval(*db, &form);
    QPoint at;
    EXPECT_TRUE(run(betegval, [&](QTableView* grid) {
        at = betegval.frameGeometry().topLeft();
        widgettest::typeText(grid, QStringLiteral("1234"));
        enter(grid);
    }));
    EXPECT_EQ(at, QPoint(form.frameGeometry().right() + 1 - betegval.frameGeometry().width(),
                         form.frameGeometry().top() + form.frameGeometry().height() / 4));
    // Every column whole: the birth date is not cut and needs no scroll bar.
    QTableView* grid = betegval.frame()->grid();
    EXPECT_GE(grid->viewport()->width(), grid->horizontalHeader()->length());
    EXPECT_EQ(QStringList({betegval.btaj, betegval.baztip, betegval.bnev, betegval.bnem, betegval.bkozig,
                           betegval.bvaros, betegval.bcim, betegval.bszhely, betegval.bszido}),
              QStringList({QStringLiteral("123456788"), QStringLiteral("1"), QStringLiteral("Kovács Éva"),
                           QStringLiteral("2"), QStringLiteral("1234567"), QStringLiteral("Vác"),
                           QStringLiteral("Fő utca 2."), QString(), QStringLiteral("1940.03.09")}));
    // The chosen row stays current in the shared table.
    EXPECT_EQ(table("Beteg").text(u"TAJ"), QStringLiteral("123456788"));

    // No birth date: an empty bszido. Mégse then leaves btaj empty.
    EXPECT_TRUE(run(betegval, [&](QTableView* grid) {
        widgettest::typeText(grid, QStringLiteral("91"));
        QTest::mouseClick(betegval.findChild<QPushButton*>(QStringLiteral("valaszt")), Qt::LeftButton);
    }));
    EXPECT_EQ(betegval.btaj, QStringLiteral("910000001"));
    EXPECT_EQ(betegval.bszhely, QStringLiteral("Pécs"));
    EXPECT_EQ(betegval.bszido, QString());
    EXPECT_FALSE(run(betegval, escape));
    EXPECT_EQ(betegval.btaj, QString());
}

TEST_F(ValasztoTest, CancelClearsOrKeepsTheEarlierChoice) {
    Ttelepval telepval(*db, &form);
    Tbnoval bnoval(*db, &form);
    Torvval orvval(*db, &form);
    TApolf apolf(*db, &form);
    ASSERT_TRUE(run(telepval, enter));
    ASSERT_TRUE(run(bnoval, [](QTableView* grid) {
        widgettest::typeText(grid, QStringLiteral("z"));
        enter(grid);
    }));
    ASSERT_TRUE(run(orvval, enter));
    ASSERT_TRUE(run(apolf, enter));
    EXPECT_EQ(
        QStringList({telepval.vkod, telepval.vnev, bnoval.bnkod, bnoval.bnnev, orvval.okod, orvval.onev, apolf.akod,
                     apolf.anev}),
        QStringList({QStringLiteral("1234567"), QStringLiteral("Vác"), QStringLiteral("Z7490"),
                     QStringLiteral("Gondozásra szoruló személy"), QStringLiteral("12345"),
                     QStringLiteral("Dr. Kovács Péter"), QStringLiteral("111111110"), QStringLiteral("Nagy Ilona")}));
    EXPECT_TRUE(apolf.apolfel);

    for (TablaValaszto* chooser : std::initializer_list<TablaValaszto*>{&telepval, &bnoval, &orvval, &apolf})
        EXPECT_FALSE(run(*chooser, escape)) << chooser->objectName().toStdString();
    // The settlement and nurse choosers hand back the earlier choice; BNO and doctor give none.
    EXPECT_EQ(telepval.vkod, QStringLiteral("1234567"));
    EXPECT_EQ(apolf.akod, QStringLiteral("111111110"));
    EXPECT_FALSE(apolf.apolfel);
    EXPECT_EQ(bnoval.bnkod, QString());
    EXPECT_EQ(orvval.okod, QString());
}

// A capital typed with Shift is searched for: the Shift key's release does not clear the text.
TEST_F(ValasztoTest, BnoChooserSearchKeepsWhatWasTypedWithShift) {
    add("Bnotorzs", {QStringLiteral("I1000"), QStringLiteral("Essentialis (primaer) hypertonia")});
    add("Bnotorzs", {QStringLiteral("I6400"), QStringLiteral("Stroke")});
    Tbnoval bnoval(*db, &form);
    QString shown;
    ASSERT_TRUE(run(bnoval, [&](QTableView* grid) {
        QTest::keyClick(grid, 'i', Qt::ShiftModifier); // Shift down, I, Shift up
        QTest::keyClicks(grid, QStringLiteral("64"));
        shown = bnoval.frame()->shownText();
        enter(grid);
    }));
    EXPECT_EQ(shown, QStringLiteral("I64"));
    EXPECT_EQ(bnoval.bnkod, QStringLiteral("I6400"));
}

// The names are read whole: the name column takes the dialog's width, a name's cell shows all of it as a
// tooltip, and the clerk can widen the dialog, which keeps its width for the next showing.
TEST_F(ValasztoTest, BnoChooserNamesTakeTheWidthAndShowWhole) {
    const QString longName =
        QStringLiteral("Cerebralis infarctus az agyi erek nem meghatározott elzáródása vagy szűkülete miatt");
    add("Bnotorzs", {QStringLiteral("I6350"), longName.left(60)});
    Tbnoval bnoval(*db, &form);
    int widened = 0;
    run(bnoval, [&](QTableView* grid) {
        const auto rightEdge = [grid] { return grid->columnViewportPosition(1) + grid->columnWidth(1); };
        EXPECT_EQ(rightEdge(), grid->viewport()->width());
        auto* model = bnoval.frame()->model();
        const int row = 1; // after I6340
        ASSERT_EQ(model->index(row, 0).data().toString(), QStringLiteral("I6350"));
        EXPECT_EQ(model->index(row, 1).data(Qt::ToolTipRole).toString(), longName.left(60));
        EXPECT_FALSE(model->index(row, 0).data(Qt::ToolTipRole).isValid());
        const int before = grid->columnWidth(1);
        widened = bnoval.width() + 150;
        bnoval.resize(widened, bnoval.height());
        QApplication::sendPostedEvents();
        EXPECT_EQ(bnoval.width(), widened);
        EXPECT_EQ(grid->columnWidth(1), before + 150);
        EXPECT_EQ(rightEdge(), grid->viewport()->width());
        escape(grid);
    });
    run(bnoval, escape);
    EXPECT_EQ(bnoval.width(), widened);
}

// Beside the calling window, but wholly on the screen (the test screen is 800x600).
TEST_F(ValasztoTest, PlacedBesideTheWindowThatCalls) {
    form.setGeometry(10, 10, 240, 300);
    QWidget patients;
    patients.setGeometry(20, 40, 200, 300);
    Ttelepval telepval(*db, &form);
    telepval.setHonnan(QStringLiteral("B"));
    telepval.setCaller(&patients);
    QPoint at;
    run(telepval, [&](QTableView* grid) {
        at = telepval.frameGeometry().topLeft();
        escape(grid);
    });
    const QRect p = patients.frameGeometry();
    EXPECT_EQ(at, QPoint(p.left() + p.width(), p.top() + p.height() / 3));

    TApolf apolf(*db, &form);
    run(apolf, [&](QTableView* grid) {
        at = apolf.frameGeometry().topLeft();
        escape(grid);
    });
    const QRect f = form.frameGeometry();
    EXPECT_EQ(at, QPoint(f.left() + f.width(), f.top() + f.height() / 2));

    // Beside a window at the right edge the chooser would run off the screen: it is moved back onto it.
    patients.setGeometry(500, 300, 250, 250);
    QRect shown;
    run(telepval, [&](QTableView* grid) {
        shown = telepval.frameGeometry();
        escape(grid);
    });
    const QRect screen = telepval.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                        << shown.height();
    EXPECT_GT(shown.x(), 200) << "moved no further than needed";
}

} // namespace
