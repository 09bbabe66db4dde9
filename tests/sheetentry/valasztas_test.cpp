/*
 * Drives the main-activity chooser Tvalasz and the activity dialog Ttevki through real modal
 * showings. Each test first hands widgettest::onModal a lambda that works the dialog once it
 * opens, then calls choose, which shows the dialog and returns what was picked. The shared
 * Context's period is read again at every showing, so the tests change mIdoszak between showings
 * to switch lists. The expected codes and counts match the kodlistak lists.
 */
#include "app/widgettest.h"
#include "data/context.h"
#include "sheetentry/tevval.h"
#include "sheetentry/valasztas.h"

#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class KodvalasztoTest : public ::testing::Test {
protected:
    // Declared before ctx and form so that the application exists before any widget is built.
    QApplication& app = widgettest::application();
    Context ctx;
    QWidget form;

    void SetUp() override {
        // With period 2010.01 the "T" chooser has 13 lines and the activity dialog 18.
        ctx.mIdoszak = QStringLiteral("2010.01");
        form.setGeometry(100, 80, 800, 600);
    }

    // Finds a child by object name and returns null if there is none.
    static QListWidget* list(QWidget* w, const char* name) {
        return w->findChild<QListWidget*>(QString::fromLatin1(name));
    }
    static QPushButton* button(QWidget* w, const char* name) {
        return w->findChild<QPushButton*>(QString::fromLatin1(name));
    }
};

TEST_F(KodvalasztoTest, ValaszEnterChoosesAndEscapeGivesNothing) {
    Tvalasz valasz(ctx, &form);
    // Stays -1 if the modal lambda never ran, which makes the count check fail.
    int lines = -1;
    widgettest::onModal([&](QWidget* w) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QListWidget* lb = list(w, "LB");
        lines = lb->count();
        EXPECT_EQ(QApplication::focusWidget(), lb);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Fő tevékenység választása"));
        QTest::keyClick(lb, Qt::Key_Down);
        // The list opens on its first line, so two Downs reach row 2, whose code is 3a.
        QTest::keyClick(lb, Qt::Key_Down); // third line
        QTest::keyClick(lb, Qt::Key_Return);
    });
    EXPECT_EQ(valasz.choose(QStringLiteral("T")), QStringLiteral("3a"));
    EXPECT_EQ(lines, 13);

    // The next showing starts empty: Esc hands back nothing, not the earlier code.
    widgettest::onModal([&](QWidget* w) { QTest::keyClick(list(w, "LB"), Qt::Key_Escape); });
    EXPECT_EQ(valasz.choose(QStringLiteral("T")), QString());

    // The list opens on its first line: "Választ" takes it. With that line unchosen (Ctrl+Space) it hands
    // back nothing.
    widgettest::onModal([&](QWidget* w) { QTest::mouseClick(button(w, "valaszt"), Qt::LeftButton); });
    // The "E" list's first line is "2 Szakápolás", so its code is 2.
    EXPECT_EQ(valasz.choose(QStringLiteral("E")), QStringLiteral("2"));
    widgettest::onModal([&](QWidget* w) {
        QTest::keyClick(list(w, "LB"), Qt::Key_Space, Qt::ControlModifier);
        QTest::mouseClick(button(w, "valaszt"), Qt::LeftButton);
    });
    EXPECT_EQ(valasz.choose(QStringLiteral("E")), QString());
    // The title follows the thol of the latest showing.
    EXPECT_EQ(valasz.windowTitle(), QStringLiteral("Ellátás típusa választás"));
}

TEST_F(KodvalasztoTest, ValaszCareTypeAndEarlierPeriod) {
    Tvalasz valasz(ctx, &form);
    widgettest::onModal([&](QWidget* w) {
        QListWidget* lb = list(w, "LB");
        EXPECT_EQ(lb->count(), 4);
        // Row 3 of the "E" list is "6 Logopédia".
        lb->setCurrentRow(3);
        QTest::mouseClick(button(w, "valaszt"), Qt::LeftButton);
    });
    EXPECT_EQ(valasz.choose(QStringLiteral("E")), QStringLiteral("6"));

    // The new period is read at the next showing, which brings the 19-line list whose last code is
    // 11.
    ctx.mIdoszak = QStringLiteral("2009.08");
    widgettest::onModal([&](QWidget* w) {
        QListWidget* lb = list(w, "LB");
        EXPECT_EQ(lb->count(), 19);
        lb->setCurrentRow(lb->count() - 1);
        QTest::keyClick(lb, Qt::Key_Return);
    });
    EXPECT_EQ(valasz.choose(QStringLiteral("T")), QStringLiteral("11"));
}

// Chooses `rows` by clicking them and presses "Választás".
void chooseRows(QWidget* w, std::initializer_list<int> rows) {
    auto* lb = w->findChild<QListWidget*>(QStringLiteral("LB1"));
    for (int r : rows)
        QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, lb->visualItemRect(lb->item(r)).center());
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("valasztas")), Qt::LeftButton);
}

TEST_F(KodvalasztoTest, TevkiBuildsTheCodeStringForThePeriodOfEachShowing) {
    Ttevki tevki(ctx, &form);
    // Rows 0, 2 and 15 are codes 1, 3a and 11, each written into its own columns.
    widgettest::onModal([&](QWidget* w) { chooseRows(w, {0, 2, 15}); });
    EXPECT_EQ(tevki.choose(), QStringLiteral("1 3a                    11    "));

    // After a period change the list matches the earlier codes; nothing is left chosen from before.
    ctx.mIdoszak = QStringLiteral("2009.08");
    int lines = -1;
    widgettest::onModal([&](QWidget* w) {
        auto* lb = list(w, "LB1");
        lines = lb->count();
        EXPECT_TRUE(lb->selectedItems().isEmpty());
        chooseRows(w, {18});
    });
    // In the earlier list row 18 is code 11, written at columns 31-32 behind 30 spaces.
    EXPECT_EQ(tevki.choose(), QString(30, u' ') + QStringLiteral("11"));
    EXPECT_EQ(lines, 19);

    // And back again.
    ctx.mIdoszak = QStringLiteral("2010.02");
    widgettest::onModal([&](QWidget* w) { chooseRows(w, {17}); });
    // 2010.02 counts as a later period, so row 17 is code 13 at columns 29-30.
    EXPECT_EQ(tevki.choose(), QString(28, u' ') + QStringLiteral("13"));
}

// Choosing nothing and then "valasztas", or choosing row 4 and then "kilep", both give an empty
// string.
TEST_F(KodvalasztoTest, TevkiLeftWithoutChoosingGivesNothing) {
    Ttevki tevki(ctx, &form);
    widgettest::onModal([&](QWidget* w) { QTest::mouseClick(button(w, "valasztas"), Qt::LeftButton); });
    EXPECT_EQ(tevki.choose(), QString());
    widgettest::onModal([&](QWidget* w) {
        auto* lb = list(w, "LB1");
        QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, lb->visualItemRect(lb->item(4)).center());
        QTest::mouseClick(button(w, "kilep"), Qt::LeftButton);
    });
    EXPECT_EQ(tevki.choose(), QString());
}

} // namespace
